#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "byte_source.h"

namespace dorvale {

namespace {

class TFileByteSource final : public TByteSource {
public:
    TFileByteSource(int fd, uint64_t size, bool isBlock) : FFd(fd), FSize(size), FBlock(isBlock) {}
    ~TFileByteSource() override { ::close(FFd); }

    int64_t ReadAt(uint8_t* buffer, size_t len, uint64_t offset) override {
        for (;;) {
            const ssize_t got = ::pread(FFd, buffer, len, static_cast<off_t>(offset));
            if (got >= 0 || errno != EINTR) return got;
        }
    }
    uint64_t Size() const override { return FSize; }
    bool IsBlockDevice() const override { return FBlock; }
    // pread keeps no file position.
    bool ConcurrentReads() const override { return true; }

private:
    int FFd;
    uint64_t FSize;
    bool FBlock;
};

}  // namespace

size_t TByteSource::ReadFully(uint8_t* buffer, size_t len, uint64_t offset) {
    size_t done = 0;
    while (done < len) {
        const int64_t got = ReadAt(buffer + done, len - done, offset + done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

std::string SystemMessage(int err) {
    std::string text = std::strerror(err);
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

namespace {

// Only regular files and block devices are volumes or dumps; anything else is refused before
// it is opened, since opening a FIFO blocks and opening some devices has side effects.
bool IsReadableKind(const struct stat& st, std::string& error) {
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return true;
    error = S_ISDIR(st.st_mode) ? SystemMessage(EISDIR) : "Not a file or block device";
    return false;
}

// Checks the opened descriptor too (the path may have been replaced), then makes reads block.
bool ReadyForReading(int fd, struct stat& st, std::string& error) {
    if (::fstat(fd, &st) != 0) return error = SystemMessage(errno), false;
    if (!IsReadableKind(st, error)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return error = SystemMessage(errno), false;
    return true;
}

}  // namespace

std::unique_ptr<TByteSource> OpenByteSource(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = SystemMessage(errno);
        return nullptr;
    }
    if (!IsReadableKind(st, error)) return nullptr;
    // Non-blocking so that a FIFO put in its place since the check cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = SystemMessage(errno);
        return nullptr;
    }
    if (!ReadyForReading(fd, st, error)) {
        ::close(fd);
        return nullptr;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    const bool isBlock = S_ISBLK(st.st_mode);
    if (isBlock && ::ioctl(fd, BLKGETSIZE64, &size) != 0) size = 0;
    return std::make_unique<TFileByteSource>(fd, size, isBlock);
}

}  // namespace dorvale
