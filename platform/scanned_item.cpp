#include "scanned_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>

namespace dorvale {

namespace {

constexpr unsigned kStatMask = STATX_TYPE | STATX_INO;

std::string SystemText(int negativeErrno) { return std::strerror(-negativeErrno); }

// "/a/b/c" -> "/a/b" and "c"; false for "/" and paths without a last name.
bool SplitLastName(const std::string& path, std::string& parent, std::string& name) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const size_t slash = path.rfind('/', end - 1);
    if (path.empty() || path[0] != '/' || slash == std::string::npos || end == 1) return false;
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1, end - slash - 1);
    return !name.empty() && name != "." && name != "..";
}

bool IsMountRoot(const struct statx& st) {
    return (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

bool SameAsScanned(const TScannedItem& item, const struct statx& st, uint64_t parentDevice, std::string& why) {
    if (OnAnotherMount(st, parentDevice)) {
        why = "a mount point";
        return false;
    }
    const TItemKind kind = KindOfMode(st.stx_mode);
    if (kind != item.Kind && !(item.Kind == TItemKind::AnyFile && kind != TItemKind::Folder)) {
        why = "changed since the scan";
        return false;
    }
    if ((item.Inode && item.Inode != st.stx_ino) || (item.Device && item.Device != DeviceOf(st))) {
        why = "replaced since the scan";
        return false;
    }
    return true;
}

}  // namespace

uint64_t DeviceOf(const struct statx& st) { return makedev(st.stx_dev_major, st.stx_dev_minor); }

bool OnAnotherMount(const struct statx& st, uint64_t folderDevice) {
    return IsMountRoot(st) || DeviceOf(st) != folderDevice;
}

TItemKind KindOfMode(uint32_t mode) {
    if (S_ISDIR(mode)) return TItemKind::Folder;
    if (S_ISLNK(mode)) return TItemKind::Link;
    if (S_ISREG(mode)) return TItemKind::File;
    return TItemKind::Other;
}

bool OpenScannedItem(TDirCalls& calls, const TScannedItem& item, TOpenedParent& parent, std::string& why) {
    std::string folder;
    if (!SplitLastName(item.Path, folder, parent.Name)) {
        why = "a mount point";
        return false;
    }
    const int fd = calls.OpenAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = SystemText(fd);
        return false;
    }
    struct statx own {};
    struct statx st {};
    int rc = calls.Statx(fd, "", AT_EMPTY_PATH, kStatMask, &own);
    if (rc == 0) rc = calls.Statx(fd, parent.Name.c_str(), AT_SYMLINK_NOFOLLOW, kStatMask, &st);
    if (rc != 0) {
        why = rc == -ENOENT ? "no longer there" : SystemText(rc);
        calls.Close(fd);
        return false;
    }
    parent.ParentDevice = DeviceOf(own);
    if (!SameAsScanned(item, st, parent.ParentDevice, why)) {
        calls.Close(fd);
        return false;
    }
    parent.Fd = fd;
    return true;
}

bool StillAsScanned(TDirCalls& calls, const TScannedItem& item, std::string& why) {
    TOpenedParent parent;
    if (!OpenScannedItem(calls, item, parent, why)) return false;
    calls.Close(parent.Fd);
    return true;
}

}  // namespace dorvale
