// Volumes: images built in memory and read through CreateVolume: boot sectors, fragmented
// MFTs, records straddling runs, failing reads, other root names, and dumps written from them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "le_bytes.h"
#include "mft_mapping.h"
#include "ntfs_layout.h"
#include "scan_support.h"
#include "upcase.h"
#include "volume_builder.h"

namespace dorvale::test {
namespace {

namespace boot = ntfs::boot;

// The data is 100 bytes long whatever `clusters` says, so size and allocation can be told apart:
// with 3 clusters the size stays 100 while the allocation is three times the cluster size.
TRecordBuilder File(uint64_t parent, std::u16string_view name, uint32_t R, uint64_t clusters = 1) {
    TRecordBuilder b(R);
    b.StandardInfo(Ticks(2022, 7, 1)).FileName(Ref(parent), name).NonResidentData(100, {{clusters, 3}});
    return b;
}

// Record 5 is the root folder in NTFS, so each of `files` appears directly below the root, as
// C:\name.
TMftImage UserRecords(uint32_t R, const std::vector<std::pair<uint64_t, std::u16string>>& files) {
    TMftImage mft(R);
    PutSystemRecords(mft);
    for (const auto& [n, name] : files) mft.Put(n, File(5, name, R).Build());
    return mft;
}

// Opens without scanning, so that a test can look at the geometry or set OnProgress before it
// calls ProcessMFTRecords. A refused image is recorded as a test failure and gives null, which
// callers must check before they use the result.
std::unique_ptr<TNTFS_FILES> OpenVolume(std::vector<uint8_t> image, TFaults faults = {},
                                        TCreateOptions options = {}, std::u16string root = u"C:",
                                        char16_t separator = u'\\') {
    std::string error;
    auto s = TNTFS_FILES::CreateVolume(MemorySource(std::move(image), faults), "image", root, separator,
                                       error, options);
    if (!s) ADD_FAILURE() << "CreateVolume failed: " << error;
    return s;
}

// A scan that ends in an error fails the test but still returns the object. Tests that expect or
// tolerate a scan error use OpenVolume and run the scan themselves.
std::unique_ptr<TNTFS_FILES> ScanVolume(std::vector<uint8_t> image, TFaults faults = {},
                                        TCreateOptions options = {}) {
    auto s = OpenVolume(std::move(image), faults, options);
    if (s) {
        s->ProcessMFTRecords(true);
        if (s->WasError) ADD_FAILURE() << s->ErrorMEssage;
    }
    return s;
}

// (path, size, allocated, link) of every entry after the totals.
std::set<std::tuple<std::string, uint64_t, uint64_t, bool>> Table(TNTFS_FILES& s) {
    // The totals must be there before the entries are read, since they are part of what is
    // compared. Being a set, the result does not depend on the order of FileList, and entries
    // alike in all four fields count once.
    s.CalculateDirSizes(false);
    std::set<std::tuple<std::string, uint64_t, uint64_t, bool>> t;
    for (const TMFT_RECORD* r : s.FileList())
        if (r) t.emplace(PathOf(s, r), r->FileSize, r->AllocSize, r->DoNotCountFlag);
    return t;
}

// Saves the MFT's own record of a volume that was opened but not scanned. The bytes end with a
// 103-byte trailer, which tests cut off to get a raw copy. Empty when the volume does not open; a
// failed save fails the test but returns what was written so far.
std::vector<uint8_t> DumpOf(const std::vector<uint8_t>& image) {
    auto s = OpenVolume(image);
    if (!s) return {};
    std::ostringstream out;
    std::string error;
    if (!s->SaveFileToStream(*s->GetMFTRecord(), out, error)) ADD_FAILURE() << error;
    const std::string bytes = out.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The upcase table that CompareNames uses lives outside the volume objects, and opening a volume
// can replace it with the volume's own. It is reset on both sides of each test, so that no test
// compares names by a table left over from another.
class Volume : public ::testing::Test {
protected:
    void SetUp() override { ResetUpcaseTable(); }
    void TearDown() override { ResetUpcaseTable(); }
};

TEST_F(Volume, GeometryFromTheBootSectorAndTheVolumesUpcaseTable) {
    TVolumeLayout layout;
    layout.Upcase.resize(65536);
    // Starts from a table that maps each code unit to itself; the loop below then moves a-z down
    // by 0x20, so 0x61 becomes 0x41.
    for (size_t i = 0; i < 65536; ++i) layout.Upcase[i] = static_cast<uint16_t>(i);
    for (uint16_t c = 'a'; c <= 'z'; ++c) layout.Upcase[c] = static_cast<uint16_t>(c - 0x20);
    // U+00E4 maps to U+00C4, the pair that the CompareNames check below relies on.
    layout.Upcase[0xE4] = 0xC4;
    auto s = OpenVolume(BuildVolumeImage(layout, UserRecords(1024, {{30, u"a.txt"}})));
    ASSERT_TRUE(s);
    const TNTFS_VOLUME_DATA_BUFFER& v = s->VolData();
    EXPECT_EQ(v.BytesPerSector, 512u);
    EXPECT_EQ(v.BytesPerCluster, 4096u);
    EXPECT_EQ(v.BytesPerFileRecordSegment, 1024u);
    EXPECT_EQ(v.MftStartLcn, 4);
    // 16 clusters of 4096 bytes are 65536 bytes, room for 64 records of 1024 bytes, so record 30
    // lies well inside.
    EXPECT_EQ(v.MftValidDataLength, 16 * 4096);
    EXPECT_EQ(v.VolumeSerialNumber, 0x0123456789ABCDEF);
    EXPECT_FALSE(s->IsDump());
    EXPECT_EQ(CompareNames(u"\u00e4", u"\u00c4"), 0) << "the volume's own table compares names";
    s->ProcessMFTRecords(true);
    ASSERT_FALSE(s->WasError) << s->ErrorMEssage;
    EXPECT_EQ(CountPath(*s, "C:\\"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\a.txt"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\$UpCase"), 1u);
    ExpectConsistentTable(*s);
}

TEST_F(Volume, BootSectorsThatLie) {
    const std::vector<uint8_t> image = BuildVolumeImage({}, UserRecords(1024, {}));
    const std::vector<uint8_t> boot(image.begin(), image.begin() + 512);
    TNTFS_VOLUME_DATA_BUFFER g;
    // The unchanged sector has to parse, or the refusals below would not show that the one patched
    // field caused them.
    ASSERT_TRUE(ParseBootSector(boot.data(), boot.size(), g));
    // Numbers are little-endian, so {0, 0x20} is 8192. The size codes are signed bytes where a
    // negative value is a power of two: 0xBE is -66 and means 2^66 sectors, 0xC0 is -64, and 0xE0
    // as a record size is -32, hence 2^32 bytes. 0x7F is positive and counts 127 clusters.
    const struct {
        const char* What;
        size_t At;
        std::vector<uint8_t> Bytes;
    } lies[] = {
        {"no NTFS signature", boot::kOemId, {'N', 'T', 'F', 'Z'}},
        {"sector size 0", boot::kBytesPerSector, {0, 0}},
        {"sector size 100", boot::kBytesPerSector, {100, 0}},
        {"sector size 8192", boot::kBytesPerSector, {0, 0x20}},
        {"zero sectors per cluster", boot::kSectorsPerCluster, {0}},
        {"three sectors per cluster", boot::kSectorsPerCluster, {3}},
        {"2^66 sectors per cluster", boot::kSectorsPerCluster, {0xBE}},
        {"2^127 sectors per cluster", boot::kSectorsPerCluster, {0x81}},
        {"2^64 sectors per cluster", boot::kSectorsPerCluster, {0xC0}},
        {"no sectors", boot::kTotalSectors, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"record size code 0", boot::kClustersPerRecord, {0}},
        {"record size 2^32 bytes", boot::kClustersPerRecord, {0xE0}},
        {"record size of 127 clusters", boot::kClustersPerRecord, {0x7F}},
    };
    for (const auto& lie : lies) {
        // Each lie is written into a fresh copy, so no two of them add up. It is tried on the
        // parser alone and then on a whole image through CreateVolume, which must turn the refusal
        // into a message naming the source.
        std::vector<uint8_t> bad = boot;
        std::copy(lie.Bytes.begin(), lie.Bytes.end(), bad.begin() + static_cast<ptrdiff_t>(lie.At));
        EXPECT_FALSE(ParseBootSector(bad.data(), bad.size(), g)) << lie.What;
        std::vector<uint8_t> badImage = image;
        std::copy(bad.begin(), bad.end(), badImage.begin());
        std::string error;
        EXPECT_FALSE(TNTFS_FILES::CreateVolume(MemorySource(badImage), "image", u"C:", u'\\', error)) << lie.What;
        EXPECT_EQ(error, "Could not get volume data for image, Error: not an NTFS volume") << lie.What;
    }
    std::vector<uint8_t> farMft = image;
    // This boot sector is plausible in itself, so parsing succeeds. Cluster 2^40 at 4096 bytes is
    // byte 2^52, far past the end of the image, so the failure comes one step later, at the first
    // MFT record, and with another message.
    WriteU64(&farMft[boot::kMftLcn], 1ull << 40);
    std::string error;
    EXPECT_FALSE(TNTFS_FILES::CreateVolume(MemorySource(farMft), "image", u"C:", u'\\', error));
    EXPECT_EQ(error, "Could not decode first MFT record!");
}

TEST_F(Volume, FragmentedMftIsReadFromEveryExtent) {
    TVolumeLayout layout;
    // Extents are {first cluster, cluster count}. With four records to a cluster the first extent
    // holds records 0 to 31 and the second 32 to 47, so records 30 and 33 lie on either side of a
    // break. The third extent lies in front of the second on the volume, which a run list stores
    // as a negative step.
    layout.MftExtents = {{4, 8}, {40, 4}, {20, 4}};
    auto s = ScanVolume(BuildVolumeImage(layout, UserRecords(1024, {{30, u"first.txt"}, {33, u"second.txt"},
                                                                  {47, u"third.txt"}})));
    ASSERT_TRUE(s);
    for (const char* p : {"C:\\first.txt", "C:\\second.txt", "C:\\third.txt"}) EXPECT_EQ(CountPath(*s, p), 1u) << p;
}

// Record 0 maps the first extent only; an extension record maps the rest. In records 1-15 it
// is merged when the volume is opened; beyond them the record query finds the extents.
TEST_F(Volume, MftExtentsHeldInAnExtensionRecord) {
    // Both holders lie in records 0 to 31, the part that record 0 maps itself, so the extension
    // record can be read before the extents it describes are known.
    for (uint64_t holder : {15u, 20u}) {
        TVolumeLayout layout;
        layout.MftExtents = {{4, 8}, {40, 4}, {20, 4}};
        layout.MftExtensionRecord = holder;
        const std::vector<uint8_t> image =
            BuildVolumeImage(layout, UserRecords(1024, {{30, u"first.txt"}, {33, u"second.txt"}, {47, u"third.txt"}}));
        auto s = ScanVolume(image);
        ASSERT_TRUE(s);
        for (const char* p : {"C:\\first.txt", "C:\\second.txt", "C:\\third.txt"})
            EXPECT_EQ(CountPath(*s, p), 1u) << p << ", extents in record " << holder;
        const auto expected = Table(*s);
        // A dump of it: records beyond record 0's runs come from the record query.
        auto fromDump = ScanDump(DumpOf(image));
        ASSERT_TRUE(fromDump);
        EXPECT_FALSE(fromDump->WasError) << fromDump->ErrorMEssage;
        EXPECT_EQ(Table(*fromDump), expected) << "extents in record " << holder;
    }
}

TEST_F(Volume, RecordsStraddlingTwoRunsStillArrive) {
    // A 1024-byte record takes two clusters of 512 bytes here, and the odd length of the first
    // run, clusters 0 to 60, is what splits one. The neighbours 29 (clusters 58 and 59) and 31 (62
    // and 63) are whole, so they show that reading stays aligned around the split.
    TVolumeLayout layout;
    layout.C = 512;
    layout.MftExtents = {{20, 61}, {400, 67}};  // record 30 = clusters 60 and 61, one in each run
    auto s = ScanVolume(BuildVolumeImage(layout, UserRecords(1024, {{29, u"before.txt"}, {30, u"straddling.txt"},
                                                                  {31, u"after.txt"}})));
    ASSERT_TRUE(s);
    for (const char* p : {"C:\\before.txt", "C:\\straddling.txt", "C:\\after.txt"})
        EXPECT_EQ(CountPath(*s, p), 1u) << p;
}

TEST_F(Volume, ShortReadsAndTheRecordQueryGiveTheSameTable) {
    TVolumeLayout layout;
    layout.MftExtents = {{4, 8}, {40, 8}};
    const std::vector<uint8_t> image =
        BuildVolumeImage(layout, UserRecords(1024, {{17, u"a.txt"}, {25, u"b.txt"}, {40, u"c.txt"}}));
    auto clean = ScanVolume(image);
    ASSERT_TRUE(clean);
    const auto expected = Table(*clean);
    TFaults shortReads;
    // 700 is less than a record and no multiple of the 512-byte sector, so a reader has to go on
    // from the exact byte where the last read stopped.
    shortReads.MaxPerRead = 700;
    auto chopped = ScanVolume(image, shortReads);
    ASSERT_TRUE(chopped);
    EXPECT_EQ(Table(*chopped), expected);
    TCreateOptions query;
    query.UseRecordQuery = true;
    auto queried = ScanVolume(image, {}, query);
    ASSERT_TRUE(queried);
    // Without this check a scan that used plain reads after all would pass the comparison as well.
    EXPECT_TRUE(queried->UsesRecordQuery());
    EXPECT_EQ(Table(*queried), expected);
}

TEST_F(Volume, RootNamedByItsMountPoint) {
    TMftImage mft = UserRecords(1024, {{30, u"a.txt"}});
    mft.Put(31, TRecordBuilder().Folder().StandardInfo(1).FileName(Ref(5, 5), u"d").Build());
    // Its parent is record 31, so this path is put together through a subfolder and not from the
    // root alone.
    mft.Put(32, File(31, u"b.txt", 1024).Build());
    const std::vector<uint8_t> image = BuildVolumeImage({}, mft);
    const struct {
        std::u16string Root;
        std::vector<std::string> Paths;
    } cases[] = {
        {u"/mnt/x", {"/mnt/x", "/mnt/x/a.txt", "/mnt/x/d", "/mnt/x/d/b.txt"}},
        {u"/", {"/", "/a.txt", "/d", "/d/b.txt"}},
    };
    // The root "/" already ends in the separator, so its children must come out as "/a.txt" and
    // not "//a.txt"; "/mnt/x" needs one added.
    for (const auto& c : cases) {
        auto s = OpenVolume(image, {}, {}, c.Root, u'/');
        ASSERT_TRUE(s);
        s->ProcessMFTRecords(true);
        for (const std::string& p : c.Paths) EXPECT_EQ(CountPath(*s, p), 1u) << p;
    }
}

TEST_F(Volume, ValidDataLengthBeyondTheVolumeEndsTheScan) {
    TVolumeLayout layout;
    layout.MftValidDataLength = 1ull << 40;  // the runs cover 64 KiB, the image 208 KiB
    // Opened without a scan because OnProgress has to be in place first. WasError is not looked
    // at: the scan may end with an error or without one, as long as it ends by itself and has
    // found a.txt.
    auto s = OpenVolume(BuildVolumeImage(layout, UserRecords(1024, {{30, u"a.txt"}})));
    ASSERT_TRUE(s);
    // Progress comes at most every 10 records: 2000 reports mean 20,000 records tried on a
    // volume that holds 208. Cancel there rather than wait for 2^30 of them.
    int reports = 0;
    s->OnProgress = [&](int32_t, int64_t, int64_t) {
        if (++reports == 2000) s->CancelProcess();
    };
    s->ProcessMFTRecords(true);
    EXPECT_FALSE(s->Cancelled()) << "the scan went on past the end of the volume";
    EXPECT_EQ(CountPath(*s, "C:\\a.txt"), 1u);
}

TEST_F(Volume, DumpStopsAtTheEndOfTheVolume) {
    TVolumeLayout layout;
    layout.MftDataSize = 1ull << 40;  // the runs cover 64 KiB, the image 208 KiB
    const std::vector<uint8_t> image = BuildVolumeImage(layout, UserRecords(1024, {{30, u"a.txt"}}));
    auto s = OpenVolume(image);
    ASSERT_TRUE(s);
    // Stop a copy that goes on past 16 MiB rather than wait for a terabyte of zeros.
    s->OnProgress = [](int32_t, int64_t done, int64_t) {
        if (done > (16 << 20)) throw std::length_error("the dump went on past the end of the volume");
    };
    std::ostringstream out;
    std::string error;
    // The return value is left unchecked, so a refusal and a shortened dump both pass. What counts
    // is that the callback never has to throw and that the output stays within the size of the
    // image plus the 103-byte trailer.
    EXPECT_NO_THROW(s->SaveFileToStream(*s->GetMFTRecord(), out, error));
    EXPECT_LE(out.str().size(), image.size() + 103);
}

TEST_F(Volume, DumpOfAVolumeClaimingHugeSize) {
    std::vector<uint8_t> image = BuildVolumeImage({}, UserRecords(1024, {{30, u"a.txt"}}));
    // 2^62 sectors of 512 bytes are 2^71 bytes, so a byte size computed from this count in 64 bits
    // would wrap to 0.
    WriteU64(&image[boot::kTotalSectors], 1ull << 62);
    std::string error;
    // Calls CreateVolume directly because null is an accepted outcome here, while OpenVolume would
    // count it as a failure. Once the volume is accepted, though, the dump has to succeed.
    auto s = TNTFS_FILES::CreateVolume(MemorySource(image), "image", u"C:", u'\\', error);
    if (!s) {
        EXPECT_FALSE(error.empty()) << "refusing such a volume is fine, with a message";
        return;
    }
    std::ostringstream out;
    bool written = false;
    EXPECT_NO_THROW(written = s->SaveFileToStream(*s->GetMFTRecord(), out, error));
    EXPECT_TRUE(written) << error;
}

TEST_F(Volume, DumpStopsAtAReadError) {
    TVolumeLayout layout;
    const std::vector<uint8_t> image = BuildVolumeImage(layout, UserRecords(1024, {{30, u"a.txt"}}));
    TFaults bad;
    // Offset 40 KiB in the MFT is where record 40 starts. The fault must lie beyond what opening
    // the volume reads, since OpenVolume has to succeed. MftByteOnVolume turns the offset into a
    // position on the volume, which is also what the error message must name.
    bad.FailFrom = MftByteOnVolume(layout, 40 * 1024);
    bad.FailTo = bad.FailFrom + 512;
    auto s = OpenVolume(image, bad);
    ASSERT_TRUE(s);
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(s->SaveFileToStream(*s->GetMFTRecord(), out, error));
    EXPECT_EQ(error, "Could not read the volume at byte " + std::to_string(bad.FailFrom));
}

TEST_F(Volume, DumpScansToTheSameTable) {
    TVolumeLayout layout;
    layout.MftExtents = {{4, 4}, {30, 12}};
    TMftImage mft = UserRecords(1024, {{20, u"a.txt"}, {50, u"b.txt"}});
    // One record with two names is a file with two hard links, so the comparison covers more than
    // files with a single name.
    mft.Put(51, TRecordBuilder().FileName(Ref(5, 5), u"one").FileName(Ref(5, 5), u"two")
                    .NonResidentData(9000, {{3, 7}}).Build());
    const std::vector<uint8_t> image = BuildVolumeImage(layout, mft);
    const std::vector<uint8_t> dump = DumpOf(image);
    // The extents hold 4 + 12 = 16 clusters, or 65536 bytes, and the trailer brings the dump to
    // 65639.
    ASSERT_EQ(dump.size(), 16u * 4096 + 103);
    // The trailer opens with this seven-byte mark, which takes up the bytes from 103 to 97 before
    // the end.
    EXPECT_EQ(std::string(dump.end() - 103, dump.end() - 96), "VOLDATA");
    auto volume = ScanVolume(image);
    auto fromDump = ScanDump(dump);
    ASSERT_TRUE(volume && fromDump);
    EXPECT_FALSE(fromDump->WasError);
    EXPECT_EQ(Table(*fromDump), Table(*volume));
}

// A dump with its trailer, a raw copy of the same MFT, and the volume itself agree on every
// allocation: the raw copy through the $UpCase correction, the others with no correction.
TEST_F(Volume, LargeClustersGiveWholeClusterAllocations) {
    for (uint32_t C : {65536u, 2u << 20}) {
        TVolumeLayout layout;
        layout.C = C;
        // The 64 KiB of MFT rounded up to whole clusters, which is one cluster for both sizes. It
        // starts at cluster 1 because the boot sector occupies cluster 0.
        layout.MftExtents = {{1, (64 * 1024 + C - 1) / C}};
        TMftImage mft(1024);
        PutSystemRecords(mft, {C});
        mft.Put(30, File(5, u"one-cluster.bin", 1024, 1).Build());
        mft.Put(31, File(5, u"three-clusters.bin", 1024, 3).Build());
        const std::vector<uint8_t> image = BuildVolumeImage(layout, mft);
        auto volume = ScanVolume(image);
        ASSERT_TRUE(volume);
        const auto expected = Table(*volume);
        EXPECT_EQ(Find(*volume, "C:\\one-cluster.bin")->AllocSize, C) << C;
        EXPECT_EQ(Find(*volume, "C:\\three-clusters.bin")->AllocSize, 3ull * C) << C;
        // The table has 65536 entries of two bytes, 131072 bytes in all: exactly two clusters of
        // 65536 bytes, but only part of a single 2 MiB cluster, which is then allocated whole.
        EXPECT_EQ(Find(*volume, "C:\\$UpCase")->AllocSize, std::max<uint64_t>(C, 131072)) << C;
        const std::vector<uint8_t> dump = DumpOf(image);
        auto withTrailer = ScanDump(dump);
        ASSERT_TRUE(withTrailer);
        EXPECT_EQ(Table(*withTrailer), expected) << C;
        // The raw copy is compared only while the 131072 bytes of $UpCase fill whole clusters.
        // Dropping the last 103 bytes takes the trailer away, so the scan has to manage without
        // it.
        if (C <= 131072) {
            auto raw = ScanDump(std::vector<uint8_t>(dump.begin(), dump.end() - 103));
            ASSERT_TRUE(raw);
            EXPECT_EQ(Table(*raw), expected) << C;
        }
    }
}

}  // namespace
}  // namespace dorvale::test
