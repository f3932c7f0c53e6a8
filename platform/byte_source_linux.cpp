/*
 * Serves positioned reads from a file descriptor and turns a path into such a source.
 * OpenByteSource leaves the check of the node's kind to OpenNodeForReading, finds the size and
 * hands the descriptor to a TFileByteSource, which closes it when destroyed. ReadFully builds on
 * whichever ReadAt the source provides.
 */
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "byte_source.h"
#include "node_open.h"

namespace dorvale {

namespace {

class TFileByteSource final : public TByteSource {
public:
    TFileByteSource(int fd, uint64_t size, bool isBlock) : FFd(fd), FSize(size), FBlock(isBlock) {}
    ~TFileByteSource() override { ::close(FFd); }

    int64_t ReadAt(uint8_t* buffer, size_t len, uint64_t offset) override {
        for (;;) {
            const ssize_t got = ::pread(FFd, buffer, len, static_cast<off_t>(offset));
            // A signal can interrupt pread before a byte arrives; only that error is retried,
            // others return -1.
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
        // The end and an error both stop here, so the caller sees just a short count: 6 bytes,
        // then 0, gives 6.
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

std::unique_ptr<TByteSource> OpenByteSource(const std::string& path, std::string& error, TNodeKinds kinds,
                                            bool* wrongKind) {
    TNodeOpen node = OpenNodeForReading(path, kinds);
    if (wrongKind) *wrongKind = node.WrongKind;
    if (node.Fd < 0) {
        error = node.Error;
        return nullptr;
    }
    uint64_t size = static_cast<uint64_t>(node.Stat.st_size);
    const bool isBlock = S_ISBLK(node.Stat.st_mode);
    // stat gives no length for a block device, so the kernel is asked; if it refuses, the size is
    // 0.
    if (isBlock && ::ioctl(node.Fd, BLKGETSIZE64, &size) != 0) size = 0;
    return std::make_unique<TFileByteSource>(node.Fd, size, isBlock);
}

}  // namespace dorvale
