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

std::unique_ptr<TByteSource> OpenByteSource(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemMessage(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = SystemMessage(errno);
        ::close(fd);
        return nullptr;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    const bool isBlock = S_ISBLK(st.st_mode);
    if (isBlock && ::ioctl(fd, BLKGETSIZE64, &size) != 0) size = 0;
    if (!isBlock && !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? SystemMessage(EISDIR) : "Not a file or block device";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TFileByteSource>(fd, size, isBlock);
}

}  // namespace dorvale
