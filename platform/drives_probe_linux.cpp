// The system's view of block devices: sysfs for the disk and its removable flag, the udev
// database and /dev/disk/by-label for labels and types (where udev's links are missing, lsblk,
// asked once per listing, then libblkid); for an ntfs-3g mount udev's type, else its NTFS
// attribute, else the boot sector.
#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "drives.h"
#include "drives_lsblk.h"

namespace dorvale {

namespace {

// Major 8, minor 1 gives "8:1". That form names the entries of /sys/dev/block, follows the "b" in
// udev's database file names and keys lsblk's map, so one string serves all these lookups.
std::string DevName(dev_t dev) {
    return std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

// udev writes "\x20" for a blank and so on.
std::string DecodeHexEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A full escape needs three characters after the backslash: "My\x20Disk" becomes "My
        // Disk", while a cut-off "\x2" at the end is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            char* end = nullptr;
            const std::string hex = text.substr(i + 2, 2);
            const long value = std::strtol(hex.c_str(), &end, 16);
            // Both digits must have been consumed; for "\x2g" strtol stops after one, and the
            // backslash is kept as plain text.
            if (end == hex.c_str() + 2) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<dev_t> BlockDeviceOf(const TMountEntry& m) {
    struct stat st {};
    // The source node is asked before the mount's own number, because a Btrfs mount, for one,
    // carries an anonymous number with major 0 although it lies on a real device.
    if (m.Source.rfind("/dev/", 0) == 0 && ::stat(m.Source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return st.st_rdev;
    // Major 0 marks mounts without a device of their own, such as tmpfs or proc.
    if (m.Major == 0) return std::nullopt;
    const dev_t dev = makedev(m.Major, m.Minor);
    if (::access(("/sys/dev/block/" + DevName(dev)).c_str(), F_OK) != 0) return std::nullopt;
    return dev;
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

void ReadSysfs(dev_t dev, TBlockInfo& info) {
    char real[PATH_MAX];
    if (!::realpath(("/sys/dev/block/" + DevName(dev)).c_str(), real)) return;
    std::string disk = real;
    // A partition's folder lies inside its disk's, and the removable flag belongs to the disk:
    // ".../sda/sda1" is cut to ".../sda", which gives the name "sda".
    if (::access((disk + "/partition").c_str(), F_OK) == 0) disk = disk.substr(0, disk.rfind('/'));
    info.DiskName = disk.substr(disk.rfind('/') + 1);
    // A missing file reads as an empty line and so counts as not removable.
    info.Removable = ReadFirstLine(disk + "/removable") == "1";
}

void ReadUdev(dev_t dev, TBlockInfo& info) {
    std::ifstream in("/run/udev/data/b" + DevName(dev));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("E:ID_FS_TYPE=", 0) == 0) info.FsType = line.substr(13);
        // The encoded label is taken because udev's plain ID_FS_LABEL has blanks replaced by
        // underscores.
        if (line.rfind("E:ID_FS_LABEL_ENC=", 0) == 0) info.Label = DecodeHexEscapes(line.substr(18));
    }
}

// Nothing when the link folder is absent (no udev, as in containers).
std::optional<std::string> LabelFromByLabel(dev_t dev) {
    const std::string folder = "/dev/disk/by-label";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::string label;
    // With the folder present but no link to this device the result is an empty string, not
    // nullopt; ProbeBlockDevice takes that as the answer and does not go on to lsblk.
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        // stat follows the link to the device node, so the numbers can be compared; the link's own
        // name is the label.
        if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == dev) {
            label = DecodeHexEscapes(e->d_name);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

// ntfs-3g answers for the attribute on every file, its root included; asking reads nothing
// from the device, which an ordinary user may not open.
bool HasNtfsAttributes(const std::string& mountPoint) {
    uint32_t attributes = 0;
    // A failed call gives -1, which, like a value of another length, counts as no NTFS.
    return ::lgetxattr(mountPoint.c_str(), "system.ntfs_attrib", &attributes, sizeof attributes) ==
           static_cast<ssize_t>(sizeof attributes);
}

bool HasNtfsBootSector(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char boot[11] = {};
    // The NTFS signature fills bytes 3 to 10, after a three-byte jump, hence the 11 bytes; a
    // shorter read is no match.
    const bool ntfs = ::pread(fd, boot, sizeof boot, 0) == sizeof boot && std::memcmp(boot + 3, "NTFS    ", 8) == 0;
    ::close(fd);
    return ntfs;
}

class TSystemDriveProbe final : public TDriveProbe {
public:
    // Sources are asked in order of cost, and later ones only fill what is still empty: udev's
    // database first, then the label links, then lsblk or libblkid.
    TBlockInfo ProbeBlockDevice(const TMountEntry& m) const override {
        TBlockInfo info;
        const auto dev = BlockDeviceOf(m);
        if (!dev) return info;
        info.IsBlock = true;
        ReadSysfs(*dev, info);
        ReadUdev(*dev, info);
        if (info.Label.empty()) {
            const auto linked = LabelFromByLabel(*dev);
            info.Label = linked ? *linked : LabelWithoutLinks(*dev, m.Source);
        }
        // For a fuseblk mount the kernel names only the FUSE driver, not the file system behind
        // it, so NTFS has to be recognised by its traits.
        if (info.FsType.empty() && m.FsType.rfind("fuseblk", 0) == 0 &&
            (HasNtfsAttributes(m.MountPoint) || HasNtfsBootSector(m.Source)))
            info.FsType = "ntfs";
        return info;
    }

private:
    std::string LabelWithoutLinks(dev_t dev, const std::string& source) const {
        // The optional tells "not asked yet" from "asked, nothing found", so a failing lsblk is
        // not started again for every mount.
        if (!FLsblkLabels) FLsblkLabels = LsblkLabels();
        const auto found = FLsblkLabels->find(DevName(dev));
        return found != FLsblkLabels->end() ? found->second : FileSystemLabel(source);
    }

    // Mutable because the const probe fills it on first need. No lock guards it, so calls on one
    // probe must not overlap.
    mutable std::optional<std::map<std::string, std::string>> FLsblkLabels;
};

}  // namespace

std::string FileSystemLabel(const std::string& path) {
    blkid_probe probe = blkid_new_probe_from_filename(path.c_str());
    if (!probe) return {};
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
    std::string label;
    const char* value = nullptr;
    size_t size = 0;
    // Only 0 means one clear result; nothing found, an ambiguous device and an error all leave the
    // label empty. The value belongs to the probe, so it is copied before the probe is freed.
    if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "LABEL", &value, &size) == 0 && value)
        label = value;
    blkid_free_probe(probe);
    return label;
}

// Each call makes a new probe with an empty lsblk cache, so a new listing sees current labels.
std::unique_ptr<TDriveProbe> SystemDriveProbe() { return std::make_unique<TSystemDriveProbe>(); }

}  // namespace dorvale
