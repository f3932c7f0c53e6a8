/*
 * Caps the threads of a forked child through RLIMIT_NPROC, which the kernel counts per real user.
 * It derives a user id from the parent's process id, adds up the threads that user already has in
 * /proc, sets the limit while still root and only then gives root up.
 */
#include "thread_limit.h"

#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace dorvale::test {

namespace {

// Threads of every process whose real user is `uid` (the kernel's count for the limit).
long ThreadsOfUser(uid_t uid) {
    long threads = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream status(std::string("/proc/") + e->d_name + "/status");
        std::string key;
        long realUid = -1, count = 0;
        while (status >> key) {
            if (key == "Uid:") status >> realUid;
            else if (key == "Threads:") status >> count;
        }
        if (realUid == static_cast<long>(uid)) threads += count;
    }
    ::closedir(proc);
    return threads;
}

}  // namespace

std::string WhyThreadsCannotBeLimited() {
    if (::geteuid() != 0) return "limiting threads needs root (to run the child as a user of its own)";
    return {};
}

bool LimitThreadsOfThisProcess(int extraThreads) {
    const uid_t user = 0x60000000u + static_cast<uid_t>(::getppid() & 0xFFFFFF);
    // The 1 is the calling thread itself, which counts for the new user after setuid: with no
    // other threads and extraThreads 2 the limit is 3.
    const rlim_t limit = static_cast<rlim_t>(ThreadsOfUser(user) + 1 + extraThreads);
    const rlimit lim{limit, limit};
    // setgroups and setgid need the privileges that setuid gives away, so setuid comes last; &&
    // stops at the first call that fails.
    return ::setrlimit(RLIMIT_NPROC, &lim) == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 &&
           ::setuid(user) == 0;
}

}  // namespace dorvale::test
