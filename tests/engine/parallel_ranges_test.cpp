// RunInParts: every part runs exactly once, also when threads cannot be started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "parallel_ranges.h"
#include "thread_limit.h"

namespace dorvale::test {
namespace {

constexpr size_t kWanted = 8;

// 0 when each part in [0, parts) ran once and no other part did.
int RunEveryPartOnce() {
    std::atomic<int> runs[kWanted] = {};
    std::atomic<size_t> seenParts{0};
    const size_t parts = RunInParts(kWanted, [&](size_t part, size_t n) {
        seenParts = n;
        if (part < kWanted) ++runs[part];
    });
    if (parts < 1 || parts > kWanted || seenParts != parts) return 2;
    for (size_t p = 0; p < kWanted; ++p)
        if (runs[p] != (p < parts ? 1 : 0)) return 3;
    return 0;
}

// In a forked child: never returns into the test framework.
[[noreturn]] void RunLimitedAndExit(int extraThreads) {
    int status = 10;
    try {
        if (LimitThreadsOfThisProcess(extraThreads)) status = RunEveryPartOnce();
    } catch (...) {
        status = 11;
    }
    ::_exit(status);
}

TEST(RunInParts, RunsEveryPartOnce) { EXPECT_EQ(RunEveryPartOnce(), 0); }

TEST(RunInParts, RunsThePartsWithoutAThreadOnTheCaller) {
    const std::string why = WhyThreadsCannotBeLimited();
    if (!why.empty()) GTEST_SKIP() << why;
    for (int extraThreads : {0, 1, 3}) {
        SCOPED_TRACE("threads that may start: " + std::to_string(extraThreads));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) RunLimitedAndExit(extraThreads);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace dorvale::test
