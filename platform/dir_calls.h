// The system calls of the folder walk, behind a seam so tests can inject failures
// (EACCES, EIO, short listings, entries that vanish). The base class makes the real calls;
// a test derives from it and overrides what it wants to break.
// Threading: every call may come from several threads at once.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace dorvale {

class TDirCalls {
public:
    virtual ~TDirCalls() = default;
    // Each returns what the system call returns, with -errno in place of -1.
    virtual int OpenAt(int dirFd, const char* name, int flags);
    // openat2 with `resolve` (RESOLVE_* flags); -ENOSYS where the kernel lacks it.
    virtual int OpenAt2(int dirFd, const char* path, int flags, uint64_t resolve);
    virtual long GetDents64(int fd, void* buffer, size_t size);
    virtual int Statx(int dirFd, const char* name, int flags, unsigned mask, struct statx* out);
    virtual void Close(int fd);
};

// The real calls, shared by every walk.
TDirCalls& SystemDirCalls();

}  // namespace dorvale
