// The space of the file system a path lies on, as statvfs tells it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dorvale {

struct TFileSystemSpace {
    uint64_t Total = 0;      // bytes of all its blocks
    uint64_t Free = 0;       // bytes of its free blocks, those kept for root among them
    uint64_t Available = 0;  // bytes of the free blocks this user may write
};

// Nothing when the file system cannot be asked.
std::optional<TFileSystemSpace> QueryFileSystemSpace(const std::string& path);

}  // namespace dorvale
