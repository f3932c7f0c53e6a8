// Run lists as the kit encodes them, against bytes worked out by hand from the format: the
// dump generator's output and every decoder test depend on these bytes.
#include <gtest/gtest.h>

#include <vector>

#include "run_list.h"

namespace dorvale::kit {
namespace {

// The low half of a run's first byte counts its length bytes, the high half its offset bytes, and
// both numbers follow with the lowest byte first. Thus {10, 1000} becomes 21 0A E8 03: one length
// byte, two offset bytes, and 1000 = 0x03E8. A zero byte ends the list.
TEST(RunListEncoding, FewestBytesAndSignedOffsets) {
    const struct {
        const char* What;
        std::vector<TRunSpec> Runs;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"no runs", {}, {0x00}},
        {"one byte each", {{1, 5}}, {0x11, 0x01, 0x05, 0x00}},
        {"offset 128 needs a second byte for its sign", {{1, 128}}, {0x21, 0x01, 0x80, 0x00, 0x00}},
        {"offset -128 fits one byte", {{1, -128}}, {0x11, 0x01, 0x80, 0x00}},
        {"length 256 takes two bytes", {{256, 1}}, {0x12, 0x00, 0x01, 0x01, 0x00}},
        {"length 0 still takes a byte", {{0, 1}}, {0x11, 0x00, 0x01, 0x00}},
        {"sparse run has no offset bytes", {{10, 1000}, {5, 0, true}, {10, -300}},
         {0x21, 0x0A, 0xE8, 0x03, 0x01, 0x05, 0x21, 0x0A, 0xD4, 0xFE, 0x00}},
        {"eight-byte offset", {{1, INT64_MIN}}, {0x81, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00}},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeRunList(c.Runs), c.Bytes) << c.What;
}

TEST(RunListEncoding, AbsoluteRunsBecomeOffsetsFromTheLastAllocatedRun) {
    const std::vector<TRun> runs = {{4, 100}, {2, 999, true}, {3, 50}, {1, 60}};
    const std::vector<TRunSpec> stored = StoredRuns(runs);
    ASSERT_EQ(stored.size(), 4u);
    // The sparse run stores 0 whatever its start says, and the run after it still counts from 100:
    // 50 - 100 = -50, then 60 - 50 = 10.
    const int64_t offsets[] = {100, 0, -50, 10};
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].Length, runs[i].Length) << i;
        EXPECT_EQ(stored[i].Offset, offsets[i]) << i;
        EXPECT_EQ(stored[i].Sparse, runs[i].Sparse) << i;
    }
    EXPECT_EQ(EncodeRunList(runs), EncodeRunList(stored));
    // All four lengths add up to 4 + 2 + 3 + 1 = 10; leaving out the sparse run's 2 gives the 8
    // allocated clusters.
    EXPECT_EQ(TotalClusters(runs), 10u);
    EXPECT_EQ(AllocatedClusters(runs), 8u);
    EXPECT_EQ(TotalClusters(stored), 10u);
}

}  // namespace
}  // namespace dorvale::kit
