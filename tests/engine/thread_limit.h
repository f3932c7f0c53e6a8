// Child processes that may start only a few threads: the real RLIMIT_NPROC of an unprivileged
// user. Root is exempt from that limit, so the child takes a user id of its own first.
#pragma once
#include <string>

namespace dorvale::test {

// Empty when LimitThreadsOfThisProcess can work here, else why it cannot.
std::string WhyThreadsCannotBeLimited();

// For a child right after fork: becomes a user no other process uses (taken from the parent's
// process id, so tests running side by side do not share the count) with a limit that leaves
// room for exactly `extraThreads` more threads. False on failure (errno set).
bool LimitThreadsOfThisProcess(int extraThreads);

}  // namespace dorvale::test
