// TJobPool and TLargeBlockSupply, the helpers of the reading pipeline: every job runs once and its
// results are visible after WaitAll, a failing job's exception comes back once, and blocks made
// ready ahead are zeroed and whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "huge_pages.h"
#include "huge_pages_ahead.h"
#include "job_pool.h"

namespace dorvale::test {
namespace {

TEST(JobPool, EveryJobRunsOnceAndIsDoneAfterWaitAll) {
    for (size_t threads : {0, 1, 4}) {
        SCOPED_TRACE("threads: " + std::to_string(threads));
        TJobPool pool(threads);
        for (int round = 0; round < 3; ++round) {
            std::vector<int> runs(200, 0);
            for (size_t i = 0; i < runs.size(); ++i) pool.Submit([&runs, i] { ++runs[i]; });
            EXPECT_EQ(pool.WaitAll(), nullptr);
            EXPECT_EQ(runs, std::vector<int>(200, 1));
        }
    }
}

TEST(JobPool, AFailingJobsExceptionComesBackOnceAndTheOthersStillRun) {
    for (size_t threads : {0, 3}) {
        SCOPED_TRACE("threads: " + std::to_string(threads));
        TJobPool pool(threads);
        std::vector<int> runs(50, 0);
        for (size_t i = 0; i < runs.size(); ++i)
            pool.Submit([&runs, i] {
                ++runs[i];
                if (i % 10 == 3) throw std::runtime_error("job " + std::to_string(i));
            });
        const std::exception_ptr failed = pool.WaitAll();
        ASSERT_NE(failed, nullptr);
        EXPECT_THROW(std::rethrow_exception(failed), std::runtime_error);
        EXPECT_EQ(runs, std::vector<int>(50, 1));
        EXPECT_EQ(pool.WaitAll(), nullptr) << "reported once";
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
