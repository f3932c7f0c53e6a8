/*
 * Asks statvfs once and turns its block counts into bytes.
 */
#include "file_system_space.h"

#include <sys/statvfs.h>

namespace dorvale {

std::optional<TFileSystemSpace> QueryFileSystemSpace(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
    // The counts are in f_frsize units, not f_bsize; widening comes before multiplying, so narrow
    // fields cannot overflow.
    const auto unit = static_cast<uint64_t>(vfs.f_frsize);
    return TFileSystemSpace{static_cast<uint64_t>(vfs.f_blocks) * unit, static_cast<uint64_t>(vfs.f_bfree) * unit,
                            static_cast<uint64_t>(vfs.f_bavail) * unit};
}

}  // namespace dorvale
