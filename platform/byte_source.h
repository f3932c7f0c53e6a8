// Positioned, read-only access to a device, image or dump file.
// The seam that lets tests inject short reads and errors. One thread at a time, unless
// ConcurrentReads() says reads may run on several threads at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "node_open.h"

namespace dorvale {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Reads up to `len` bytes at `offset`; returns the count read (0 at the end), or -1 on error.
    virtual int64_t ReadAt(uint8_t* buffer, size_t len, uint64_t offset) = 0;
    virtual uint64_t Size() const = 0;
    virtual bool IsBlockDevice() const { return false; }
    virtual bool ConcurrentReads() const { return false; }

    // Reads until `len` bytes arrived, the end, or an error; returns the count read.
    size_t ReadFully(uint8_t* buffer, size_t len, uint64_t offset);
};

// Opens a regular file or block device (or with `kinds` only a block device) read-only; any
// other kind is refused without being opened for reading, and `wrongKind`, when given, says
// so. Null with a system message in `error` on failure.
std::unique_ptr<TByteSource> OpenByteSource(const std::string& path, std::string& error,
                                            TNodeKinds kinds = TNodeKinds::FilesAndBlockDevices,
                                            bool* wrongKind = nullptr);

// The system's text for an errno value, without a trailing full stop.
std::string SystemMessage(int err);

}  // namespace dorvale
