// Files spread over a base record and extension records, in both record orders: an
// extension numbered above its base follows it; one numbered below is deferred to the end.
#include <gtest/gtest.h>

#include "ntfs_layout.h"
#include "scan_support.h"

namespace dorvale::test {
namespace {

// Scans images in which one file's attributes are split between its base record and its
// extensions, and checks that the table ends up the same whatever the order of the records. Each
// test repeats its image for every entry of kLayouts, runs ScanRecords, and looks the file up by
// path to compare sizes, link flags and the number of entries. WithLinkFolder adds a second folder
// where a test needs hard links, and Describe names the layout in failure messages. Tests with one
// extension use Ext1 alone.
constexpr uint64_t kLinkFolder = 31;
// Equal to 256 clusters of 4096 bytes, the length of the run that uses it.
constexpr uint64_t MiB = 1 << 20;

// Record numbers, not offsets. Whether an extension's number is above or below Base decides if it
// is entered at once or deferred.
struct TLayout {
    uint64_t Base;
    uint64_t Ext1;
    uint64_t Ext2;
};

// Extensions after the base, both before it, and one on each side.
const TLayout kLayouts[] = {{40, 41, 42}, {40, 35, 36}, {40, 35, 42}};

// The same checks run for each layout, so a failure is of little use without these numbers.
std::string Describe(const TLayout& l) {
    return "base " + std::to_string(l.Base) + ", extensions " + std::to_string(l.Ext1) + " and " +
           std::to_string(l.Ext2);
}

// Record 31 lies below every base and extension in kLayouts, so the folder is already known when
// the names that refer to it are entered.
TMftImage WithLinkFolder() {
    TMftImage mft;
    mft.Put(kLinkFolder, TRecordBuilder().Folder().StandardInfo(1).FileName(Ref(5, 5), u"links").Build());
    return mft;
}

// One stream is split into two pieces of ten clusters. The sizes have to reach both names of the
// file, even when the link was entered before the pieces were seen.
TEST(ExtensionRecords, UnnamedDataInExtensionsReachesBaseAndItsLinks) {
    for (const TLayout& l : kLayouts) {
        TMftImage mft = WithLinkFolder();
        mft.Put(l.Base, TRecordBuilder().LinkCount(2).StandardInfo(Ticks(2023, 3, 1))
                            .AttributeList({{kTypeStandardInfo, Ref(l.Base)}, {kTypeFileName, Ref(l.Base)},
                                            {kTypeData, Ref(l.Ext1), u"", 0}, {kTypeData, Ref(l.Ext2), u"", 10}})
                            .FileName(Ref(5, 5), u"big.bin").FileName(Ref(kLinkFolder), u"big-link.bin").Build());
        mft.Put(l.Ext1, TRecordBuilder().Base(Ref(l.Base)).NonResidentData(80000, {{10, 100}}).Build());
        // This piece starts at cluster 10 of the stream and carries no size, since NTFS keeps the
        // size in the piece that starts at 0. It may add its clusters but must not replace the
        // 80000, whichever piece is taken up first.
        mft.Put(l.Ext2, TRecordBuilder().Base(Ref(l.Base)).NonResidentData(0, {{10, 300}}, u"", 10).Build());
        auto s = ScanRecords(mft);
        ASSERT_TRUE(s);
        const TMFT_RECORD* own = Find(*s, "C:\\big.bin");
        const TMFT_RECORD* link = Find(*s, "C:\\links\\big-link.bin");
        ASSERT_TRUE(own && link) << Describe(l);
        EXPECT_EQ(own->FileSize, 80000u) << Describe(l);
        // Ten clusters from each piece make 81920 bytes, enough for the 80000 bytes of data.
        EXPECT_EQ(own->AllocSize, 20u * 4096) << Describe(l);
        EXPECT_FALSE(own->DoNotCountFlag) << Describe(l);
        EXPECT_EQ(link->FileSize, 80000u) << Describe(l);
        EXPECT_EQ(link->AllocSize, 20u * 4096) << Describe(l);
        EXPECT_TRUE(link->DoNotCountFlag) << Describe(l);
        EXPECT_EQ(s->DeferredCount(), 0);
        ExpectConsistentTable(*s);
    }
}

// The file's size is that of its unnamed stream alone, while clusters of every stream count as
// allocated: 2 + 256 + 1 = 259.
TEST(ExtensionRecords, NamedStreamInExtensionAddsAllocationOnly) {
    for (const TLayout& l : kLayouts) {
        TMftImage mft;
        mft.Put(l.Base, TRecordBuilder().StandardInfo(Ticks(2023, 3, 1))
                            .AttributeList({{kTypeFileName, Ref(l.Base)}, {kTypeData, Ref(l.Base)},
                                            {kTypeData, Ref(l.Ext1), u"ads"}, {kTypeData, Ref(l.Ext2), u"two"}})
                            .FileName(Ref(5, 5), u"mixed.bin").NonResidentData(8192, {{2, 900}}).Build());
        mft.Put(l.Ext1, TRecordBuilder().Base(Ref(l.Base)).NonResidentData(MiB, {{256, 1000}}, u"ads").Build());
        mft.Put(l.Ext2, TRecordBuilder().Base(Ref(l.Base)).NonResidentData(4096, {{1, 2000}}, u"two").Build());
        auto s = ScanRecords(mft);
        ASSERT_TRUE(s);
        const TMFT_RECORD* f = Find(*s, "C:\\mixed.bin");
        ASSERT_TRUE(f) << Describe(l);
        EXPECT_EQ(f->FileSize, 8192u) << Describe(l);
        EXPECT_EQ(f->AllocSize, (2u + 256 + 1) * 4096) << Describe(l);
        EXPECT_EQ(CountPath(*s, "C:\\mixed.bin"), 1u);
        ExpectConsistentTable(*s);
    }
}

// The base has data but no name, so the name that comes later must complete the base's entry.
// Entering it as a link would set DoNotCountFlag or leave a second entry.
TEST(ExtensionRecords, NameFoundOnlyInExtensionIsTheFilesOwn) {
    for (const TLayout& l : kLayouts) {
        TMftImage mft;
        mft.Put(l.Base, TRecordBuilder().StandardInfo(Ticks(2023, 3, 1))
                            .AttributeList({{kTypeFileName, Ref(l.Ext1)}, {kTypeData, Ref(l.Base)}})
                            .ResidentData(33).Build());
        mft.Put(l.Ext1, TRecordBuilder().Base(Ref(l.Base)).FileName(Ref(5, 5), u"named-late.txt").Build());
        auto s = ScanRecords(mft);
        ASSERT_TRUE(s);
        const TMFT_RECORD* f = Find(*s, "C:\\named-late.txt");
        ASSERT_TRUE(f) << Describe(l);
        EXPECT_EQ(f->FileSize, 33u) << Describe(l);
        EXPECT_FALSE(f->DoNotCountFlag) << Describe(l);
        size_t entries = 0;
        // The comparison adds 0 or 1, and the test for null comes first because the list can have
        // empty slots.
        for (const TMFT_RECORD* r : s->FileList()) entries += r && r->RecNo == l.Base;
        EXPECT_EQ(entries, 1u) << Describe(l);
        ExpectConsistentTable(*s);
    }
}

// The base has its own name here, so the names from the extension become further entries. The
// extension holds no data of its own, and the 7000 bytes have to be taken from the base.
TEST(ExtensionRecords, ExtraNamesInExtensionBecomeLinksWithTheBasesSizes) {
    for (const TLayout& l : kLayouts) {
        TMftImage mft = WithLinkFolder();
        mft.Put(l.Base, TRecordBuilder().LinkCount(3).StandardInfo(Ticks(2023, 3, 1))
                            .AttributeList({{kTypeFileName, Ref(l.Base)}, {kTypeFileName, Ref(l.Ext1)},
                                            {kTypeData, Ref(l.Base)}})
                            .FileName(Ref(5, 5), u"many.txt").NonResidentData(7000, {{2, 50}}).Build());
        mft.Put(l.Ext1, TRecordBuilder().Base(Ref(l.Base)).FileName(Ref(kLinkFolder), u"second.txt")
                            .FileName(Ref(kLinkFolder), u"third.txt").Build());
        auto s = ScanRecords(mft);
        ASSERT_TRUE(s);
        for (const char* path : {"C:\\links\\second.txt", "C:\\links\\third.txt"}) {
            const TMFT_RECORD* link = Find(*s, path);
            ASSERT_TRUE(link) << Describe(l) << " " << path;
            EXPECT_TRUE(link->DoNotCountFlag) << Describe(l) << " " << path;
            EXPECT_EQ(link->FileSize, 7000u) << Describe(l) << " " << path;
        }
        const TMFT_RECORD* own = Find(*s, "C:\\many.txt");
        ASSERT_TRUE(own);
        EXPECT_FALSE(own->DoNotCountFlag);
        EXPECT_EQ(own->AllocSize, 2u * 4096);
        ExpectConsistentTable(*s);
    }
}

// The deferred copy of an extension record keeps its fixed-up bytes: a run list across the
// first sector's end decodes the same when the record is taken up again without fixups.
TEST(ExtensionRecords, DeferredRecordIsKeptFixedUp) {
    for (const TLayout& l : kLayouts) {
        TRecordBuilder ext;
        ext.Base(Ref(l.Base));
        // Places the run list just before the end of the first 512-byte sector, whose last two
        // bytes NTFS overwrites with its update sequence number. Dividing and multiplying by 8
        // rounds down to the alignment of attributes, so the non-resident header ends 0 to 7 bytes
        // before offset 500 and the six runs go on across bytes 510 and 511.
        const size_t padding = (500 - ext.AttributeOffset(0) - ntfs::nonresident::kHeaderSize) / 8 * 8;
        // The filler's own header is part of the padding, so it is taken off the length of the
        // content.
        ext.Resident(0x100, std::vector<uint8_t>(padding - ntfs::resident::kHeaderSize, 0xEE))
            .NonResidentData(0, {{1, 100}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}}, u"");
        ASSERT_NE(ext.Build(), ext.BuildFixedUp()) << "the run list must cover the sector end";
        TMftImage mft;
        mft.Put(l.Base, TRecordBuilder().StandardInfo(1).AttributeList({{kTypeData, Ref(l.Ext1)}})
                            .FileName(Ref(5, 5), u"runs.bin").Build());
        mft.Put(l.Ext1, ext.Build());
        auto s = ScanRecords(mft);
        ASSERT_TRUE(s);
        const TMFT_RECORD* f = Find(*s, "C:\\runs.bin");
        ASSERT_TRUE(f) << Describe(l);
        // The runs add up to 1 + 2 + 3 + 4 + 5 + 6 = 21 clusters, so the sum comes out only if the
        // runs beyond the sector end are decoded too.
        EXPECT_EQ(f->AllocSize, 21u * 4096) << Describe(l);
    }
}

}  // namespace
}  // namespace dorvale::test
