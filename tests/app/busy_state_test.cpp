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
        busy.WhenIdle([&] { log += "close;"; });
        {
            // Nested work keeps the outer cancel, and its end runs nothing that waits.
            const TBusyState::TGuard inner(busy, [&] { log += "inner cancel;"; });
            busy.WhenIdle([&] { log += "second;"; });
        }
        EXPECT_EQ(log, "now;cancel;cancel;");
        log += "unwound;";
    }
    EXPECT_FALSE(busy.Busy());
    EXPECT_EQ(log, "now;cancel;cancel;unwound;close;second;");
}

}  // namespace
}  // namespace dorvale
