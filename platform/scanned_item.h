// What the scan knew of an item, and the check that the path still names that item before a
// file operation touches it. Paths are exact bytes. Any thread.
#pragma once
#include <cstdint>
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
};

// The item's parent folder, opened, and the item's last name in it.
struct TOpenedParent {
    int Fd = -1;
    std::string Name;
    uint64_t ParentDevice = 0;
};

// Opens the parent and checks the item: still there, the same kind (and inode and device where
// known), and not a mount point. On success the caller closes `parent.Fd`; otherwise the reason.
bool OpenScannedItem(TDirCalls& calls, const TScannedItem& item, TOpenedParent& parent, std::string& why);

// OpenScannedItem without keeping the parent open.
bool StillAsScanned(TDirCalls& calls, const TScannedItem& item, std::string& why);

TItemKind KindOfMode(uint32_t mode);

// The device a statx result lies on.
uint64_t DeviceOf(const struct statx& st);
// Whether a statx result inside a folder on `folderDevice` belongs to another mount: the root
// of one (another file system or a bind mount), or on another device.
bool OnAnotherMount(const struct statx& st, uint64_t folderDevice);

}  // namespace dorvale
