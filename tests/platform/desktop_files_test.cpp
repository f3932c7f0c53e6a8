// The trash and the applications per MIME type through GIO, in a temporary XDG_DATA_HOME and
// XDG_DATA_DIRS. GIO reads both once per process, and ctest runs every test in its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app_choices.h"
#include "published_record.h"
#include "temp_dir.h"
#include "trash.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
    // lstat looks at the link itself, so a link counts as present whatever became of its target,
    // and a trashed link counts as gone although its target remains.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(DesktopTrash, MovesExactBytesAndLinksAsLinks) {
    TTempDir dir;
    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    fs::create_directories(dir.File("data"));
    fs::create_directories(dir.File("outside"));
    WriteText(dir.File("outside/keep"), "k");
    fs::create_directory_symlink(dir.File("outside"), dir.File("link"));
    // Neither name is valid UTF-8. The neighbour's name is the first byte of the other one, so a
    // name cut short on its way to GIO would hit the wrong file and show up below.
    WriteText(dir.File("\xff\xfe.bin"), "x");
    WriteText(dir.File("\xff"), "neighbour");
    std::string failure;
    ASSERT_TRUE(MoveToTrash(dir.File("\xff\xfe.bin"), failure)) << failure;
    ASSERT_TRUE(MoveToTrash(dir.File("link"), failure)) << failure;
    EXPECT_FALSE(Exists(dir.File("\xff\xfe.bin")));
    // GIO's home trash lies in Trash/files below XDG_DATA_HOME, which the test points into its own
    // folder.
    EXPECT_TRUE(Exists(dir.File("data/Trash/files/\xff\xfe.bin")));
    EXPECT_TRUE(Exists(dir.File("\xff")));
    EXPECT_FALSE(Exists(dir.File("link")));
    EXPECT_TRUE(fs::is_symlink(dir.File("data/Trash/files/link")));
    // Trashing a link to a folder must leave the folder's contents alone.
    EXPECT_TRUE(Exists(dir.File("outside/keep")));
}

TEST(DesktopTrash, AMissingItemFailsWithAReason) {
    TTempDir dir;
    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    std::string failure;
    EXPECT_FALSE(MoveToTrash(dir.File("gone"), failure));
    EXPECT_FALSE(failure.empty());
}

TEST(DesktopApps, ListsTheApplicationsOfATypeAndStartsOneOnExactBytes) {
    TTempDir dir;
    // GIO looks for desktop entries in the `applications` folder below each data directory.
    fs::create_directories(dir.File("apps/applications"));
    const std::string record = dir.File("args");
    // The script publishes its first argument in `record`, which lets the test compare the path
    // the application really received.
    WriteText(dir.File("viewer.sh"), "#!/bin/sh\n" + PublishRecordCommand("\"$1\"", record) + "\n");
    fs::permissions(dir.File("viewer.sh"), fs::perms::owner_all);
    WriteText(dir.File("apps/applications/dorvale-test-viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Dorvale Test Viewer\nExec=" + dir.File("viewer.sh") +
                  " %f\nMimeType=text/x-dorvale-test;\n");
    // The index update-desktop-database writes; GIO finds applications by type through it.
    WriteText(dir.File("apps/applications/mimeinfo.cache"),
              "[MIME Cache]\ntext/x-dorvale-test=dorvale-test-viewer.desktop;\n");
    ::setenv("XDG_DATA_DIRS", dir.File("apps").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.File("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    // The three variables have to be set before this first GIO call, because later changes would
    // go unnoticed.
    const std::vector<TAppChoice> apps = AppsForType("text/x-dorvale-test");
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].Name, "Dorvale Test Viewer");
    EXPECT_EQ(apps[0].Id, "dorvale-test-viewer.desktop");
    EXPECT_TRUE(AppsForType("text/x-dorvale-none").empty());

    // The 0xFF byte and the space check that the path reaches the program neither converted nor
    // split.
    const std::string file = dir.File("\xff name.txt");
    WriteText(file, "x");
    std::string failure;
    ASSERT_TRUE(LaunchApp(apps[0].Id, {file}, failure)) << failure;
    // The launched program runs on its own, so its record is awaited rather than read at once.
    EXPECT_EQ(AwaitPublished(record), file);
    // The command is a list of separate arguments, so the path needs no quoting, and the id is
    // resolved to the full path of its entry.
    EXPECT_EQ(
        LaunchCommand(apps[0].Id, {file}),
        std::vector<std::string>({"gio", "launch", dir.File("apps/applications/dorvale-test-viewer.desktop"), file}));
    EXPECT_TRUE(LaunchCommand("dorvale-none.desktop", {file}).empty());
}

}  // namespace
}  // namespace dorvale
