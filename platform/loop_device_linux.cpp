/*
 * Matches a loop device to a file by comparing stat's device and inode with the pair the loop
 * driver reports, so another path to the same inode matches too.
 */
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "loop_device.h"
#include "node_open.h"

namespace dorvale {

bool IsLoopBackingFile(const std::string& device, const std::string& file) {
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0) return false;
    const TNodeOpen loop = OpenNodeForReading(device, TNodeKinds::BlockDevices);
    if (loop.Fd < 0) return false;
    loop_info64 info {};
    // This fails on a device with nothing bound, leaving `info` all zero.
    const bool bound = ::ioctl(loop.Fd, LOOP_GET_STATUS64, &info) == 0;
    ::close(loop.Fd);
    return bound && info.lo_device == static_cast<uint64_t>(target.st_dev) &&
           info.lo_inode == static_cast<uint64_t>(target.st_ino);
}

}  // namespace dorvale
