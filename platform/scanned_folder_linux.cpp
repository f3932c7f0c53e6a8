/*
 * Opens a scanned folder by way of its checked parent, then compares the new descriptor's inode
 * and device with those the check recorded, so that the descriptor handed out is the folder that
 * was checked.
 */
#include "scanned_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace dorvale {

bool OpenScannedFolder(TDirCalls& calls, const TScannedItem& folder, TOpenedFolder& opened, std::string& why) {
    TOpenedParent parent;
    if (!OpenScannedItem(calls, folder, parent, why)) return false;
    const int fd = calls.OpenAt(parent.Fd, parent.Name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    calls.Close(parent.Fd);
    if (fd < 0) {
        why = std::strerror(-fd);
        return false;
    }
    // The name may have been given to another folder since the check.
    struct statx st {};
    const int rc = calls.Statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MTIME, &st);
    if (rc != 0 || st.stx_ino != parent.ItemInode || DeviceOf(st) != parent.ItemDevice) {
        why = rc != 0 ? std::strerror(-rc) : "changed since the scan";
        calls.Close(fd);
        return false;
    }
    // Filled in only on success; a failed call leaves `opened` as it was.
    opened.Fd = fd;
    opened.ModifiedSeconds = st.stx_mtime.tv_sec;
    opened.ModifiedNanoseconds = st.stx_mtime.tv_nsec;
    return true;
}

// The path means something only in this process and while `fd` stays open.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace dorvale
