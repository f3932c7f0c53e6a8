/*
 * Makes the real system calls of the folder walk and turns the -1 and errno convention into a
 * single negative return value. The object holds no state, so one shared instance serves all
 * threads.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "dir_calls.h"

namespace dorvale {

int TDirCalls::OpenAt(int dirFd, const char* name, int flags) {
    for (;;) {
        const int fd = ::openat(dirFd, name, flags);
        if (fd >= 0) return fd;
        if (errno != EINTR) return -errno;
    }
}

int TDirCalls::OpenAt2(int dirFd, const char* path, int flags, uint64_t resolve) {
    // The kernel rejects values it does not know in this structure, so it starts zeroed.
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = resolve;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // openat2 reports EAGAIN when a concurrent rename or mount disturbs a scoped lookup, so it
        // is tried again like an interrupted call.
        if (errno != EINTR && errno != EAGAIN) return -errno;
    }
}

long TDirCalls::GetDents64(int fd, void* buffer, size_t size) {
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, size);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -errno;
    }
}

int TDirCalls::Statx(int dirFd, const char* name, int flags, unsigned mask, struct statx* out) {
    return ::statx(dirFd, name, flags, mask, out) == 0 ? 0 : -errno;
}

void TDirCalls::Close(int fd) { ::close(fd); }

TDirCalls& SystemDirCalls() {
    static TDirCalls calls;
    return calls;
}

}  // namespace dorvale
