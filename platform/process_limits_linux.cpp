/*
 * Asks the kernel and the C library's allocator directly; a query that fails falls back to a
 * usable number, so callers see no error.
 */
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

#include <thread>

#include "process_limits.h"

namespace dorvale {

int UsableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

long OpenFileLimit() {
    struct rlimit lim {};
    // RLIM_INFINITY is answered with 1024 as well, so it never reaches the cast to long.
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<long>(lim.rlim_cur);
}

void ReleaseFreedMemory() { ::malloc_trim(0); }

void ShareThreadHeaps() { ::mallopt(M_ARENA_MAX, 2); }

}  // namespace dorvale
