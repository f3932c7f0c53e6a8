/*
 * Checks that a path still leads to the item a scan recorded, and hands back the item's parent
 * folder as a descriptor. OpenScannedItem cuts the path at the scanned root, opens the parent
 * (below the root with openat2 or folder by folder, for the root itself by plain path), then looks
 * the item up inside it and compares. PathStillNamesScannedItem runs the same check, closes the
 * parent and compares the identities noted there with what a plain path lookup finds.
 */
#include "scanned_item.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>

namespace dorvale {

namespace {

constexpr unsigned kStatMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME;
// O_PATH asks for no read permission on the folder itself, so folders that can be passed through
// but not listed still work.
constexpr int kFolderStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// With these flags openat2 refuses a symbolic link, a mount crossing or a step above the root
// anywhere in the path, while O_NOFOLLOW looks at the last name only.
constexpr uint64_t kStayBeneath = RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_BENEATH;
constexpr const char* kChanged = "changed since the scan";

std::string SystemText(int negativeErrno) { return std::strerror(-negativeErrno); }

// Keeps at least one character, so "///" becomes "/". The result points into the caller's string.
std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// "/a/b/c" -> "/a/b" and "c"; false for "/" and paths without a last name.
bool SplitLastName(const std::string& path, std::string& parent, std::string& name) {
    // For "/a/b//" `end` moves back to 4 and the slash before "b" is found at 2, which gives "/a"
    // and "b".
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const size_t slash = path.rfind('/', end - 1);
    if (path.empty() || path[0] != '/' || slash == std::string::npos || end == 1) return false;
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1, end - slash - 1);
    return !name.empty() && name != "." && name != "..";
}

// The part of `path` below `root` ("a/b/c"), empty when the path is the root itself; false
// when it lies outside.
bool BelowRoot(const std::string& root, const std::string& path, std::string& relative) {
    const std::string_view base = WithoutTrailingSlashes(root);
    const std::string_view full = WithoutTrailingSlashes(path);
    if (base.empty() || base[0] != '/' || full.substr(0, base.size()) != base) return false;
    std::string_view rest = full.substr(base.size());
    // With the root "/data", the path "/database" passes the prefix test but leaves "base", which
    // is not below it. The root "/" already ends in the slash, so there the rest starts with a
    // name.
    if (!rest.empty() && base != "/" && rest[0] != '/') return false;
    while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    relative = rest;
    return true;
}

bool IsMountRoot(const struct statx& st) {
    // The mask says whether the attribute is reported at all; where it is not, a clear bit proves
    // nothing.
    return (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

int64_t ModifiedMsOf(const struct statx& st) {
    // Cut, not rounded: 5 s and 999999999 ns give 5999. Nanoseconds count forward before 1970 too,
    // so -1 s and 500000000 ns give -500.
    return static_cast<int64_t>(st.stx_mtime.tv_sec) * 1000 + st.stx_mtime.tv_nsec / 1000000;
}

bool SameAsScanned(const TScannedItem& item, const struct statx& st, uint64_t parentDevice, std::string& why) {
    if (OnAnotherMount(st, parentDevice)) {
        why = "a mount point";
        return false;
    }
    const TItemKind kind = KindOfMode(st.stx_mode);
    // Kind, size and time come before the identity, so "replaced" is reported only for another
    // node that matches in all of these. Values the scan did not keep are skipped.
    if ((kind != item.Kind && !(item.Kind == TItemKind::AnyFile && kind != TItemKind::Folder)) ||
        (item.Size && *item.Size != st.stx_size) || (item.ModifiedMs && *item.ModifiedMs != ModifiedMsOf(st))) {
        why = kChanged;
        return false;
    }
    if ((item.Inode && item.Inode != st.stx_ino) || (item.Device && item.Device != DeviceOf(st))) {
        why = "replaced since the scan";
        return false;
    }
    return true;
}

std::string ResolveFailure(int negativeErrno) {
    switch (-negativeErrno) {
        case ENOENT: return "no longer there";
        case ELOOP:  // a link
        case EXDEV:  // a mount
        // A link opened with O_PATH, O_NOFOLLOW and O_DIRECTORY fails with this error, as does a
        // file that now stands where a folder was.
        case ENOTDIR: return kChanged;
        default: return SystemText(negativeErrno);
    }
}

// One folder at a time, for kernels without openat2: each step refuses links and is checked
// against the root's device.
int StepBeneath(TDirCalls& calls, int rootFd, uint64_t rootDevice, std::string_view folders, std::string& why) {
    int current = rootFd;
    while (!folders.empty()) {
        const size_t slash = folders.find('/');
        const std::string name(folders.substr(0, slash));
        folders = slash == std::string_view::npos ? std::string_view() : folders.substr(slash + 1);
        // Doubled slashes, as in "a//b", leave an empty name between them.
        if (name.empty()) continue;
        const int next = calls.OpenAt(current, name.c_str(), kFolderStep);
        // `rootFd` belongs to the caller; the other folders are closed as soon as the next open
        // was tried, even if it failed. The error is held in `next`, so closing first does not
        // lose it.
        if (current != rootFd) calls.Close(current);
        if (next < 0) {
            why = ResolveFailure(next);
            return -1;
        }
        struct statx own {};
        const int rc = calls.Statx(next, "", AT_EMPTY_PATH, STATX_TYPE, &own);
        if (rc != 0 || OnAnotherMount(own, rootDevice)) {
            why = rc != 0 ? SystemText(rc) : kChanged;
            calls.Close(next);
            return -1;
        }
        current = next;
    }
    return current == rootFd ? calls.OpenAt(rootFd, ".", kFolderStep) : current;
}

// The folder `folders` ("a/b") below the open root, reached without links or mounts.
int OpenBeneath(TDirCalls& calls, int rootFd, uint64_t rootDevice, const std::string& folders, std::string& why) {
    // The item lies directly in the root. Opening "." gives a descriptor of its own, which is
    // needed because OpenParentBelowRoot closes `rootFd` in any case.
    if (folders.empty()) return calls.OpenAt(rootFd, ".", kFolderStep);
    const int fd = calls.OpenAt2(rootFd, folders.c_str(), kFolderStep, kStayBeneath);
    if (fd >= 0) return fd;
    // Not there (or filtered) on this kernel, or longer than one path may be: step by name.
    if (fd == -ENOSYS || fd == -EPERM || fd == -ENAMETOOLONG || fd == -E2BIG)
        return StepBeneath(calls, rootFd, rootDevice, folders, why);
    why = ResolveFailure(fd);
    return -1;
}

// The parent of an item below the root, and the item's name.
int OpenParentBelowRoot(TDirCalls& calls, const TScannedItem& item, const std::string& relative,
                        std::string& name, std::string& why) {
    // There is no O_NOFOLLOW here: the root may itself be a link, and links are refused only below
    // it.
    const int rootFd = calls.OpenAt(AT_FDCWD, item.Root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        why = ResolveFailure(rootFd);
        return -1;
    }
    struct statx root {};
    const int rc = calls.Statx(rootFd, "", AT_EMPTY_PATH, STATX_TYPE, &root);
    int fd = -1;
    if (rc != 0) {
        why = SystemText(rc);
    } else {
        // "a/b/c" splits into the folders "a/b" and the name "c"; a lone "c" has no folders.
        const size_t slash = relative.rfind('/');
        name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        fd = OpenBeneath(calls, rootFd, DeviceOf(root), slash == std::string::npos ? "" : relative.substr(0, slash),
                         why);
        // Opening "." hands back a bare -errno without a reason, which is put into words here; the
        // other failures return -1 with `why` already set.
        if (fd < 0 && why.empty()) why = ResolveFailure(fd);
    }
    calls.Close(rootFd);
    return fd;
}

// The scanned root's own parent, by the path the user named.
int OpenParentOfRoot(TDirCalls& calls, const TScannedItem& item, std::string& name, std::string& why) {
    std::string folder;
    if (!SplitLastName(item.Path, folder, name)) {
        // "/" has no parent to open and is itself the root of a mount, hence this reason.
        why = "a mount point";
        return -1;
    }
    const int fd = calls.OpenAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) why = SystemText(fd);
    return fd;
}

bool SameNode(const struct statx& st, uint64_t device, uint64_t inode) {
    // An inode number is unique only within its file system, so it counts only together with the
    // device.
    return DeviceOf(st) == device && st.stx_ino == inode;
}

}  // namespace

uint64_t DeviceOf(const struct statx& st) { return makedev(st.stx_dev_major, st.stx_dev_minor); }

bool OnAnotherMount(const struct statx& st, uint64_t folderDevice) {
    // A bind mount within one file system keeps the device number, so only the mount-root
    // attribute tells it apart.
    return IsMountRoot(st) || DeviceOf(st) != folderDevice;
}

// Never yields AnyFile, which only a scanned item carries; SameAsScanned lets that match every
// kind but Folder.
TItemKind KindOfMode(uint32_t mode) {
    if (S_ISDIR(mode)) return TItemKind::Folder;
    if (S_ISLNK(mode)) return TItemKind::Link;
    if (S_ISREG(mode)) return TItemKind::File;
    return TItemKind::Other;
}

bool OpenScannedItem(TDirCalls& calls, const TScannedItem& item, TOpenedParent& parent, std::string& why) {
    std::string relative;
    if (!BelowRoot(item.Root, item.Path, relative)) {
        why = "not inside the scanned folder";
        return false;
    }
    const int fd = relative.empty() ? OpenParentOfRoot(calls, item, parent.Name, why)
                                    : OpenParentBelowRoot(calls, item, relative, parent.Name, why);
    if (fd < 0) return false;
    struct statx own {};
    struct statx st {};
    int rc = calls.Statx(fd, "", AT_EMPTY_PATH, kStatMask, &own);
    // Looked up through the open parent and without following a link, so a link is compared as
    // itself and a renamed parent path makes no difference.
    if (rc == 0) rc = calls.Statx(fd, parent.Name.c_str(), AT_SYMLINK_NOFOLLOW, kStatMask, &st);
    if (rc != 0) {
        why = rc == -ENOENT ? "no longer there" : SystemText(rc);
        calls.Close(fd);
        return false;
    }
    // Kept for callers, because the name can be given to another node after this check;
    // OpenScannedFolder compares its own descriptor with these.
    parent.ParentDevice = DeviceOf(own);
    parent.ParentInode = own.stx_ino;
    parent.ItemDevice = DeviceOf(st);
    parent.ItemInode = st.stx_ino;
    if (!SameAsScanned(item, st, parent.ParentDevice, why)) {
        calls.Close(fd);
        return false;
    }
    // Set last, so `Fd` changes only on success; after a failed comparison the identities above
    // are filled in although the folder is closed.
    parent.Fd = fd;
    return true;
}

bool PathStillNamesScannedItem(TDirCalls& calls, const TScannedItem& item, std::string& why) {
    TOpenedParent parent;
    if (!OpenScannedItem(calls, item, parent, why)) return false;
    calls.Close(parent.Fd);
    std::string folder;
    std::string name;
    struct statx byPath {};
    struct statx folderByPath {};
    // The folder is looked up with links followed, as they are on the way to any path, but the
    // item itself is not. STATX_INO is enough because statx fills in the device numbers whatever
    // the mask.
    if (!SplitLastName(item.Path, folder, name) ||
        calls.Statx(AT_FDCWD, item.Path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &byPath) != 0 ||
        calls.Statx(AT_FDCWD, folder.c_str(), 0, STATX_INO, &folderByPath) != 0 ||
        !SameNode(byPath, parent.ItemDevice, parent.ItemInode) ||
        !SameNode(folderByPath, parent.ParentDevice, parent.ParentInode)) {
        why = kChanged;
        return false;
    }
    return true;
}

}  // namespace dorvale
