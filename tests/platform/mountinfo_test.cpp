#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "mountinfo.h"
#include "mount_table_watch.h"
#include "tmpfs_mount.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// A real folder standing in for a mount point, and a symbolic link to it.
class NtfsMount : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dorvale-mount-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = fs::canonical(pattern);
        fs::create_directory(Dir / "point");
        fs::create_directory_symlink(Dir / "point", Dir / "link");
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::vector<TMountEntry> Mounts(const std::string& root, const std::string& fsType) const {
        const std::string line = "120 28 8:17 " + root + " " + (Dir / "point").string() +
                                 " rw,relatime shared:60 - " + fsType + " /dev/sdb1 rw\n";
        return ParseMountInfo(line);
    }

    fs::path Dir;
};

TEST_F(NtfsMount, OnlyWholeNtfsMountsAtTheResolvedFolderAreFound) {
    struct TCase {
        const char* Root;
        const char* FsType;
        const char* Asked;  // relative to the test folder
        bool Found;
    };
    const TCase cases[] = {
        {"/", "ntfs3", "point", true},
        {"/", "fuseblk", "link", true},         // links resolved, as mountinfo names the point
        {"/", "ntfs", "link/../point/.", true},
        {"/Users", "ntfs3", "point", false},    // a bind mount of part of a volume
        {"/", "ext4", "point", false},
        {"/", "ntfs3", "missing", false},
        {"/", "ntfs3", "", false},              // the parent folder is no mount point
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.FsType) + " " + c.Root + " asked " + c.Asked);
        const auto found = FindNtfsMount(Mounts(c.Root, c.FsType), (Dir / c.Asked).string());
        ASSERT_EQ(found.has_value(), c.Found);
        if (found) {
            EXPECT_EQ(found->MountPoint, (Dir / "point").string());
            EXPECT_EQ(found->Source, "/dev/sdb1");
        }
    }
}

// Other processes may mount at the same time, so only the arrival of a change is asserted.
TEST(MountTableWatch, AMountAndItsRemovalAreReported) {
    TMountTableWatch watch;
    ASSERT_GE(watch.Fd(), 0);
    auto mount = std::make_unique<TTmpfsMount>("size=1m");
    if (mount->Path().empty()) GTEST_SKIP() << "needs root to mount a tmpfs";
    EXPECT_TRUE(watch.WaitForChange(5000)) << "the mount";
    while (watch.WaitForChange(0)) {
    }
    mount.reset();
    EXPECT_TRUE(watch.WaitForChange(5000)) << "the removal";
}

}  // namespace
}  // namespace dorvale
