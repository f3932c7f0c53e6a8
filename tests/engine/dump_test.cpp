// Opening and reading MFT dumps: the trailer, raw copies, truncation, bad reads, progress
// and cancelling.
#include <gtest/gtest.h>

#include <tuple>

#include "scan_support.h"

namespace dorvale::test {
namespace {

// Builds small MFT images in memory, turns them into dumps with or without a trailer, and checks
// what opening and scanning them gives. MakeDump produces the bytes. OpenDump only opens them, so
// that a test can look at VolData or set OnProgress before ProcessMFTRecords runs, while ScanDump
// opens and scans in one go, if wanted through a source that misbehaves as TFaults says.
// Afterwards the tests look entries up by path, and WasError, ErrorMEssage and Warnings tell a
// scan that stopped from one that only lost records.
TRecordBuilder File(uint64_t parent, std::u16string_view name, uint32_t R = 1024) {
    TRecordBuilder b(R);
    // The 5000 bytes lie in one run of two clusters, so the allocated size shows which cluster
    // size the scan used: 8192 with clusters of 4096 bytes, 131072 with clusters of 65536.
    b.StandardInfo(Ticks(2021, 1, 2)).FileName(Ref(parent), name).NonResidentData(5000, {{2, 300}});
    return b;
}

// The tests rely on these record numbers. b.txt sits at 45, well above the folder and its file, so
// that a limit of 40 records cuts off b.txt alone.
TMftImage SmallMft(uint32_t R = 1024) {
    TMftImage mft(R);
    mft.Put(30, TRecordBuilder(R).Folder().StandardInfo(1).FileName(Ref(5, 5), u"dir").Build());
    mft.Put(31, File(30, u"a.txt", R).Build());
    mft.Put(45, File(5, u"b.txt", R).Build());
    PutSystemRecords(mft);
    return mft;
}

// Record and cluster sizes differ from those assumed for a raw copy, so a trailer that was ignored
// could not pass.
TEST(Dump, TrailerGivesTheVolumesGeometry) {
    TMftImage mft = SmallMft(4096);
    TNTFS_VOLUME_DATA_BUFFER g = DumpGeometry(4096, 65536, mft.RecordCount());
    g.TotalReserved = 77;
    auto s = OpenDump(MakeDump(mft, g));
    ASSERT_TRUE(s);
    const TNTFS_VOLUME_DATA_BUFFER& v = s->VolData();
    EXPECT_EQ(v.VolumeSerialNumber, g.VolumeSerialNumber);
    EXPECT_EQ(v.NumberSectors, g.NumberSectors);
    EXPECT_EQ(v.TotalClusters, g.TotalClusters);
    EXPECT_EQ(v.FreeClusters, g.FreeClusters);
    EXPECT_EQ(v.TotalReserved, 77);
    EXPECT_EQ(v.BytesPerSector, 512u);
    EXPECT_EQ(v.BytesPerCluster, 65536u);
    EXPECT_EQ(v.BytesPerFileRecordSegment, 4096u);
    EXPECT_EQ(v.ClustersPerFileRecordSegment, g.ClustersPerFileRecordSegment);
    EXPECT_EQ(v.MftValidDataLength, static_cast<int64_t>(mft.RecordCount() * 4096));
    EXPECT_EQ(v.MftStartLcn, g.MftStartLcn);
    EXPECT_EQ(v.Mft2StartLcn, g.Mft2StartLcn);
    EXPECT_EQ(v.MftZoneStart, g.MftZoneStart);
    EXPECT_EQ(v.MftZoneEnd, g.MftZoneEnd);
    EXPECT_TRUE(s->IsDump());
    s->ProcessMFTRecords(true);
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    const TMFT_RECORD* a = Find(*s, "C:\\dir\\a.txt");
    ASSERT_TRUE(a);
    // The two clusters of a.txt count 65536 bytes each, which shows that the scan itself works
    // with the trailer's cluster size.
    EXPECT_EQ(a->AllocSize, 2u * 65536);
    ExpectConsistentTable(*s);
}

// Without a trailer the whole file counts as records, so the valid data length is the file's size,
// and the start cluster and serial number stay 0.
TEST(Dump, RawCopyAssumesDefaultGeometry) {
    const std::vector<uint8_t> raw = MakeDump(SmallMft(), std::nullopt);
    auto s = OpenDump(raw);
    ASSERT_TRUE(s);
    const TNTFS_VOLUME_DATA_BUFFER& v = s->VolData();
    EXPECT_EQ(v.BytesPerFileRecordSegment, 1024u);
    EXPECT_EQ(v.BytesPerCluster, 4096u);
    EXPECT_EQ(v.BytesPerSector, 512u);
    EXPECT_EQ(v.MftValidDataLength, static_cast<int64_t>(raw.size()));
    EXPECT_EQ(v.MftStartLcn, 0);
    EXPECT_EQ(v.VolumeSerialNumber, 0);
    s->ProcessMFTRecords(true);
    EXPECT_FALSE(s->WasError);
    EXPECT_EQ(CountPath(*s, "C:\\dir\\a.txt"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\b.txt"), 1u);
}

// None of these inputs may be taken for a dump with a trailer, nor may any fail: each opens with
// the default record size and yields an empty table.
TEST(Dump, SmallOrMarkerlessFilesAreRawCopies) {
    std::vector<uint8_t> wrongMarker = EncodeTrailer(DumpGeometry(1024, 4096, 0));
    // One changed byte in the marker is enough to make a complete trailer count as ordinary data.
    wrongMarker[0] = 'v';
    std::vector<uint8_t> garbage(5000);
    // The 5000 bytes are four whole records and 904 bytes over, so the odd rest at the end must
    // not raise an error either.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::vector<std::vector<uint8_t>> files = {{}, std::vector<uint8_t>(50, 'F'),
                                                     std::vector<uint8_t>(102, 0), wrongMarker, garbage};
    for (const auto& bytes : files) {
        auto s = ScanDump(bytes);
        ASSERT_TRUE(s) << bytes.size();
        EXPECT_FALSE(s->WasError) << bytes.size() << ": " << s->ErrorMEssage;
        EXPECT_EQ(s->VolData().BytesPerFileRecordSegment, 1024u);
        EXPECT_EQ(LiveEntries(s->FileList()), 0u) << bytes.size();
    }
}

// Each case spoils one field of a geometry that is otherwise plausible, so the refusal can only
// come from that field.
TEST(Dump, ImplausibleTrailerGeometryIsRefused) {
    const std::vector<std::tuple<const char*, uint32_t, uint32_t, uint32_t>> cases = {
        {"record size 0", 0, 4096, 512},       {"record size 1000", 1000, 4096, 512},
        {"record size 1 MiB", 1 << 20, 4096, 512}, {"cluster size 0", 1024, 0, 512},
        {"cluster size 3000", 1024, 3000, 512},  {"sector size 0", 1024, 4096, 0},
    };
    for (const auto& [what, R, C, S] : cases) {
        TNTFS_VOLUME_DATA_BUFFER g = DumpGeometry(1024, 4096, 16);
        g.BytesPerFileRecordSegment = R;
        g.BytesPerCluster = C;
        g.BytesPerSector = S;
        std::vector<uint8_t> dump = std::vector<uint8_t>(16 * 1024, 0);
        const std::vector<uint8_t> t = EncodeTrailer(g);
        dump.insert(dump.end(), t.begin(), t.end());
        std::string error;
        // CreateDump is called directly because the test needs its error text: a refusal returns
        // no object and has to say why.
        auto s = TNTFS_FILES::CreateDump(MemorySource(dump), "bad.MFT", error);
        EXPECT_FALSE(s) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

// The trailer declares 40 records although the image holds more, and the scan has to believe the
// trailer: record 31 is entered, record 45 is not.
TEST(Dump, ValidDataLengthLimitsTheRecordsRead) {
    TMftImage mft = SmallMft();
    TNTFS_VOLUME_DATA_BUFFER g = DumpGeometry(1024, 4096, 40);
    auto s = ScanDump(MakeDump(mft, g));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->WasError);
    EXPECT_EQ(CountPath(*s, "C:\\dir\\a.txt"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\b.txt"), 0u);  // record 45 lies beyond the valid data
}

// The trailer promises 1100 records but the bytes end after 700. Opening still succeeds; only the
// scan finds the gap, reports it, and keeps what it had entered by then.
TEST(Dump, TruncatedDumpStopsWithAnError) {
    TMftImage mft = SmallMft();
    mft.Reserve(1100);
    mft.Put(1090, File(5, u"beyond-the-end.txt").Build());
    TNTFS_VOLUME_DATA_BUFFER g = DumpGeometry(1024, 4096, 1100);
    std::vector<uint8_t> dump = mft.Bytes();
    dump.resize(700 * 1024);  // the last 400 records are missing, the trailer remains
    const std::vector<uint8_t> t = EncodeTrailer(g);
    dump.insert(dump.end(), t.begin(), t.end());
    auto s = ScanDump(dump);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->WasError);
    EXPECT_EQ(s->ErrorMEssage, "Did not read correct number of bytes");
    EXPECT_EQ(CountPath(*s, "C:\\dir\\a.txt"), 1u) << "records read before the end stay";
}

// A read that returns fewer bytes than asked for is not the end of the data, while a source that
// ends before its claimed size is an error. The scan without faults comes first, as the measure
// for the others.
TEST(Dump, ReadErrorsAndShortReads) {
    TMftImage mft = SmallMft();
    mft.Reserve(1500);
    mft.Put(1400, File(5, u"late.txt").Build());
    PutSystemRecords(mft);
    const std::vector<uint8_t> dump = MakeDump(mft, 4096);
    auto clean = ScanDump(dump);
    ASSERT_TRUE(clean && !clean->WasError);
    ASSERT_EQ(CountPath(*clean, "C:\\late.txt"), 1u);

    TFaults shortReads;
    // 333 does not divide 1024, so records are cut at changing places and have to be put together
    // from several reads.
    shortReads.MaxPerRead = 333;
    auto chopped = ScanDump(dump, shortReads);
    ASSERT_TRUE(chopped);
    EXPECT_FALSE(chopped->WasError) << chopped->ErrorMEssage;
    EXPECT_EQ(Paths(*chopped), Paths(*clean));

    TFaults lyingSize;
    // The source claims 64 KiB more than it holds, so the scan runs out of bytes and ends with the
    // same message as a truncated dump.
    lyingSize.ClaimedSize = dump.size() + 64 * 1024;
    auto lying = ScanDump(dump, lyingSize);
    ASSERT_TRUE(lying);
    EXPECT_TRUE(lying->WasError);
    EXPECT_EQ(lying->ErrorMEssage, "Did not read correct number of bytes");
}

// Bytes that cannot be read cost only the records they hold, as on a volume, and the warning
// names the system's reason and the first byte that failed; read on this thread or by the parsers.
TEST(Dump, AnUnreadableStretchLosesOnlyItsOwnRecords) {
    TMftImage mft = SmallMft();
    mft.Reserve(1500);
    mft.Put(799, File(5, u"before-bad.txt").Build());
    mft.Put(800, File(5, u"bad.txt").Build());
    mft.Put(801, File(5, u"after-bad.txt").Build());
    mft.Put(1400, File(5, u"late.txt").Build());
    PutSystemRecords(mft);
    const std::vector<uint8_t> dump = MakeDump(mft, 4096);
    const struct {
        // The range excludes To. In the first case it starts 100 bytes into record 800, at 819200
        // + 100 = 819300, and stops where record 801 begins. In the second it stops one byte
        // before the end of record 801, which is lost all the same because a record needs all its
        // bytes.
        uint64_t From, To;
        const char* Warning;
    } cases[] = {
        {800 * 1024 + 100, 801 * 1024, "1 MFT record could not be read: Input/output error at byte 819300"},
        {800 * 1024, 802 * 1024 - 1, "2 MFT records could not be read: Input/output error at byte 819200"},
    };
    for (const auto& c : cases) {
        for (const bool concurrent : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.From << "-" << c.To << (concurrent ? ", parsers read" : ""));
            TFaults eio;
            eio.FailFrom = c.From;
            eio.FailTo = c.To;
            eio.Concurrent = concurrent;
            auto s = ScanDump(dump, eio);
            ASSERT_TRUE(s);
            EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
            EXPECT_EQ(s->Warnings, std::vector<std::string>{c.Warning});
            EXPECT_EQ(CountPath(*s, "C:\\before-bad.txt"), 1u);
            EXPECT_EQ(CountPath(*s, "C:\\bad.txt"), 0u);
            // Record 801 starts at byte 801 * 1024, so it survives only when the failing range
            // ends there or earlier.
            EXPECT_EQ(CountPath(*s, "C:\\after-bad.txt"), c.To <= 801 * 1024 ? 1u : 0u);
            EXPECT_EQ(CountPath(*s, "C:\\late.txt"), 1u);
            EXPECT_EQ(CountPath(*s, "C:\\dir\\a.txt"), 1u);
            ExpectConsistentTable(*s);
        }
    }
}

using TProgress = std::tuple<int32_t, int64_t, int64_t>;

// The image fits into the first chunk of 512 records, so the opening report with zeros is the only
// one.
TEST(Dump, ProgressOfAScanInOneChunk) {
    auto s = OpenDump(MakeDump(SmallMft(), 4096));
    ASSERT_TRUE(s);
    std::vector<TProgress> reports;
    s->OnProgress = [&](int32_t p, int64_t a, int64_t b) { reports.emplace_back(p, a, b); };
    s->ProcessMFTRecords(true);
    EXPECT_EQ(reports, (std::vector<TProgress>{{0, 0, 0}}));
}

// The image is 50 records longer than ten chunks, so exactly one report follows the opening one.
// Leaving the ten deferred records out of the total would give 5120 / 5170 = 99.03% and a report
// of 99 instead of 98.
TEST(Dump, ProgressEveryTenChunksCountsDeferredRecords) {
    TMftImage mft;
    mft.Reserve(5170);
    for (uint64_t i = 0; i < 10; ++i) {  // ten extension records that precede their bases
        mft.Put(100 + i, TRecordBuilder().Base(Ref(300 + i)).NonResidentData(0, {{1, 70}}, u"s").Build());
        mft.Put(300 + i, File(5, u"f" + std::u16string(1, static_cast<char16_t>(u'0' + i))).Build());
    }
    PutSystemRecords(mft);
    auto s = OpenDump(MakeDump(mft, 4096));
    ASSERT_TRUE(s);
    std::vector<int32_t> percents;
    s->OnProgress = [&](int32_t p, int64_t, int64_t) { percents.push_back(p); };
    s->ProcessMFTRecords(true);
    ASSERT_FALSE(s->WasError);
    // After 10 chunks of 512: 5120 / (5170 + 10 deferred) = 98.8%.
    EXPECT_EQ(percents, (std::vector<int32_t>{0, 98}));
    // Two clusters come from the file's own data and one from the stream in its deferred extension
    // record.
    EXPECT_EQ(Find(*s, "C:\\f3")->AllocSize, 3u * 4096);
}

// Cancelling ends the reading, not the work on what was read: deferred extensions are still
// applied, and entries whose folder was not reached are dropped without a warning.
TEST(Dump, CancellingKeepsAConsistentPartialTable) {
    TMftImage mft;
    mft.Reserve(1200);
    mft.Put(100, TRecordBuilder().Folder().StandardInfo(1).FileName(Ref(5, 5), u"early-dir").Build());
    mft.Put(200, File(100, u"read.txt").Build());
    // Number 150 is below its base 250, so this record is deferred, yet both lie in the chunk that
    // is read.
    mft.Put(150, TRecordBuilder().Base(Ref(250)).NonResidentData(0, {{4, 70}}, u"s").Build());
    mft.Put(250, File(5, u"base-after-extension.txt").Build());
    mft.Put(300, File(700, u"parent-not-read.txt").Build());
    mft.Put(700, TRecordBuilder().Folder().StandardInfo(1).FileName(Ref(5, 5), u"late-dir").Build());
    mft.Put(600, File(5, u"not-read.txt").Build());
    PutSystemRecords(mft);
    auto s = OpenDump(MakeDump(mft, 4096));
    ASSERT_TRUE(s);
    // The first report already asks for the cancel, but records 0 to 511 are entered all the same;
    // nothing from 512 up may appear.
    s->OnProgress = [&](int32_t, int64_t, int64_t) { s->CancelProcess(); };
    s->ProcessMFTRecords(true);
    EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
    EXPECT_TRUE(s->Cancelled());
    EXPECT_EQ(CountPath(*s, "C:\\early-dir\\read.txt"), 1u);
    const TMFT_RECORD* base = Find(*s, "C:\\base-after-extension.txt");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->AllocSize, (2u + 4) * 4096) << "the deferred extension was processed";
    EXPECT_EQ(s->DeferredCount(), 0);
    EXPECT_TRUE(s->Warnings.empty()) << "a folder not read yet is not missing: " << s->Warnings.front();
    for (const TMFT_RECORD* r : s->FileList()) {
        // Entries that were removed leave null slots in the list.
        if (r) {
            EXPECT_LT(r->RecNo, 512u) << PathOf(*s, r);
        }
    }
    ExpectConsistentTable(*s);
    // Sizing and sorting must also work on a partial table, with the root in front after the sort.
    s->CalculateDirSizes(false);
    s->SortTreeSizeOrder();
    EXPECT_EQ(PathOf(*s, s->FileList().front()), "C:\\");
}

}  // namespace
}  // namespace dorvale::test
