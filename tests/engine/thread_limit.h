// Child processes that may start only a few threads: the real RLIMIT_NPROC of an unprivileged
// user. Root is exempt from that limit, so the child becomes "nobody" first.
#pragma once
#include <string>

namespace dorvale::test {

// Empty when LimitThreadsOfThisProcess can work here, else why it cannot.
std::string WhyThreadsCannotBeLimited();

// For a child right after fork: becomes "nobody" with a limit that leaves room for exactly
// `extraThreads` more threads. False on failure (errno set).
bool LimitThreadsOfThisProcess(int extraThreads);

}  // namespace dorvale::test
