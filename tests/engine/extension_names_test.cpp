// Base records that keep only $STANDARD_INFORMATION and the attribute list, with every name
// in extension records: large folders written by ntfs-3g, files with many hard links. The
// first name found must name the base entry, or the entry and all below it are lost.
#include <gtest/gtest.h>

#include "scan_support.h"

namespace dorvale::test {
namespace {

constexpr uint64_t kLinkFolder = 31;
constexpr uint64_t kIndexAllocation = 0xA0;

struct TLayout {
    uint64_t Base;
    uint64_t Ext1;
    uint64_t Ext2;
};

// Extensions after the base, both before it, and one on each side.
const TLayout kLayouts[] = {{40, 41, 42}, {40, 35, 36}, {40, 35, 42}};

std::string Describe(const TLayout& l, const char* what) {
    return std::string(what) + ", base " + std::to_string(l.Base) + ", extensions " +
           std::to_string(l.Ext1) + " and " + std::to_string(l.Ext2);
}

// The base: $STANDARD_INFORMATION and an attribute list that points into the extensions.
std::vector<uint8_t> NamelessBase(const TLayout& l, bool folder, bool residentList) {
    TRecordBuilder b;
    b.Flags(folder ? kFlagInUse | kFlagFolder : kFlagInUse).StandardInfo(Ticks(2023, 4, 1));
    const std::vector<TListEntry> entries = {
        {kTypeStandardInfo, Ref(l.Base)}, {kTypeFileName, Ref(l.Ext1)},
        {folder ? kTypeIndexRoot : kTypeData, Ref(l.Ext1)}, {kTypeFileName, Ref(l.Ext2)}};
    if (residentList)
        b.AttributeList(entries);
    else
        b.NonResident(kTypeAttributeList, 0x80, {{1, 3000}});
    return b.Build();
}

TEST(ExtensionNames, FileNamedOnlyInExtensionsIsEnteredUnderItsFirstName) {
    for (const TLayout& l : kLayouts) {
        for (bool residentList : {true, false}) {
            const char* what = residentList ? "resident list" : "non-resident list";
            TMftImage mft;
            mft.Put(kLinkFolder, TRecordBuilder().Folder().StandardInfo(1).FileName(Ref(5, 5), u"links").Build());
            mft.Put(l.Base, NamelessBase(l, false, residentList));
            mft.Put(l.Ext1, TRecordBuilder().Base(Ref(l.Base)).FileName(Ref(5, 5), u"first.bin")
                                .FileName(Ref(kLinkFolder), u"second.bin")
                                .NonResidentData(9000, {{3, 700}}).Build());
            mft.Put(l.Ext2, TRecordBuilder().Base(Ref(l.Base)).FileName(Ref(kLinkFolder), u"third.bin").Build());
            auto s = ScanRecords(mft);
            ASSERT_TRUE(s);
            // Whichever extension is entered first names the file; the other names are links.
            const bool ext1First = !(l.Ext1 < l.Base && l.Ext2 > l.Base);
            const struct {
                const char* Path;
                bool Link;
            } names[] = {{"C:\\first.bin", !ext1First},
                         {"C:\\links\\second.bin", true},
                         {"C:\\links\\third.bin", ext1First}};
            for (const auto& n : names) {
                const TMFT_RECORD* r = Find(*s, n.Path);
                ASSERT_TRUE(r) << Describe(l, what) << ": " << n.Path;
                EXPECT_EQ(r->RecNo, l.Base) << Describe(l, what) << ": " << n.Path;
                EXPECT_EQ(r->DoNotCountFlag, n.Link) << Describe(l, what) << ": " << n.Path;
                EXPECT_EQ(r->FileSize, 9000u) << Describe(l, what) << ": " << n.Path;
                EXPECT_EQ(r->AllocSize, 3u * 4096) << Describe(l, what) << ": " << n.Path;
            }
            size_t entries = 0;
            for (const TMFT_RECORD* r : s->FileList()) entries += r && r->RecNo == l.Base;
            EXPECT_EQ(entries, 3u) << Describe(l, what);
            ExpectConsistentTable(*s);
        }
    }
}

// ntfs-3g marks a folder's extension records in use only, without the folder flag.
TEST(ExtensionNames, FolderNamedOnlyInAnExtensionKeepsItsSubtree) {
    for (const TLayout& l : kLayouts) {
        for (uint16_t extFlags : {kFlagInUse, static_cast<uint16_t>(kFlagInUse | kFlagFolder)}) {
            for (bool residentList : {true, false}) {
                const char* what = extFlags == kFlagInUse ? "extensions without the folder flag"
                                                          : "extensions with the folder flag";
                TMftImage mft;
                mft.Put(30, TRecordBuilder().StandardInfo(1).FileName(Ref(l.Base), u"early.txt").ResidentData(7).Build());
                mft.Put(l.Base, NamelessBase(l, true, residentList));
                mft.Put(l.Ext1, TRecordBuilder().Flags(extFlags).Base(Ref(l.Base))
                                    .FileName(Ref(5, 5), u"big folder").FileName(Ref(5, 5), u"BIGFOL~1", kDos).Build());
                mft.Put(l.Ext2, TRecordBuilder().Flags(extFlags).Base(Ref(l.Base))
                                    .NonResident(kIndexAllocation, 8192, {{2, 800}}, u"$I30").Build());
                mft.Put(50, TRecordBuilder().Folder().StandardInfo(1).FileName(Ref(l.Base), u"sub").Build());
                mft.Put(51, TRecordBuilder().StandardInfo(1).FileName(Ref(50), u"deep.txt").ResidentData(5).Build());
                auto s = ScanRecords(mft);
                ASSERT_TRUE(s);
                const TMFT_RECORD* folder = Find(*s, "C:\\big folder");
                ASSERT_TRUE(folder) << Describe(l, what) << (residentList ? "" : ", non-resident list");
                EXPECT_TRUE(folder->IsFolder()) << Describe(l, what);
                EXPECT_EQ(folder->RecNo, l.Base) << Describe(l, what);
                for (const char* path : {"C:\\big folder\\early.txt", "C:\\big folder\\sub", "C:\\big folder\\sub\\deep.txt"})
                    EXPECT_EQ(CountPath(*s, path), 1u) << Describe(l, what) << ": " << path;
                size_t entries = 0;
                for (const TMFT_RECORD* r : s->FileList()) entries += r && r->RecNo == l.Base;
                EXPECT_EQ(entries, 1u) << Describe(l, what);
                ExpectConsistentTable(*s);
            }
        }
    }
}

// A damaged record naming the file as its folder leaves a folder placeholder for the file's
// number; the file's extension must still name the file.
TEST(ExtensionNames, FileNamedAsAParentStillTakesItsNameFromTheExtension) {
    for (const TLayout& l : kLayouts) {
        TMftImage mft;
        mft.Put(30, TRecordBuilder().StandardInfo(1).FileName(Ref(l.Base), u"stray.txt").ResidentData(1).Build());
        mft.Put(l.Base, NamelessBase(l, false, true));
        mft.Put(l.Ext1, TRecordBuilder().Base(Ref(l.Base)).FileName(Ref(5, 5), u"file.bin")
                            .NonResidentData(5000, {{2, 900}}).Build());
        auto s = ScanRecords(mft);
        ASSERT_TRUE(s);
        const TMFT_RECORD* f = Find(*s, "C:\\file.bin");
        ASSERT_TRUE(f) << Describe(l, "file named as a parent");
        EXPECT_FALSE(f->IsFolder()) << Describe(l, "file named as a parent");
        EXPECT_EQ(f->FileSize, 5000u) << Describe(l, "file named as a parent");
        ExpectConsistentTable(*s);
    }
}

}  // namespace
}  // namespace dorvale::test
