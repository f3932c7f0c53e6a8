/*
 * Checks the order in which TBusyState cancels work, tells observers and runs what waits. Each
 * test appends to one log string, so a single comparison covers both which callbacks ran and when.
 */
#include <gtest/gtest.h>

#include <string>

#include "busy_state.h"

namespace dorvale {
namespace {

TEST(BusyState, WorkThatWouldReplaceTheResultWaitsUntilTheRunningWorkUnwound) {
    TBusyState busy;
    std::string log;
    busy.WhenIdle([&] { log += "now;"; });
    EXPECT_EQ(log, "now;");
    {
        const TBusyState::TGuard scan(busy, [&] { log += "cancel;"; });
        EXPECT_TRUE(busy.Busy());
        // Asking while busy calls the running work's cancel at once, but "close;" is held back.
        busy.WhenIdle([&] { log += "close;"; });
        {
            // Nested work keeps the outer cancel, and its end runs nothing that waits.
            const TBusyState::TGuard inner(busy, [&] { log += "inner cancel;"; });
            busy.WhenIdle([&] { log += "second;"; });
        }
        EXPECT_EQ(log, "now;cancel;cancel;");
        // Written while the outer guard still lives, so its place before "close;" proves that
        // waiting work starts only when that guard ends.
        log += "unwound;";
    }
    EXPECT_FALSE(busy.Busy());
    EXPECT_EQ(log, "now;cancel;cancel;unwound;close;second;");
}

TEST(BusyState, ObserversHearTheOutermostWorkStartAndEndBeforeWhatWaited) {
    TBusyState busy;
    std::string log;
    busy.Observe([&](bool now) { log += now ? "busy;" : "idle;"; });
    // Nothing is running, so this must leave no trace in the log.
    busy.Cancel();
    {
        const TBusyState::TGuard load(busy, [&] { log += "cancel load;"; }, TBusyWork::FileList);
        EXPECT_EQ(busy.Work(), TBusyWork::FileList);
        {
            const TBusyState::TGuard inner(busy, [&] { log += "cancel inner;"; }, TBusyWork::Delete);
            EXPECT_EQ(busy.Work(), TBusyWork::FileList) << "the outermost work is the one running";
            busy.Cancel();
        }
        busy.WhenIdle([&] { log += "waited;"; });
    }
    // One "cancel load;" comes from Cancel inside the nested guard, the other from WhenIdle. The
    // nested guard adds neither "busy;" nor "idle;".
    EXPECT_EQ(log, "busy;cancel load;cancel load;idle;waited;");
    log.clear();
    busy.Cancel();
    {
        const TBusyState::TGuard scan(busy, [] {}, TBusyWork::Scan);
    }
    // Neither the finished load's cancel nor "waited;" appears again, so nothing is left over from
    // the earlier work.
    EXPECT_EQ(log, "busy;idle;");
}

}  // namespace
}  // namespace dorvale
