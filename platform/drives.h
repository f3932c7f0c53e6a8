// Drives: the mounted file systems of /proc/self/mountinfo as the drives list shows them.
// Call order: ReadMountInfo -> ListDrives (with SystemDriveProbe, or a fake in tests);
// QueryDriveSpace at any time. Pure apart from the probe; any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mountinfo.h"

namespace dorvale {

// Numbered like the Windows drive types.
enum class TDriveKind { Unknown = 0, NoRoot = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

struct TDrive {
    std::string MountPoint;      // the drive's root
    std::string Device;          // the mounted source ("/dev/sda1", "server:/export", "tmpfs")
    std::string FileSystemName;  // "NTFS" for every NTFS driver, else the mount's type
    std::string Label;           // the file-system label, empty when it has none
    TDriveKind Kind = TDriveKind::Unknown;
    bool IsBindMount = false;    // only part of a file system is mounted here

    // A whole NTFS volume on a fixed disk: its MFT can be read.
    bool MftReadable() const {
        return Kind == TDriveKind::Fixed && FileSystemName == "NTFS" && !IsBindMount;
    }
    // "[" + mount point + "] " + the label, else the device name.
    std::string Caption() const;
};

// What the system knows about the block device behind a mount.
struct TBlockInfo {
    bool IsBlock = false;
    bool Removable = false;
    std::string DiskName;  // kernel name of the whole disk: "sda", "sr0", "zram0", "loop3"
    std::string FsType;    // the probed file-system type ("ntfs"), empty when unknown
    std::string Label;
};

class TDriveProbe {
public:
    virtual ~TDriveProbe() = default;
    virtual TBlockInfo ProbeBlockDevice(const TMountEntry& mount) const = 0;
};

std::unique_ptr<TDriveProbe> SystemDriveProbe();

// The file-system label libblkid reads from a device or image; empty when there is none or
// the source cannot be read.
std::string FileSystemLabel(const std::string& path);

// Pseudo file systems are left out; of several mounts on one point the visible one stays.
std::vector<TDrive> ListDrives(const std::vector<TMountEntry>& mounts, const TDriveProbe& probe);

// Free: the bytes this user may still write; Used: total less every free block, so the
// blocks kept for root count as neither. All -1 when the query fails.
struct TDriveSpace {
    int64_t Free = -1;
    int64_t Total = -1;
    int64_t Used = -1;
};
TDriveSpace QueryDriveSpace(const std::string& mountPoint);

}  // namespace dorvale
