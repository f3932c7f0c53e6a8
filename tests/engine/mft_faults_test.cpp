// Reading an MFT that does not read cleanly: unreadable stretches, records found where
// another belongs, extents of $MFT spread over extension records, and the dumps of such
// volumes. Nothing may go missing without a warning or an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "le_bytes.h"
#include "mft_mapping.h"
#include "ntfs_layout.h"
#include "scan_support.h"
#include "upcase.h"
#include "volume_builder.h"

namespace dorvale::test {
namespace {

// Builds an MFT of 1024-byte records with the system records and one file per (record number,
// name) pair. Every file has record 5 as its parent, so a.txt is later looked up as C:\a.txt. The
// record number decides which extent of $MFT the file lands in, and the tests turn on that.
TMftImage Files(const std::vector<std::pair<uint64_t, std::u16string>>& files) {
    TMftImage mft(1024);
    PutSystemRecords(mft);
    for (const auto& [n, name] : files)
        mft.Put(n, TRecordBuilder().StandardInfo(Ticks(2022, 7, 1)).FileName(Ref(5), name)
                       .NonResidentData(100, {{1, 3}}).Build());
    return mft;
}

// Opens the image without scanning it. A failed open is recorded with ADD_FAILURE, because the
// ASSERT macros cannot be used in a function that returns a value, and null is passed on for the
// caller to check.
std::unique_ptr<TNTFS_FILES> Open(std::vector<uint8_t> image, TFaults faults = {}, bool query = false) {
    std::string error;
    TCreateOptions options;
    options.UseRecordQuery = query;
    auto s = TNTFS_FILES::CreateVolume(MemorySource(std::move(image), faults), "image", u"C:", u'\\',
                                       error, options);
    if (!s) ADD_FAILURE() << "CreateVolume failed: " << error;
    return s;
}

// Opens the image and processes its records; null when the open failed. Tests that run with query
// both off and on expect the same outcome from either way of reading.
std::unique_ptr<TNTFS_FILES> Scan(std::vector<uint8_t> image, TFaults faults = {}, bool query = false) {
    auto s = Open(std::move(image), faults, query);
    if (s) s->ProcessMFTRecords(true);
    return s;
}

// Turns a byte range of the MFT into a fault range on the volume. Only the start is translated, so
// the range must lie within one extent: with extents {4, 8} and {40, 8}, records 31 and 32 are
// neighbours in the MFT but not on the volume. FailTo is the first byte that reads again.
TFaults FailingMftBytes(const TVolumeLayout& layout, uint64_t from, uint64_t length) {
    TFaults f;
    f.FailFrom = MftByteOnVolume(layout, from);
    f.FailTo = f.FailFrom + length;
    return f;
}

// The upcase table is shared by the whole process, so resetting it on both sides keeps one test's
// table out of the next.
class MftFaults : public ::testing::Test {
protected:
    void SetUp() override { ResetUpcaseTable(); }
    void TearDown() override { ResetUpcaseTable(); }
};

// Runs as (length, absolute cluster; -1 unmapped).
std::vector<std::pair<uint64_t, int64_t>> Merged(const std::vector<TRunPiece>& pieces) {
    std::vector<std::pair<uint64_t, int64_t>> out;
    for (const TDATA_RUN& r : MergeRunPieces(pieces)) {
        // Merging has to resolve relative runs, so a run still marked as an offset is a failure
        // even if its number happens to match.
        EXPECT_FALSE(r.IsOffset);
        out.push_back({r.RunLength, r.Offset});
    }
    return out;
}

TEST(MergeRunPieces, EachStretchOnceInVcnOrder) {
    // then50 is relative: after at100 it resolves to 100 - 50 = 50, also with a sparse run between
    // them, since that one does not move the base. at100 covers VCN 0 to 7, so a next piece at VCN
    // 20 leaves 12 clusters unmapped, returned as one run at -1.
    const TDATA_RUN at100{8, 100, false}, then50{4, -50, true}, at300{4, 300, false}, sparse{2, 0, true};
    const struct {
        const char* Name;
        std::vector<TRunPiece> Pieces;
        std::vector<std::pair<uint64_t, int64_t>> Runs;
    } cases[] = {
        {"one piece, relative runs made absolute", {{0, {at100, then50}}}, {{8, 100}, {4, 50}}},
        {"pieces out of order", {{12, {at300}}, {0, {at100, then50}}}, {{8, 100}, {4, 50}, {4, 300}}},
        {"the same piece twice", {{0, {at100}}, {8, {at300}}, {8, {at300}}}, {{8, 100}, {4, 300}}},
        {"a gap between pieces", {{0, {at100}}, {20, {at300}}}, {{8, 100}, {12, -1}, {4, 300}}},
        {"a sparse run", {{0, {at100, sparse, then50}}}, {{8, 100}, {2, -1}, {4, 50}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Merged(c.Pieces), c.Runs) << c.Name;
}

// A failed chunk read is retried record by record: only the records in the bad bytes are lost,
// and the scan says how many.
TEST_F(MftFaults, AnUnreadableStretchLosesOnlyItsOwnRecords) {
    TVolumeLayout layout;
    // Each pair is a start cluster and a cluster count, and a cluster holds four records. Records
    // 0-31 are in the first extent and 32-63 in the second, so next-run.txt (40) lies beyond the
    // extent with the bad bytes.
    layout.MftExtents = {{4, 8}, {40, 8}};
    const std::vector<uint8_t> image = BuildVolumeImage(
        layout, Files({{17, u"before-bad.txt"}, {20, u"bad.txt"}, {21, u"maybe-bad.txt"},
                       {25, u"after-bad.txt"}, {40, u"next-run.txt"}}));
    // Half a bad record loses the whole record. 1024 bad bytes from the middle of record 20 reach
    // the first half of 21, so two are lost although the length is that of one.
    const struct {
        uint64_t From, Length;
        bool Query;
        std::vector<const char*> Lost;
        const char* Warning;
    } cases[] = {
        {20 * 1024, 512, false, {"C:\\bad.txt"}, "1 MFT record could not be read"},
        {20 * 1024 + 512, 1024, false, {"C:\\bad.txt", "C:\\maybe-bad.txt"}, "2 MFT records could not be read"},
        {20 * 1024, 512, true, {"C:\\bad.txt"}, "1 MFT record could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << c.From << "+" << c.Length << (c.Query ? " by query" : ""));
        auto s = Scan(image, FailingMftBytes(layout, c.From, c.Length), c.Query);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
        EXPECT_EQ(s->Warnings, std::vector<std::string>{c.Warning});
        for (const char* p : {"C:\\before-bad.txt", "C:\\bad.txt", "C:\\maybe-bad.txt", "C:\\after-bad.txt",
                              "C:\\next-run.txt"}) {
            const bool lost = std::find(c.Lost.begin(), c.Lost.end(), std::string(p)) != c.Lost.end();
            EXPECT_EQ(CountPath(*s, p), lost ? 0u : 1u) << p;
        }
        ExpectConsistentTable(*s);
    }
}

TEST_F(MftFaults, AReadableVolumeHasNoWarnings) {
    auto s = Scan(BuildVolumeImage({}, Files({{30, u"a.txt"}})));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->WasError);
    EXPECT_TRUE(s->Warnings.empty());
}

// A record whose header names another number was read from the wrong place of the MFT.
TEST_F(MftFaults, RecordsCarryingAnotherNumberAreLeftOut) {
    TVolumeLayout layout;
    std::vector<uint8_t> image = BuildVolumeImage(layout, Files({{30, u"misplaced.txt"}, {31, u"fine.txt"}}));
    // Record 30 still reads without an error but now claims to be 77. Its file must not be listed,
    // and it is counted once, whichever way the records are read.
    WriteU32(&image[MftByteOnVolume(layout, 30 * 1024 + ntfs::record::kRecordNumber)], 77);
    for (bool query : {false, true}) {
        auto s = Scan(image, {}, query);
        ASSERT_TRUE(s);
        EXPECT_EQ(CountPath(*s, "C:\\misplaced.txt"), 0u) << query;
        EXPECT_EQ(CountPath(*s, "C:\\fine.txt"), 1u) << query;
        EXPECT_EQ(s->Warnings, std::vector<std::string>{"1 MFT record was left out: the header names another record number"});
    }
}

// Saves $MFT itself from a volume that was opened but not scanned. An empty result stands for
// failure; error is filled only by the save, as Open has already reported a failed open.
std::vector<uint8_t> DumpOf(const std::vector<uint8_t>& image, TFaults faults, std::string& error) {
    auto s = Open(image, faults);
    if (!s) return {};
    std::ostringstream out;
    if (!s->SaveFileToStream(*s->GetMFTRecord(), out, error)) return {};
    const std::string bytes = out.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Each extent of $MFT at its own VCN, once, however the extension records hold them.
TEST_F(MftFaults, ExtentsInOneExtensionRecordAreMappedOnce) {
    // Both holders lie in the first extent (records 0-31), so they can be read before the later
    // extents are known. Those hold records 32-47 and 48-63, the last at a lower cluster than the
    // one before it, so disk order and VCN order differ.
    for (uint64_t holder : {15u, 20u}) {
        SCOPED_TRACE(testing::Message() << "extents in record " << holder);
        TVolumeLayout layout;
        layout.MftExtents = {{4, 8}, {40, 4}, {20, 4}};
        layout.MftExtensionRecord = holder;
        layout.ExtentPerAttribute = true;
        const std::vector<uint8_t> image =
            BuildVolumeImage(layout, Files({{30, u"first.txt"}, {33, u"second.txt"}, {40, u"third.txt"}, {47, u"fourth.txt"}}));
        for (bool query : {false, true}) {
            auto s = Scan(image, {}, query);
            ASSERT_TRUE(s);
            EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
            EXPECT_TRUE(s->Warnings.empty()) << s->Warnings.front();
            for (const char* p : {"C:\\first.txt", "C:\\second.txt", "C:\\third.txt", "C:\\fourth.txt"})
                EXPECT_EQ(CountPath(*s, p), 1u) << p << (query ? " by query" : "");
            ExpectConsistentTable(*s);
        }
        std::string error;
        // fourth.txt is record 47, past the first extent, so it survives the round trip only if
        // the dump followed the extension record too.
        auto fromDump = ScanDump(DumpOf(image, {}, error));
        ASSERT_TRUE(fromDump) << error;
        EXPECT_EQ(CountPath(*fromDump, "C:\\fourth.txt"), 1u);
    }
}

// The extension record mapping $MFT's later extents cannot be read: their records are lost,
// and the scan says so and how many.
TEST_F(MftFaults, AnUnreadableExtensionRecordOfTheMftIsReported) {
    for (uint64_t holder : {15u, 20u}) {
        SCOPED_TRACE(testing::Message() << "extents in record " << holder);
        TVolumeLayout layout;
        layout.MftExtents = {{4, 8}, {40, 4}, {20, 4}};
        layout.MftExtensionRecord = holder;
        const std::vector<uint8_t> image =
            BuildVolumeImage(layout, Files({{30, u"first.txt"}, {33, u"second.txt"}, {47, u"third.txt"}}));
        const TFaults bad = FailingMftBytes(layout, holder * 1024, 1024);
        for (bool query : {false, true}) {
            auto s = Scan(image, bad, query);
            ASSERT_TRUE(s);
            EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
            // The two later extents hold 32 records, 32-63, and the unreadable holder itself makes
            // 33.
            EXPECT_EQ(s->Warnings, (std::vector<std::string>{
                                       "Part of the MFT's own attribute list or extension records could not be read",
                                       "33 MFT records could not be read"}))
                << (query ? "by query" : "");
            EXPECT_EQ(CountPath(*s, "C:\\first.txt"), 1u);
            EXPECT_EQ(CountPath(*s, "C:\\second.txt"), 0u);
        }
        std::string error;
        EXPECT_TRUE(DumpOf(image, bad, error).empty());
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(MftFaults, AnUnreadableAttributeListOfTheMftIsReported) {
    TVolumeLayout layout;
    layout.MftExtents = {{4, 8}, {40, 4}, {20, 4}};
    layout.MftExtensionRecord = 20;
    layout.NonResidentAttributeList = true;
    const std::vector<uint8_t> image =
        BuildVolumeImage(layout, Files({{30, u"first.txt"}, {33, u"second.txt"}, {47, u"third.txt"}}));
    // Scanning the undamaged image first shows that third.txt can be found; without that, its
    // absence below would prove nothing about the list.
    auto clean = Scan(image);
    ASSERT_TRUE(clean);
    EXPECT_TRUE(clean->Warnings.empty());
    EXPECT_EQ(CountPath(*clean, "C:\\third.txt"), 1u) << "the extents come from the list";
    TFaults bad;
    bad.FailFrom = AttributeListCluster(layout) * layout.C;
    bad.FailTo = bad.FailFrom + layout.C;
    for (bool query : {false, true}) {
        auto s = Scan(image, bad, query);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
        // One fewer than with a bad extension record: record 20 itself still reads, so only 32-63
        // are lost.
        EXPECT_EQ(s->Warnings, (std::vector<std::string>{
                                   "Part of the MFT's own attribute list or extension records could not be read",
                                   "32 MFT records could not be read"}));
        EXPECT_EQ(CountPath(*s, "C:\\first.txt"), 1u);
        EXPECT_EQ(CountPath(*s, "C:\\third.txt"), 0u);
    }
    std::string error;
    EXPECT_TRUE(DumpOf(image, bad, error).empty());
    EXPECT_EQ(error, "Could not read 32 MFT records: 32-63");
}

// Records beyond record 0's runs are copied one by one; one that cannot be read fails the
// dump by number rather than reading back as a free record.
TEST_F(MftFaults, ADumpNamesTheRecordsItCouldNotRead) {
    TVolumeLayout layout;
    layout.MftExtents = {{4, 8}, {40, 4}, {20, 4}};
    layout.MftExtensionRecord = 20;
    const std::vector<uint8_t> image = BuildVolumeImage(layout, Files({{30, u"a.txt"}, {40, u"b.txt"}}));
    // Records 41-43 were given no file, yet failing to read them still fails the dump, since the
    // content of an unread record is unknown. Consecutive numbers are reported as one range.
    const struct {
        uint64_t FromRecord, Records;
        const char* Error;
    } cases[] = {
        {40, 1, "Could not read 1 MFT record: 40"},
        {41, 3, "Could not read 3 MFT records: 41-43"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(DumpOf(image, FailingMftBytes(layout, c.FromRecord * 1024, c.Records * 1024), error).empty());
        EXPECT_EQ(error, c.Error);
    }
}

}  // namespace
}  // namespace dorvale::test
