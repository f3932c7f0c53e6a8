/*
 * Builds single file records byte by byte and checks what DecodeFileRecord makes of them: the
 * record's own fields, the extra entries for hard links, and whether the record is put off for
 * later. TRecordBuilder produces the bytes, Decode passes an exact-size copy to a scanner that has
 * geometry only, and the results come back in a TDecoded. Tests with many variants run a table of
 * cases through one scanner, so a case must not depend on the one before. The count of deferred
 * records is the scanner state followed from call to call.
 */
#include <gtest/gtest.h>

#include <functional>

#include "decode_support.h"
#include "le_bytes.h"
#include "ntfs_layout.h"

namespace dorvale::test {
namespace {

// 256 clusters of 4096 bytes, which is why the alternate stream of this size below is given a run
// of 256.
constexpr uint64_t MiB = 1 << 20;

TEST(DecodeFileRecord, SkipsRecordsThatAreNotInUseFileRecords) {
    auto s = GeometryOnly();
    std::vector<uint8_t> baad = TRecordBuilder().FileName(Ref(5, 5), u"a").Build();
    // Only the signature is overwritten, so the rest of the record is still well formed and the
    // signature alone must cause the refusal.
    std::copy_n("BAAD", 4, baad.begin());
    const struct {
        const char* What;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"zeroed slot", std::vector<uint8_t>(1024, 0)},
        {"BAAD signature", baad},
        {"not in use", TRecordBuilder().Flags(0).FileName(Ref(5, 5), u"a").ResidentData(3).Build()},
        {"folder bit without in-use bit", TRecordBuilder().Flags(kFlagFolder).FileName(Ref(5, 5), u"d").Build()},
    };
    for (const auto& c : cases) {
        TDecoded d = Decode(*s, c.Bytes);
        EXPECT_FALSE(d.Ok) << c.What;
        EXPECT_TRUE(d.Links.empty()) << c.What;
    }
    // A refused record must not be queued for a second pass either; that is kept for extension
    // records that come before their base.
    EXPECT_EQ(s->DeferredCount(), 0);
}

TEST(DecodeFileRecord, ReadsHeaderAndStandardInformation) {
    auto s = GeometryOnly();
    const uint64_t mtime = Ticks(2019, 3, 3, 10, 2, 39);
    TDecoded d = Decode(*s, TRecordBuilder().Folder().LinkCount(3).StandardInfo(mtime, 0x26)
                                .FileName(Ref(5, 5), u"Windows").Build(), 77);
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Rec.RecNo, 77u);
    // The count comes from the record header and not from the names found: this record carries a
    // single name.
    EXPECT_EQ(d.Rec.HardLinkCount, 3);
    EXPECT_EQ(d.Rec.FileRecFlags, kFlagInUse | kFlagFolder);
    EXPECT_EQ(d.Rec.DOSAttrib, 0x26u);
    EXPECT_EQ(d.Rec.ParentRec, 5u);  // the record number, without the sequence number
    EXPECT_EQ(NameOf(d.Rec), "Windows");
    // Dates are days since 30 December 1899 with the time of day as the fraction. 3 March 2019 is
    // day 43527, and 10:02:39 is 36159 of the day's 86400 seconds.
    EXPECT_DOUBLE_EQ(d.Rec.ModifiedDate, 43527 + (10 * 3600 + 2 * 60 + 39) / 86400.0);
}

TEST(DecodeFileRecord, ModificationTimeZeroIs1601) {
    auto s = GeometryOnly();
    TDecoded d = Decode(*s, TRecordBuilder().StandardInfo(0).FileName(Ref(5, 5), u"old").Build());
    ASSERT_TRUE(d.Ok);
    // NTFS ticks start on 1 January 1601, 109205 days before day 0 of the date format. A stored
    // time of zero thus differs from a record without usable standard information, whose date
    // stays 0.0.
    EXPECT_EQ(d.Rec.ModifiedDate, -109205.0);
}

// The attribute's contents would lie in clusters outside the record, so date and attributes keep
// their zero defaults, yet the record itself is still accepted.
TEST(DecodeFileRecord, NonResidentStandardInformationIsIgnored) {
    auto s = GeometryOnly();
    TDecoded d = Decode(*s, TRecordBuilder().NonResident(kTypeStandardInfo, 0x48, {{1, 50}})
                                .FileName(Ref(5, 5), u"f").Build());
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Rec.ModifiedDate, 0.0);
    EXPECT_EQ(d.Rec.DOSAttrib, 0u);
}

// One set of data attributes and the sizes expected from it. FileSize follows the unnamed stream,
// AllocSize sums the non-resident streams, named ones included, in bytes of 4096-byte clusters.
struct TSizeCase {
    const char* What;
    std::function<void(TRecordBuilder&)> Data;
    uint64_t FileSize;
    uint64_t AllocSize;
    uint32_t Clusters;  // TotDataRunClusters: the last non-resident $DATA only
    int32_t Runs;
};

// Runs are given as length and offset, each offset relative to the run before. {1, 100}, {2, -50}
// is therefore valid and ends up at cluster 50, while a first offset of -5 points before the
// volume and its 4 clusters are left out. Left-out and sparse runs still count in Runs: {2, 100},
// a sparse 5 and {1, 10} give 3 clusters but 3 runs. A length of 2^32 + 5 keeps its low 32 bits
// and counts as 5.
TEST(DecodeFileRecord, SizesFromDataAttributes) {
    const TSizeCase cases[] = {
        {"resident data", [](TRecordBuilder& b) { b.ResidentData(10); }, 10, 0, 0, 0},
        {"non-resident data", [](TRecordBuilder& b) { b.NonResidentData(10000, {{3, 100}}); },
         10000, 3 * 4096, 3, 1},
        {"sparse run counts no clusters",
         [](TRecordBuilder& b) { b.NonResidentData(8 * 4096, {{2, 100}, {5, 0, true}, {1, 10}}); },
         8 * 4096, 3 * 4096, 3, 3},
        {"negative first offset does not count that run",
         [](TRecordBuilder& b) { b.NonResidentData(6 * 4096, {{4, -5}, {2, 20}}); }, 6 * 4096,
         2 * 4096, 2, 2},
        {"negative later offset counts",
         [](TRecordBuilder& b) { b.NonResidentData(3 * 4096, {{1, 100}, {2, -50}}); }, 3 * 4096,
         3 * 4096, 3, 2},
        {"alternate stream adds allocation, not size",
         [](TRecordBuilder& b) { b.ResidentData(10).NonResidentData(MiB, {{256, 300}}, u"ads"); },
         10, MiB, 256, 1},
        {"resident named stream changes nothing",
         [](TRecordBuilder& b) { b.NonResidentData(5000, {{2, 100}}).ResidentData(77, u"Zone.Identifier"); },
         5000, 2 * 4096, 2, 1},
        {"allocation of all streams, runs of the last",
         [](TRecordBuilder& b) {
             // The unnamed stream has 2 clusters and the named one 1 + 2 = 3. Allocation covers
             // all 5, the size stays 5000, and the cluster and run counts are those of the named
             // stream, which comes last.
             b.NonResidentData(5000, {{2, 100}}).NonResidentData(9000, {{1, 200}, {2, 10}}, u"s");
         },
         5000, 5 * 4096, 3, 2},
        {"real size keeps its low 48 bits",
         [](TRecordBuilder& b) { b.NonResidentData(0xABCD000000001234ULL, {{1, 100}}); }, 0x1234,
         4096, 1, 1},
        {"empty run list", [](TRecordBuilder& b) { b.NonResidentData(0, {}); }, 0, 0, 0, 0},
        {"cluster count adds 32 bits wide",
         [](TRecordBuilder& b) { b.NonResidentData(4096, {{(1ULL << 32) + 5, 100}}); }, 4096,
         5 * 4096, 5, 1},
    };
    auto s = GeometryOnly();
    for (const TSizeCase& c : cases) {
        TRecordBuilder b;
        b.StandardInfo(Ticks(2020, 5, 1)).FileName(Ref(5, 5), u"f");
        c.Data(b);
        TDecoded d = Decode(*s, b.Build());
        ASSERT_TRUE(d.Ok) << c.What;
        EXPECT_EQ(d.Rec.FileSize, c.FileSize) << c.What;
        EXPECT_EQ(d.Rec.AllocSize, c.AllocSize) << c.What;
        EXPECT_EQ(d.Rec.TotDataRunClusters, c.Clusters) << c.What;
        EXPECT_EQ(d.Rec.NumDataRuns, c.Runs) << c.What;
        // Decode leaves storeRuns false by default, so the counts above must be right without any
        // run being kept.
        EXPECT_TRUE(d.Rec.DataRuns().empty()) << c.What << ": runs are only counted";
    }
}

// Offsets are stored as read, not turned into absolute clusters: -0x200 after 0x123456 means
// cluster 0x123256, and 0x7F after that means 0x1232D5. The sparse run between them has no offset
// and does not move the position.
TEST(DecodeFileRecord, StoresRunsWhenAsked) {
    auto s = GeometryOnly();
    TDecoded d = Decode(*s, TRecordBuilder().FileName(Ref(5, 5), u"$MFT")
                                .NonResidentData(20 * 4096, {{4, 0x123456}, {5, 0, true}, {3, -0x200}, {8, 0x7F}})
                                .Build(), 0, true);
    ASSERT_TRUE(d.Ok);
    const std::vector<TDATA_RUN>& runs = d.Rec.DataRuns();
    ASSERT_EQ(runs.size(), 4u);
    // IsOffset is false only for the first run, whose offset is already absolute; whoever reads
    // the list must add the others up.
    const TDATA_RUN expected[] = {{4, 0x123456, false}, {5, 0, true}, {3, -0x200, true}, {8, 0x7F, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(runs[i].RunLength, expected[i].RunLength) << i;
        EXPECT_EQ(runs[i].Offset, expected[i].Offset) << i;
        EXPECT_EQ(runs[i].IsOffset, expected[i].IsOffset) << i;
    }
    // 4 + 3 + 8; the sparse 5 are missing, although the stream spans 20 clusters.
    EXPECT_EQ(d.Rec.TotDataRunClusters, 15u);
}

struct TLinkSpec {
    uint64_t Parent;
    const char* Name;
};

// The first usable name belongs to the record itself; Links lists the further ones in the order
// they are stored.
struct TNameCase {
    const char* What;
    std::function<void(TRecordBuilder&)> Names;
    const char* OwnName;
    uint64_t OwnParent;
    std::vector<TLinkSpec> Links;
};

// DOS and empty names are passed over, and the first name left becomes the record's own. Each
// later name becomes a link unless the same parent and exactly the same spelling have been met
// already, so case counts and so does the folder.
TEST(DecodeFileRecord, NamesAndHardLinks) {
    const TNameCase cases[] = {
        {"Win32 name and its DOS twin are one name",
         [](TRecordBuilder& b) { b.FileName(Ref(5, 5), u"Long File Name.txt").FileName(Ref(5, 5), u"LONGFI~1.TXT", kDos); },
         "Long File Name.txt", 5, {}},
        {"DOS twin first",
         [](TRecordBuilder& b) { b.FileName(Ref(5, 5), u"LONGFI~1.TXT", kDos).FileName(Ref(5, 5), u"Long File Name.txt"); },
         "Long File Name.txt", 5, {}},
        {"Win32-and-DOS name", [](TRecordBuilder& b) { b.FileName(Ref(5, 5), u"short.txt", kWin32AndDos); },
         "short.txt", 5, {}},
        {"POSIX name", [](TRecordBuilder& b) { b.FileName(Ref(30), u"Makefile", kPosix); }, "Makefile", 30, {}},
        {"a DOS name alone gives no name", [](TRecordBuilder& b) { b.FileName(Ref(5, 5), u"A~1", kDos); }, "", 0, {}},
        {"an empty name is skipped",
         [](TRecordBuilder& b) { b.FileName(Ref(30), u"").FileName(Ref(31), u"real"); }, "real", 31, {}},
        {"two names in one folder",
         [](TRecordBuilder& b) { b.FileName(Ref(30), u"one").FileName(Ref(30), u"two"); }, "one", 30,
         {{30, "two"}}},
        {"two names in different folders",
         [](TRecordBuilder& b) { b.FileName(Ref(30), u"one").FileName(Ref(31, 9), u"other"); }, "one", 30,
         {{31, "other"}}},
        {"one name in two folders",
         [](TRecordBuilder& b) { b.FileName(Ref(30), u"same").FileName(Ref(31), u"same"); }, "same", 30,
         {{31, "same"}}},
        {"the same name met again is no link",
         [](TRecordBuilder& b) { b.FileName(Ref(30), u"Read.me").FileName(Ref(30), u"Read.me", kPosix); },
         "Read.me", 30, {}},
        {"a name differing only in case is a link of its own",
         [](TRecordBuilder& b) { b.FileName(Ref(30), u"Read.me").FileName(Ref(30), u"READ.ME", kPosix); },
         "Read.me", 30, {{30, "READ.ME"}}},
        {"a repeated link is made once",
         [](TRecordBuilder& b) {
             // The second b repeats parent and spelling and is dropped, while B differs in case
             // and stays, which leaves two links.
             b.FileName(Ref(30), u"a").FileName(Ref(31), u"b").FileName(Ref(31), u"b").FileName(Ref(31), u"B");
         },
         "a", 30, {{31, "b"}, {31, "B"}}},
    };
    auto s = GeometryOnly();
    for (const TNameCase& c : cases) {
        TRecordBuilder b;
        b.StandardInfo(Ticks(2021, 6, 1));
        c.Names(b);
        // Added after the names, so the links must get a size that is read only once they have
        // been found.
        b.NonResidentData(9000, {{3, 400}});
        TDecoded d = Decode(*s, b.Build(), 40);
        ASSERT_TRUE(d.Ok) << c.What;
        EXPECT_EQ(NameOf(d.Rec), c.OwnName) << c.What;
        EXPECT_EQ(d.Rec.ParentRec, c.OwnParent) << c.What;
        EXPECT_FALSE(d.Rec.DoNotCountFlag) << c.What;
        // Asserted rather than expected, because the loop below indexes d.Links by the expected
        // count.
        ASSERT_EQ(d.Links.size(), c.Links.size()) << c.What;
        for (size_t i = 0; i < c.Links.size(); ++i) {
            const TMFT_RECORD& link = d.Links[i];
            EXPECT_EQ(NameOf(link), c.Links[i].Name) << c.What;
            EXPECT_EQ(link.ParentRec, c.Links[i].Parent) << c.What;
            EXPECT_EQ(link.RecNo, 40u) << c.What;
            // Links repeat the size and allocation of the file; the flag marks them so that its
            // clusters can be counted once, through the record's own entry.
            EXPECT_TRUE(link.DoNotCountFlag) << c.What;
            EXPECT_EQ(link.FileSize, 9000u) << c.What;
            EXPECT_EQ(link.AllocSize, 3u * 4096) << c.What;
            EXPECT_EQ(link.ModifiedDate, d.Rec.ModifiedDate) << c.What;
        }
    }
}

// A record whose $FILE_NAME covers the end of the first sector, where the update sequence
// number stands on disk until the fixups put the real bytes back.
std::vector<uint8_t> NameAcrossSectorEnd(uint32_t R, bool onDisk) {
    TRecordBuilder b(R);
    // Where the name's characters would begin if $FILE_NAME were the first attribute.
    const size_t nameStart = b.AttributeOffset(0) + ntfs::resident::kHeaderSize + ntfs::file_name::kName;
    // Rounding down to 8 keeps attributes aligned and lets the name begin at 493 to 500. From 146,
    // for example, the padding is 352 and the name begins at 498; its 25 characters take 50 bytes
    // and run over bytes 510 and 511, the end of the sector.
    const size_t padding = (500 - nameStart) / 8 * 8;
    b.Resident(0x100, std::vector<uint8_t>(padding - ntfs::resident::kHeaderSize, 0xEE))
        .FileName(Ref(5, 5), u"across-the-sector-end.txt")
        .ResidentData(5);
    return onDisk ? b.Build() : b.BuildFixedUp();
}

TEST(DecodeFileRecord, FixupsRestoreSectorEnds) {
    for (uint32_t R : {1024u, 4096u}) {
        auto s = GeometryOnly(R);
        const std::vector<uint8_t> disk = NameAcrossSectorEnd(R, true);
        ASSERT_NE(disk, NameAcrossSectorEnd(R, false)) << "the name must cover a sector end";
        EXPECT_EQ(NameOf(Decode(*s, disk).Rec), "across-the-sector-end.txt") << R;
        // Records from the record query arrive fixed up and are taken as they are.
        EXPECT_EQ(NameOf(Decode(*s, NameAcrossSectorEnd(R, false), 40, false, false, true).Rec),
                  "across-the-sector-end.txt") << R;
        // The flag must really switch the fixups off: with raw disk bytes the sequence number then
        // stays inside the name.
        EXPECT_NE(NameOf(Decode(*s, disk, 40, false, false, true).Rec), "across-the-sector-end.txt") << R;
        // An update-sequence count of 0 (records a dump took from the record query) fixes nothing.
        std::vector<uint8_t> countZero = NameAcrossSectorEnd(R, false);
        WriteU16(&countZero[ntfs::record::kUsaCount], 0);
        EXPECT_EQ(NameOf(Decode(*s, countZero).Rec), "across-the-sector-end.txt") << R;
    }
}

TEST(DecodeFileRecord, TornRecordIsDecodedWithoutNotice) {
    auto s = GeometryOnly();
    std::vector<uint8_t> torn = NameAcrossSectorEnd(1024, true);
    // The name lies across the first sector end only, so it still reads correctly; the mismatch in
    // the second one does not make decoding fail.
    WriteU16(&torn[1022], 0xBEEF);  // second sector end does not match the sequence number
    TDecoded d = Decode(*s, torn);
    EXPECT_TRUE(d.Ok);
    EXPECT_EQ(NameOf(d.Rec), "across-the-sector-end.txt");
}

// Record 30 comes before its base 40, so the first pass counts it as deferred and returns false.
// Decoding it again with reprocess set succeeds and must not count it a second time. With base 20,
// already passed by the time 30 is read, nothing is deferred.
TEST(DecodeFileRecord, ExtensionBeforeItsBaseIsDeferredOnce) {
    auto s = GeometryOnly();
    const std::vector<uint8_t> ext = TRecordBuilder().Base(Ref(40, 3)).NonResidentData(4096, {{1, 99}}).Build();
    TDecoded first = Decode(*s, ext, 30);
    EXPECT_FALSE(first.Ok);
    EXPECT_EQ(s->DeferredCount(), 1);
    TDecoded again = Decode(*s, ext, 30, false, true);
    EXPECT_TRUE(again.Ok);
    EXPECT_EQ(s->DeferredCount(), 1);
    EXPECT_EQ(again.Rec.BaseFileRec, Ref(40, 3));  // kept as stored, sequence number included
    EXPECT_TRUE(again.Rec.IndexMe);
    // An extension that follows its base is decoded at once.
    TDecoded after = Decode(*s, TRecordBuilder().Base(Ref(20)).NonResidentData(4096, {{1, 99}}).Build(), 30);
    EXPECT_TRUE(after.Ok);
    EXPECT_EQ(s->DeferredCount(), 1);
}

// Decode uses record number 40 by default, so entries with Ref(40) point to the record itself.
// Only a $DATA entry pointing elsewhere sets IndexMe; a name stored elsewhere does not.
TEST(DecodeFileRecord, AttributeListMarksRecordsThatMerge) {
    auto s = GeometryOnly();
    const struct {
        const char* What;
        std::vector<TListEntry> Entries;
        bool IndexMe;
    } cases[] = {
        {"all in the record itself",
         {{kTypeStandardInfo, Ref(40)}, {kTypeFileName, Ref(40)}, {kTypeData, Ref(40)}}, false},
        {"$DATA elsewhere", {{kTypeStandardInfo, Ref(40)}, {kTypeData, Ref(41)}}, true},
        {"a name elsewhere only", {{kTypeFileName, Ref(41)}, {kTypeData, Ref(40)}}, false},
    };
    for (const auto& c : cases) {
        TDecoded d = Decode(*s, TRecordBuilder().AttributeList(c.Entries).FileName(Ref(5, 5), u"f").Build());
        ASSERT_TRUE(d.Ok) << c.What;
        EXPECT_EQ(d.Rec.IndexMe, c.IndexMe) << c.What;
        ASSERT_EQ(d.Rec.AttribList().size(), c.Entries.size()) << c.What;
        EXPECT_EQ(d.Rec.NumAttrib, static_cast<int32_t>(c.Entries.size())) << c.What;
        for (size_t i = 0; i < c.Entries.size(); ++i) {
            EXPECT_EQ(d.Rec.AttribList()[i].AttribType, c.Entries[i].Type) << c.What;
            EXPECT_EQ(d.Rec.AttribList()[i].FileRef, c.Entries[i].FileRef) << c.What;
        }
    }
}

}  // namespace
}  // namespace dorvale::test
