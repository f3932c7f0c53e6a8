/*
 * Checks how mounts become drive entries with captions, kinds, labels and free space, first on
 * invented data and then on the real system. The invented part feeds a mount table and TFakeProbe
 * into ListDrives, and JSON text or small shell scripts into the lsblk reader. The rest reads the
 * actual mounts and builds file-system images, some attached to loop devices, for the system
 * probe, libblkid and lsblk to look at. Where root rights or a tool are lacking, those tests skip
 * themselves. They take their readings first, then unmount or detach, and check last, except for
 * the ntfs-3g test, whose helper class cleans up in its destructor.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "drives.h"
#include "drives_lsblk.h"
#include "command_output.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

// Block devices as sysfs and udev would describe them, keyed by the mounted source.
class TFakeProbe final : public TDriveProbe {
public:
    // A source without an entry here yields a default TBlockInfo, which is how tmpfs and the NFS
    // share in the table below are answered.
    std::map<std::string, TBlockInfo> Devices;
    TBlockInfo ProbeBlockDevice(const TMountEntry& mount) const override {
        const auto found = Devices.find(mount.Source);
        return found == Devices.end() ? TBlockInfo{} : found->second;
    }
};

// Describes a block device; what a case leaves out stays empty, so that the caption has to fall
// back to the device's path.
TBlockInfo Block(const char* disk, const char* fsType = "", const char* label = "", bool removable = false) {
    TBlockInfo b;
    b.IsBlock = true;
    b.DiskName = disk;
    b.FsType = fsType;
    b.Label = label;
    b.Removable = removable;
    return b;
}

// Lines in the form of /proc/self/mountinfo: ids, device number, root within the file system,
// mount point and options, then after the dash the type, source and superblock options. A space in
// a path is written as \040. Mount 140 shows the folder /Users/ann of a volume that is also
// mounted whole at /mnt/win, and mounts 180 and 181 share one mount point.
const char* const kMountInfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=8000k\n"
    "26 24 0:24 / /dev/shm rw,nosuid,nodev shared:4 - tmpfs tmpfs rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "42 23 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
    "120 28 8:17 / /mnt/win rw,relatime shared:60 - ntfs3 /dev/sdb1 rw,uid=1000,iocharset=utf8\n"
    "130 28 0:52 / /media/ann/My\\040Backup rw,nosuid,nodev shared:70 - fuseblk /dev/sdc1 "
    "rw,user_id=0,group_id=0,allow_other,blksize=4096\n"
    "131 28 0:53 / /media/ann/Camera rw,nosuid,nodev shared:71 - fuseblk /dev/sde1 rw,user_id=0,group_id=0\n"
    "140 28 8:17 /Users/ann /home/ann/winhome rw,relatime shared:60 - ntfs3 /dev/sdb1 rw,uid=1000\n"
    "150 28 0:60 / /mnt/nas rw,relatime shared:80 - nfs4 nas.local:/export rw,vers=4.2\n"
    "160 28 8:49 / /media/ann/USB rw,nosuid,nodev shared:90 - vfat /dev/sdd1 rw,uid=1000\n"
    "161 28 8:65 / /media/ann/Stick rw,nosuid,nodev shared:91 - ntfs3 /dev/sdf1 rw,uid=1000\n"
    "170 28 11:0 / /media/cdrom ro,nosuid shared:95 - iso9660 /dev/sr0 ro\n"
    "180 28 0:70 / /mnt/scratch rw shared:96 - tmpfs scratch rw\n"
    "181 28 8:33 / /mnt/scratch rw shared:97 - ext4 /dev/sdc3 rw\n";

TEST(Drives, MountsBecomeDriveEntriesWithKindsCaptionsAndNtfsMarking) {
    TFakeProbe probe;
    probe.Devices = {
        {"/dev/sda2", Block("sda", "ext4")},
        {"/dev/sdb1", Block("sdb", "ntfs", "Windows")},
        {"/dev/sdc1", Block("sdc", "ntfs", "Backup")},
        {"/dev/sde1", Block("sde", "exfat", "", true)},
        {"/dev/sdd1", Block("sdd", "vfat", "CAMERA", true)},
        {"/dev/sdf1", Block("sdf", "ntfs", "Stick", true)},
        {"/dev/sr0", Block("sr0", "iso9660", "DEBIAN_12")},
        {"/dev/sdc3", Block("sdc", "ext4")},
    };
    // `Mft` is expected where the whole of a fixed NTFS volume is mounted. The folder mount at
    // winhome and the removable Stick are NTFS too, yet are expected without it.
    struct TExpected {
        const char* Caption;
        TDriveKind Kind;
        const char* FileSystem;
        bool Mft;
    };
    // Of the 16 mounts 11 remain, in table order. The proc, sysfs, devtmpfs and cgroup2 mounts go,
    // and so does the tmpfs on /mnt/scratch, which the later ext4 mount covers. The probe's type
    // turns ntfs3 into "NTFS", and fuseblk as well when the device holds ntfs, while Camera with
    // exfat keeps "fuseblk". Where there is no label, the caption shows the source.
    const std::vector<TExpected> expected = {
        {"[/dev/shm] tmpfs", TDriveKind::RamDisk, "tmpfs", false},
        {"[/] /dev/sda2", TDriveKind::Fixed, "ext4", false},
        {"[/mnt/win] Windows", TDriveKind::Fixed, "NTFS", true},
        {"[/media/ann/My Backup] Backup", TDriveKind::Fixed, "NTFS", true},
        {"[/media/ann/Camera] /dev/sde1", TDriveKind::Removable, "fuseblk", false},
        {"[/home/ann/winhome] Windows", TDriveKind::Fixed, "NTFS", false},
        {"[/mnt/nas] nas.local:/export", TDriveKind::Remote, "nfs4", false},
        {"[/media/ann/USB] CAMERA", TDriveKind::Removable, "vfat", false},
        {"[/media/ann/Stick] Stick", TDriveKind::Removable, "NTFS", false},
        {"[/media/cdrom] DEBIAN_12", TDriveKind::CdRom, "iso9660", false},
        {"[/mnt/scratch] /dev/sdc3", TDriveKind::Fixed, "ext4", false},
    };
    const auto drives = ListDrives(ParseMountInfo(kMountInfo), probe);
    // The loop indexes `expected` by the position in `drives`, so unequal sizes must end the test
    // here.
    ASSERT_EQ(drives.size(), expected.size());
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].Caption(), expected[i].Caption);
        EXPECT_EQ(drives[i].Kind, expected[i].Kind) << expected[i].Caption;
        EXPECT_EQ(drives[i].FileSystemName, expected[i].FileSystem) << expected[i].Caption;
        EXPECT_EQ(drives[i].MftReadable(), expected[i].Mft) << expected[i].Caption;
    }
    // Entry 5 is /home/ann/winhome, whose root within the volume is /Users/ann rather than /.
    EXPECT_TRUE(drives[5].IsBindMount);
}

TEST(Drives, RealMountsListTheRootFolder) {
    const auto probe = SystemDriveProbe();
    const auto drives = ListDrives(ReadMountInfo(), *probe);
    ASSERT_FALSE(drives.empty());
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(), [](const TDrive& d) { return d.MountPoint == "/"; }));
    const TDriveSpace space = QueryDriveSpace("/");
    EXPECT_GT(space.Total, 0);
    EXPECT_LE(space.Free, space.Total);
    // A path that cannot be queried gives -1, which keeps it apart from a file system of size 0.
    EXPECT_EQ(QueryDriveSpace("/no/such/mount").Total, -1);
}

// df's view: used is every block not free; what only root may write is not free to the user.
TEST(Drives, TheBlocksKeptForRootAreNeitherUsedNorFree) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount an image";
    TTempDir dir;
    const std::string image = dir.File("reserved.img");
    WriteText(image, std::string(8 << 20, '\0'));
    // `-m 20` keeps a fifth of the blocks for root, far more than the metadata takes, so the two
    // cannot be confused in the checks below.
    if (std::system(("mke2fs -q -F -m 20 " + image + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "mke2fs is missing";
    const std::string mountPoint = dir.File("mnt");
    std::filesystem::create_directory(mountPoint);
    // The word is echoed after a successful mount, so one comparison covers a refused mount and a
    // missing loop device alike.
    if (CommandOutput("mount -o loop " + image + " " + mountPoint + " 2>/dev/null && echo mounted") != "mounted")
        GTEST_SKIP() << "no loop device available to mount the image";
    const TDriveSpace space = QueryDriveSpace(mountPoint);
    // Unmounting comes before the assertions, since a failed ASSERT leaves the test at once and
    // would leave the image mounted.
    CommandOutput("umount " + mountPoint);
    ASSERT_GT(space.Total, 0);
    // An empty file system: only its metadata is used; a fifth of it is kept for root.
    EXPECT_LT(space.Used, space.Total / 10);
    // What is neither used nor free is root's share. It should come to about 20% of the total, and
    // the bound of 12.5% leaves room for rounding and metadata.
    EXPECT_GT(space.Total - space.Used - space.Free, space.Total / 8);
    EXPECT_GT(space.Free, space.Total / 2);
}

// An ext2 image labelled by mke2fs; empty when mke2fs is missing.
std::string LabelledImage(const TTempDir& dir, const std::string& label) {
    // The label goes to the shell between single quotes, so it may contain spaces but no single
    // quote. The image lies in `dir` and is usable as long as that folder exists.
    const std::string image = dir.File("labelled.img");
    WriteText(image, std::string(1 << 20, '\0'));
    const bool made = std::system(("mke2fs -q -F -L '" + label + "' " + image + " >/dev/null 2>&1").c_str()) == 0;
    return made ? image : std::string();
}

TEST(DriveLabels, LibblkidReadsTheLabelOfAFileSystem) {
    TTempDir dir;
    const std::string image = LabelledImage(dir, "My Photos");
    if (image.empty()) GTEST_SKIP() << "mke2fs is missing";
    EXPECT_EQ(FileSystemLabel(image), "My Photos");
    // A file without any file system and a missing file both give an empty label, so a caller
    // needs no separate error case.
    WriteText(dir.File("blank.img"), std::string(1 << 16, '\0'));
    EXPECT_EQ(FileSystemLabel(dir.File("blank.img")), "");
    EXPECT_EQ(FileSystemLabel(dir.File("missing.img")), "");
}

// The fault seen in containers: no /dev/disk/by-label, so the caption showed the device.
TEST(DriveLabels, ALoopDeviceWithoutUdevLinksStillShowsItsLabel) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    // With udev's links present the label could come from them, and the way that does without them
    // would go untested.
    if (std::filesystem::exists("/dev/disk/by-label")) GTEST_SKIP() << "udev's label links exist here";
    TTempDir dir;
    const std::string image = LabelledImage(dir, "Backup");
    if (image.empty()) GTEST_SKIP() << "mke2fs is missing";
    // `-f` picks a free loop device and `--show` prints its path; empty output therefore means
    // that nothing was attached.
    const std::string loop = CommandOutput("losetup -f --show " + image + " 2>/dev/null");
    if (loop.empty()) GTEST_SKIP() << "no loop device available";
    struct stat st {};
    ASSERT_EQ(::stat(loop.c_str(), &st), 0);
    // The entry is filled in by hand because the probe needs a source and a type, not a live
    // mount; the image is never mounted.
    TMountEntry mount;
    mount.Source = loop;
    mount.MountPoint = "/mnt/backup";
    mount.FsType = "ext2";
    const TBlockInfo info = SystemDriveProbe()->ProbeBlockDevice(mount);
    // The answer is already held in `info`, so the device can go before any check on it is made.
    CommandOutput("losetup -d " + loop);
    EXPECT_TRUE(info.IsBlock);
    EXPECT_EQ(info.Label, "Backup");
}

TEST(DriveLabels, LsblkJsonGivesTheLabelsByDeviceNumber) {
    using TLabels = std::map<std::string, std::string>;
    struct TCase {
        const char* Name;
        const char* Json;
        TLabels Labels;
    };
    const std::vector<TCase> cases = {
        {"flat list",
         R"({"blockdevices": [{"maj:min": "8:1", "label": "Windows"}, {"maj:min": "8:2", "label": null},
            {"maj:min": "8:3", "label": ""}, {"maj:min": "8:4"}]})",
         {{"8:1", "Windows"}}},
        {"partitions as children",
         R"({"blockdevices":[{"maj:min":"8:16","label":null,"children":[{"maj:min":"8:17","label":"Backup"},
            {"maj:min":"8:18","label":"Data","children":[{"maj:min":"253:1","label":"Inner"}]}]}]})",
         {{"8:17", "Backup"}, {"8:18", "Data"}, {"253:1", "Inner"}}},
        {"escapes and raw UTF-8",
         R"({"blockdevices":[{"maj:min":"7:0","label":"My\u0020Photos \"2024\" \ud83d\udcf7"},
            {"maj:min":"7:1","label":"Données\/Été"}]})",
         {{"7:0", "My Photos \"2024\" \xF0\x9F\x93\xB7"}, {"7:1", "Données/Été"}}},
        {"other members and values are passed over",
         R"({"version": 2.5e1, "ok": true, "blockdevices": [{"size": -12, "rm": false, "maj:min": "8:1",
            "label": "A", "mountpoints": [null, "/mnt/a"]}]})",
         {{"8:1", "A"}}},
        {"cut short", R"({"blockdevices": [{"maj:min": "8:1", "label": "A"})", {}},
        {"trailing text", R"({"blockdevices": []} x)", {}},
        {"lone low surrogate", R"({"blockdevices": [{"maj:min": "8:1", "label": "\udc00"}]})", {}},
        {"control character in a string", "{\"blockdevices\": [{\"maj:min\": \"8:1\", \"label\": \"a\tb\"}]}", {}},
        {"not an object", R"([{"maj:min": "8:1", "label": "A"}])", {}},
        {"empty", "", {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseLsblkLabels(c.Json), c.Labels) << c.Name;
    // Nesting far beyond any device tree is refused rather than followed.
    EXPECT_EQ(ParseLsblkLabels(std::string(100000, '[') + std::string(100000, ']')), TLabels{});
}

// Writes an executable shell script and returns its path; the tests use it to stand in for lsblk.
std::string Program(const TTempDir& dir, const char* name, const std::string& body) {
    const std::string path = dir.File(name);
    WriteText(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// lsblk is started by its path with a fixed argument vector; what does not end well gives nothing.
TEST(DriveLabels, LsblkIsStartedByItsPathAndOnlyASuccessCounts) {
    TTempDir dir;
    const std::string json = R"({"blockdevices": [{"maj:min": "8:1", "label": "Windows"}]})";
    const std::string good = Program(dir, "lsblk", "printf '%s\\n' \"$*\" > '" + dir.File("args") + "'\necho '" + json + "'");
    EXPECT_EQ(LsblkLabels(good), (std::map<std::string, std::string>{{"8:1", "Windows"}}));
    EXPECT_EQ(ReadText(dir.File("args")), "--json --list --output MAJ:MIN,LABEL\n");
    // The first two print perfectly good JSON and then fail, one by its exit code and one by a
    // signal, so the output alone must not count. The bare name "lsblk" has no folder and must not
    // be searched for on PATH.
    for (const std::string& failing : {Program(dir, "fails", "echo '" + json + "'; exit 1"),
                                       Program(dir, "killed", "echo '" + json + "'; kill -9 $$"),
                                       dir.File("missing"), std::string("lsblk"), std::string()})
        EXPECT_TRUE(LsblkLabels(failing).empty()) << failing;
}

TEST(DriveLabels, LsblkNamesTheLabelOfALoopDevice) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    if (!std::filesystem::exists("/usr/bin/lsblk")) GTEST_SKIP() << "lsblk is missing";
    TTempDir dir;
    const std::string image = LabelledImage(dir, "Holiday 2024");
    if (image.empty()) GTEST_SKIP() << "mke2fs is missing";
    const std::string loop = CommandOutput("losetup -f --show " + image + " 2>/dev/null");
    if (loop.empty()) GTEST_SKIP() << "no loop device available";
    struct stat st {};
    ASSERT_EQ(::stat(loop.c_str(), &st), 0);
    // Without an argument LsblkLabels uses its default program, so here the real lsblk answers,
    // not a script.
    const auto labels = LsblkLabels();
    // Without udev's database lsblk may know no label either; its plain output tells.
    const std::string plain = CommandOutput("/usr/bin/lsblk --noheadings --nodeps --output LABEL " + loop);
    // Both readings are taken by now. Detaching before the skip below keeps the loop device from
    // being left behind on that way out.
    CommandOutput("losetup -d " + loop);
    if (plain != "Holiday 2024") GTEST_SKIP() << "lsblk itself knows no label of the loop device here";
    // The map's keys have lsblk's MAJ:MIN form, so the device's own number is put together the
    // same way, for example "7:0".
    const auto found = labels.find(std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
    ASSERT_NE(found, labels.end());
    EXPECT_EQ(found->second, "Holiday 2024");
}

// An ntfs-3g mount of a fresh NTFS image over a loop device, unmounted and detached afterwards;
// MountPoint() is empty where it cannot be made.
class TNtfs3gMount {
public:
    // Each step that fails sets `why` and returns normally instead of throwing. The object is then
    // complete, so its destructor runs and releases whatever was attached by that time.
    TNtfs3gMount(const TTempDir& dir, std::string& why) {
        const std::string image = dir.File("volume.ntfs");
        WriteText(image, "");
        // Growing the empty file with truncate gives mkntfs its 16 MiB without writing them.
        if (::truncate(image.c_str(), 16 << 20) != 0 ||
            std::system(("mkntfs -q -F -f '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
            why = "mkntfs is missing";
            return;
        }
        FLoop = CommandOutput("losetup -f --show '" + image + "' 2>/dev/null");
        if (FLoop.empty()) {
            why = "no loop device available";
            return;
        }
        std::filesystem::create_directory(dir.File("mnt"));
        // A FUSE mount is closed to other users by default, even to root. Without `allow_other`
        // the ordinary user in the test below could not query the mount point.
        const std::string mount = "ntfs-3g -o allow_other '" + FLoop + "' '" + dir.File("mnt") + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0) {
            why = "ntfs-3g could not mount (no FUSE here?)";
            return;
        }
        // The path is stored after the mount has succeeded, so a non-empty value tells both the
        // test and the destructor that there is something mounted.
        FMountPoint = dir.File("mnt");
    }
    ~TNtfs3gMount() {
        // Unmounting has to come first, because the loop device is in use as long as the file
        // system on it is mounted.
        if (!FMountPoint.empty()) std::system(("umount '" + FMountPoint + "'").c_str());
        if (!FLoop.empty()) std::system(("losetup -d '" + FLoop + "'").c_str());
    }
    const std::string& MountPoint() const { return FMountPoint; }

private:
    std::string FLoop;
    std::string FMountPoint;
};

// How the drives list shows `mountPoint` to a user without rights on its device: the file-system
// name and whether its MFT may be read, or "none" when it is not listed.
std::string SeenByAnOrdinaryUser(const std::string& mountPoint) {
    // The look is taken in a forked child and sent back through a pipe. Giving up root cannot be
    // undone, and in the test process itself it would also take away the rights needed to unmount.
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string seen = "none";
        // The order matters: the groups go first, because changing them needs the root rights that
        // setresuid gives up. Setting the real, effective and saved ids together leaves the child
        // no way back to root.
        if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
            ::setresuid(65534, 65534, 65534) == 0) {
            for (const TDrive& d : ListDrives(ReadMountInfo(), *SystemDriveProbe()))
                if (d.MountPoint == mountPoint) seen = d.FileSystemName + (d.MftReadable() ? " mft" : "");
        } else {
            seen = "could not become an ordinary user";
        }
        // The child leaves through _exit, so it neither goes on with the remaining tests nor runs
        // the parent's exit handlers.
        const ssize_t written = ::write(out[1], seen.data(), seen.size());
        ::_exit(written == static_cast<ssize_t>(seen.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string seen;
    char piece[256];
    // Reading ends when no write end is open any more, which is why the parent has closed its own
    // copy before this loop.
    for (ssize_t n; (n = ::read(out[0], piece, sizeof piece)) > 0;) seen.append(piece, static_cast<size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return seen;
}

// Where udev keeps no record (containers, some loop setups), an ordinary user may not read the
// device's boot sector; ntfs-3g's own attribute on the mount point still says NTFS.
TEST(Drives, AnNtfs3gMountIsNtfsForAnOrdinaryUserWithoutUdev) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device and a FUSE mount";
    // The folder is opened to others with mode 0755, since user 65534 has to pass through it to
    // reach the mount point.
    TTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    std::string why;
    // Declared after `dir` and so destroyed before it: the image is unmounted and detached while
    // its folder still exists.
    const TNtfs3gMount mount(dir, why);
    if (mount.MountPoint().empty()) GTEST_SKIP() << why;
    // The suffix " mft" means that MftReadable() held as well, so the type was recognised and the
    // volume counts as a fixed one mounted whole.
    EXPECT_EQ(SeenByAnOrdinaryUser(mount.MountPoint()), "NTFS mft");
}

}  // namespace
}  // namespace dorvale
