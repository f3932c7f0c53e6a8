/*
 * Turns the mount table into the list of drives a user would look for, and measures the space on
 * one of them. Each mount that is not a kernel interface is probed for its block device, and the
 * mount's type and the probe's answer together decide its name and kind. Mounts must arrive in
 * mount order, since a later one replaces an earlier one on the same point.
 */
#include "drives.h"

#include <algorithm>
#include <array>

#include "file_system_space.h"

namespace dorvale {

namespace {

constexpr std::array kPseudoTypes = {
    "proc",      "sysfs",      "cgroup",     "cgroup2",     "devpts",         "mqueue",
    "debugfs",   "tracefs",    "securityfs", "pstore",      "bpf",            "autofs",
    "configfs",  "fusectl",    "binfmt_misc", "hugetlbfs",  "nsfs",           "rpc_pipefs",
    "devtmpfs",  "efivarfs",   "selinuxfs",  "fuse.portal", "fuse.gvfsd-fuse",
};

constexpr std::array kRemoteTypes = {
    "nfs",  "nfs4",        "cifs",       "smb3",       "smbfs",      "ncpfs",       "ceph",
    "9p",   "afs",         "glusterfs",  "lustre",     "davfs",      "fuse.sshfs",  "sshfs",
    "fuse.glusterfs",      "fuse.rclone", "fuse.s3fs", "fuse.davfs2",
};

template <size_t N>
bool IsOneOf(const std::string& value, const std::array<const char*, N>& list) {
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return value == item; });
}

// The added slash keeps "/process" from counting as part of "/proc", while "/proc/bus" does.
bool LiesUnder(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// Kernel interfaces, not places to look for files.
bool IsPseudo(const TMountEntry& m) {
    return IsOneOf(m.FsType, kPseudoTypes) || LiesUnder(m.MountPoint, "/proc") ||
           LiesUnder(m.MountPoint, "/sys");
}

bool IsFuseBlock(const std::string& type) { return type == "fuseblk" || type.rfind("fuseblk.", 0) == 0; }

std::string FileSystemNameOf(const TMountEntry& m, const TBlockInfo& block) {
    if (m.FsType == "ntfs" || m.FsType == "ntfs3") return "NTFS";
    // A fuseblk mount does not name the file system behind it, so the type probed from the device
    // decides.
    if (IsFuseBlock(m.FsType)) return block.FsType == "ntfs" ? "NTFS" : m.FsType;
    return m.FsType;
}

// The order of the tests matters: a disc in "sr0" is CdRom even though its device may be
// removable, and "zram0" is RamDisk even though it is a block device.
TDriveKind KindOf(const TMountEntry& m, const TBlockInfo& block) {
    const std::string& t = m.FsType;
    if (IsOneOf(t, kRemoteTypes)) return TDriveKind::Remote;
    if (t == "iso9660" || t == "udf" || block.DiskName.rfind("sr", 0) == 0) return TDriveKind::CdRom;
    if (t == "tmpfs" || t == "ramfs" || block.DiskName.rfind("zram", 0) == 0) return TDriveKind::RamDisk;
    if (!block.IsBlock) return TDriveKind::Unknown;
    return block.Removable ? TDriveKind::Removable : TDriveKind::Fixed;
}

}  // namespace

std::string TDrive::Caption() const {
    return "[" + MountPoint + "] " + (Label.empty() ? Device : Label);
}

std::vector<TDrive> ListDrives(const std::vector<TMountEntry>& mounts, const TDriveProbe& probe) {
    std::vector<TDrive> drives;
    for (const auto& m : mounts) {
        if (IsPseudo(m)) continue;
        const TBlockInfo block = probe.ProbeBlockDevice(m);
        TDrive d;
        d.MountPoint = m.MountPoint;
        d.Device = m.Source;
        d.FileSystemName = FileSystemNameOf(m, block);
        d.Label = block.Label;
        d.Kind = KindOf(m, block);
        // A mount whose root is not "/" shows only a subtree of its file system, which also covers
        // a mounted btrfs subvolume. MftReadable is false for such a drive.
        d.IsBindMount = m.Root != "/";
        // A later mount on the same point hides the earlier one.
        std::erase_if(drives, [&](const TDrive& e) { return e.MountPoint == d.MountPoint; });
        drives.push_back(std::move(d));
    }
    return drives;
}

TDriveSpace QueryDriveSpace(const std::string& mountPoint) {
    const std::optional<TFileSystemSpace> space = QueryFileSystemSpace(mountPoint);
    if (!space) return {};
    // With Total 100, Free 30 and Available 25, this gives 25 free and 70 used, and the 5 reserved
    // blocks appear in neither. The min keeps Used at zero if Free ever exceeds Total.
    return {static_cast<int64_t>(space->Available), static_cast<int64_t>(space->Total),
            static_cast<int64_t>(space->Total - std::min(space->Free, space->Total))};
}

}  // namespace dorvale
