// What the scan knew of an item, and the check that the path still names that item before a
// file operation touches it. Paths are exact bytes. Any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "dir_calls.h"

namespace dorvale {

// AnyFile: anything but a folder, for scans that cannot tell links from files.
enum class TItemKind { File, Folder, Link, Other, AnyFile };

struct TScannedItem {
    std::string Path;  // absolute, bytes
    TItemKind Kind = TItemKind::File;
    uint64_t Inode = 0;   // 0: the scan did not keep it
    uint64_t Device = 0;  // 0: the scan did not keep it
    // The scanned folder as the user named it (opened as the walk opened it): every name below
    // it is resolved from it without following links or crossing mounts. The root itself, which
    // the user named, has its parent opened by path. A path outside it is refused.
    std::string Root{};
    std::optional<uint64_t> Size{};       // where the scan knew it
    std::optional<int64_t> ModifiedMs{};  // Unix milliseconds, where the scan knew them
};

// The item's parent folder, opened, and the item's last name in it.
struct TOpenedParent {
    int Fd = -1;
    std::string Name;
    uint64_t ParentDevice = 0;
    uint64_t ParentInode = 0;
    uint64_t ItemDevice = 0;
    uint64_t ItemInode = 0;
};

// Opens the parent and checks the item: still there, the same kind (and size, time, inode and
// device where known), and not a mount point. The folders between the root and the item must be
// folders of the root's mount; a link or a mount among them fails as "changed since the scan".
// On success the caller closes `parent.Fd`; otherwise the reason.
bool OpenScannedItem(TDirCalls& calls, const TScannedItem& item, TOpenedParent& parent, std::string& why);

// OpenScannedItem without keeping the parent open, and then that the plain path, resolved as a
// library that takes paths will resolve it, still reaches the same parent folder and the same
// item. For operations that cannot be handed a descriptor; call it immediately before.
bool PathStillNamesScannedItem(TDirCalls& calls, const TScannedItem& item, std::string& why);

TItemKind KindOfMode(uint32_t mode);

// The device a statx result lies on.
uint64_t DeviceOf(const struct statx& st);
// Whether a statx result inside a folder on `folderDevice` belongs to another mount: the root
// of one (another file system or a bind mount), or on another device.
bool OnAnotherMount(const struct statx& st, uint64_t folderDevice);

}  // namespace dorvale
