// The reading pipeline over many more chunks than it keeps in flight: however the chunks are
// read (on the calling thread, by the parsers, short, with a stretch that fails, cut short),
// the table is the one of a plain read, entered in record order; and blocks made ready ahead
// are zeroed and whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "huge_pages.h"
#include "huge_pages_ahead.h"
#include "scan_support.h"

namespace dorvale::test {
namespace {

constexpr uint64_t kChunk = 512;
constexpr uint64_t kRecords = 40 * kChunk;

std::u16string NumberedName(uint64_t n) {
    const std::string digits = "f" + std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// A file every 37 records; each chunk starts with an extension of the file just before it,
// whose clusters count only when the chunks are entered in record order.
TMftImage ManyChunks() {
    TMftImage mft;
    mft.Reserve(kRecords);
    for (uint64_t n = 40; n < kRecords; n += 37)
        mft.Put(n, TRecordBuilder().StandardInfo(1).FileName(Ref(5), NumberedName(n)).NonResidentData(100, {{1, 9}}).Build());
    for (uint64_t chunk = 1; chunk < kRecords / kChunk; ++chunk) {
        const uint64_t base = chunk * kChunk - 1;
        mft.Put(base, TRecordBuilder().StandardInfo(1).FileName(Ref(5), NumberedName(base)).NonResidentData(100, {{1, 9}}).Build());
        mft.Put(base + 1, TRecordBuilder().Base(Ref(base)).NonResidentData(0, {{3, 70}}, u"s").Build());
    }
    PutSystemRecords(mft);
    return mft;
}

TFaults Faults(bool concurrent, size_t maxPerRead = SIZE_MAX, uint64_t failFrom = 0, uint64_t failTo = 0) {
    TFaults f;
    f.Concurrent = concurrent;
    f.MaxPerRead = maxPerRead;
    f.FailFrom = failFrom;
    f.FailTo = failTo;
    return f;
}

// The paths of the entries below record number `end`, in list order.
std::vector<std::string> PathsBefore(const TNTFS_FILES& s, uint64_t end) {
    std::vector<std::string> out;
    for (const TMFT_RECORD* r : s.FileList())
        if (r && r->RecNo < end) out.push_back(PathOf(s, r));
    return out;
}

TEST(ReadPipeline, EveryWayOfReadingGivesThePlainTable) {
    const std::vector<uint8_t> dump = MakeDump(ManyChunks(), 4096);
    auto plain = ScanDump(dump);
    ASSERT_TRUE(plain && !plain->WasError) << (plain ? plain->ErrorMEssage : "");
    const TMFT_RECORD* extended = Find(*plain, "C:\\f" + std::to_string(20 * kChunk - 1));
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->AllocSize, 4u * 4096) << "the extension reached its base";

    const struct {
        const char* Name;
        TFaults Faults;
        bool LosesOne;
    } cases[] = {
        {"parsers read", Faults(true), false},
        {"parsers read short", Faults(true, 333), false},
        {"short on this thread", Faults(false, 333), false},
        // f17008 (40 + 37 * 459) lies in the stretch that fails.
        {"a stretch fails", Faults(true, SIZE_MAX, 17008 * 1024, 17009 * 1024), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = ScanDump(dump, c.Faults);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->WasError) << s->ErrorMEssage;
        std::vector<std::string> want = Paths(*plain);
        if (c.LosesOne) {
            EXPECT_EQ(s->Warnings, std::vector<std::string>{
                                       "1 MFT record could not be read: Input/output error at byte 17416192"});
            std::erase(want, "C:\\f17008");
        }
        EXPECT_EQ(Paths(*s), want);
        ExpectConsistentTable(*s);
    }
}

// The file ends before its records do: where the trailer says so, planning stops at the end; where
// the size lies, the read that comes back short is settled record by record.
TEST(ReadPipeline, ADumpCutShortKeepsEveryRecordBeforeItsEnd) {
    const TMftImage mft = ManyChunks();
    auto plain = ScanDump(MakeDump(mft, 4096));
    ASSERT_TRUE(plain && !plain->WasError);
    constexpr uint64_t kEnd = 30 * kChunk + 300;
    std::vector<uint8_t> cut = mft.Bytes();
    cut.resize(kEnd * 1024);
    std::vector<uint8_t> withTrailer = cut;
    const std::vector<uint8_t> trailer = EncodeTrailer(DumpGeometry(1024, 4096, kRecords));
    withTrailer.insert(withTrailer.end(), trailer.begin(), trailer.end());
    TFaults lyingSize = Faults(true);
    lyingSize.ClaimedSize = kRecords * 1024;
    const struct {
        const char* Name;
        const std::vector<uint8_t>& Dump;
        TFaults Faults;
    } cases[] = {
        {"trailer, read on this thread", withTrailer, Faults(false)},
        {"trailer, parsers read", withTrailer, Faults(true)},
        {"a raw copy whose size lies, parsers read", cut, lyingSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = ScanDump(c.Dump, c.Faults);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->WasError);
        EXPECT_EQ(s->ErrorMEssage, "Did not read correct number of bytes");
        EXPECT_EQ(PathsBefore(*s, kRecords), PathsBefore(*plain, kEnd));
    }
}

TEST(LargeBlockSupply, BlocksAreZeroedWritableAndDistinct) {
    constexpr size_t kBytes = 3 * 1024 * 1024;  // not a whole number of huge pages
    TLargeBlockSupply supply(kBytes);
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 5; ++i) {
        auto* block = static_cast<uint8_t*>(supply.Take());
        ASSERT_NE(block, nullptr);
        for (size_t off = 0; off < kBytes; off += 4096) ASSERT_EQ(block[off], 0) << "block " << i << " at " << off;
        EXPECT_EQ(block[kBytes - 1], 0);
        block[0] = block[kBytes - 1] = 0xAB;
        for (uint8_t* other : blocks) EXPECT_NE(other, block);
        blocks.push_back(block);
        if (i == 2) supply.DropReady();
    }
    for (uint8_t* block : blocks) {
        EXPECT_EQ(block[0], 0xAB);
        FreeLargeBlock(block, kBytes);
    }
}

}  // namespace
}  // namespace dorvale::test
