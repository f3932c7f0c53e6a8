// Permanent removal on real files: what is removed, what is left and why.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/remove_tree.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// lstat gives the inode of a link itself, not of its target. 0 stands for failure, and in a
// scanned item 0 means that no inode is compared: the cases below remove real items with it.
uint64_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// lstat again, so a link counts as existing even when its target is gone, which a check that
// follows links would miss.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

struct TRemoveRun {
    bool Removed = false;
    std::vector<TRemoveFailure> Failures;
};

// Runs on the real system calls unless a test passes its own TRemoveCalls to make one of them
// fail.
TRemoveRun Remove(const TScannedItem& item, TRemoveCalls& calls = SystemRemoveCalls()) {
    TRemoveRun run;
    TRemoveProgress progress;
    run.Removed = RemoveScannedItem(item, run.Failures, progress, calls);
    return run;
}

// Each case builds a small tree in `root`, names the scanned item and what must survive.
struct TRemoveCase {
    const char* Name;
    // May leave the item's Root empty; the test then fills in the temporary folder.
    std::function<TScannedItem(const std::string& root)> Build;
    bool Removed;
    const char* Why;  // of the first failure; empty when none
    // Paths relative to `root`, each with a leading slash because they are appended to it as they
    // stand.
    std::vector<std::string> Survivors;
};

const TRemoveCase kCases[] = {
    {"file",
     [](const std::string& r) {
         WriteText(r + "/a.txt", "a");
         return TScannedItem{r + "/a.txt", TItemKind::File};
     },
     true, "", {}},
    {"folder with nested items",
     [](const std::string& r) {
         fs::create_directories(r + "/d/e/f");
         WriteText(r + "/d/e/f/g", "g");
         WriteText(r + "/d/h", "h");
         return TScannedItem{r + "/d", TItemKind::Folder};
     },
     true, "", {}},
    {"link to an outside folder goes as a link",
     [](const std::string& r) {
         // The file inside the target is the survivor to watch: it would be gone if the removal
         // went through the link.
         fs::create_directories(r + "/outside");
         WriteText(r + "/outside/keep", "k");
         fs::create_directory_symlink(r + "/outside", r + "/link");
         return TScannedItem{r + "/link", TItemKind::Link};
     },
     true, "", {"/outside/keep"}},
    {"link inside a removed folder is not followed",
     [](const std::string& r) {
         fs::create_directories(r + "/outside");
         WriteText(r + "/outside/keep", "k");
         fs::create_directories(r + "/d");
         fs::create_directory_symlink(r + "/outside", r + "/d/link");
         return TScannedItem{r + "/d", TItemKind::Folder};
     },
     true, "", {"/outside/keep"}},
    {"a file that became a folder is skipped",
     [](const std::string& r) {
         fs::create_directories(r + "/x/inner");
         return TScannedItem{r + "/x", TItemKind::File};
     },
     false, "changed since the scan", {"/x/inner"}},
    {"a folder replaced by a link to it is skipped",
     [](const std::string& r) {
         fs::create_directories(r + "/real");
         WriteText(r + "/real/keep", "k");
         // The link leads to a real folder, so a check that followed it would see the expected
         // kind and empty that folder.
         fs::create_directory_symlink(r + "/real", r + "/x");
         return TScannedItem{r + "/x", TItemKind::Folder};
     },
     false, "changed since the scan", {"/real/keep", "/x"}},
    {"another file under the same name is skipped",
     [](const std::string& r) {
         WriteText(r + "/old", "o");
         const uint64_t inode = InodeOf(r + "/old");
         // Written while the old file still exists, so the two inodes must differ. Deleting the
         // old file first could let the new one get the same number, and the replacement would go
         // unnoticed.
         WriteText(r + "/new", "n");
         fs::rename(r + "/new", r + "/old");
         return TScannedItem{r + "/old", TItemKind::File, inode};
     },
     false, "replaced since the scan", {"/old"}},
    {"an MFT scan's non-folder may be a link",
     [](const std::string& r) {
         fs::create_directories(r + "/outside");
         fs::create_directory_symlink(r + "/outside", r + "/junction");
         // AnyFile accepts a link as well as a file, and the link alone goes while its target
         // stays. A folder is still refused, as the next case shows.
         return TScannedItem{r + "/junction", TItemKind::AnyFile};
     },
     true, "", {"/outside"}},
    {"an MFT scan's non-folder that became a folder is skipped",
     [](const std::string& r) {
         fs::create_directories(r + "/x");
         return TScannedItem{r + "/x", TItemKind::AnyFile};
     },
     false, "changed since the scan", {"/x"}},
    {"a vanished item is listed",
     [](const std::string& r) { return TScannedItem{r + "/gone", TItemKind::File}; },
     false, "no longer there", {}},
    {"names that are not UTF-8, by their bytes",
     [](const std::string& r) {
         fs::create_directories(r + "/\xff\xfe");
         WriteText(r + "/\xff\xfe/\x80.txt", "x");
         // The neighbour's name is the first byte of the folder's name, so a name that was cut or
         // converted on the way would hit the wrong item or none.
         WriteText(r + "/\xff", "neighbour");
         return TScannedItem{r + "/\xff\xfe", TItemKind::Folder};
     },
     true, "", {"/\xff"}},
    {"the file system root is never removed",
     [](const std::string&) { return TScannedItem{"/", TItemKind::Folder, 0, 0, "/"}; },
     false, "a mount point", {}},
    {"the scanned folder itself",
     [](const std::string& r) {
         fs::create_directories(r + "/scanned/inner");
         // The item is the scanned folder itself, and the slash at the end of Root must not make
         // the two look different.
         return TScannedItem{r + "/scanned", TItemKind::Folder, 0, 0, r + "/scanned/"};
     },
     true, "", {}},
    {"a path outside the scanned folder is refused",
     [](const std::string& r) {
         fs::create_directories(r + "/scanned");
         // "scannedx" begins with "scanned", so comparing the paths as plain text prefixes would
         // take it for something inside the scanned folder.
         WriteText(r + "/scannedx", "x");
         return TScannedItem{r + "/scannedx", TItemKind::File, 0, 0, r + "/scanned"};
     },
     false, "not inside the scanned folder", {"/scannedx"}},
};

TEST(RemoveScannedItem, Cases) {
    for (const TRemoveCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        TScannedItem item = c.Build(dir.Path());
        if (item.Root.empty()) item.Root = dir.Path();
        const TRemoveRun run = Remove(item);
        EXPECT_EQ(run.Removed, c.Removed);
        if (*c.Why) {
            // Failures[0] is read next, so an empty list has to end the test here.
            ASSERT_FALSE(run.Failures.empty());
            EXPECT_EQ(run.Failures[0].Why, c.Why);
            EXPECT_EQ(run.Failures[0].Path, item.Path);
        } else {
            // The message is built only when the expectation fails, that is when the list has an
            // entry to show.
            EXPECT_TRUE(run.Failures.empty()) << run.Failures[0].Path << ": " << run.Failures[0].Why;
            EXPECT_FALSE(Exists(item.Path));
        }
        for (const std::string& keep : c.Survivors) EXPECT_TRUE(Exists(dir.Path() + keep)) << keep;
    }
}

// One name refuses to go: the rest of its folder goes, the folder stays, the name is listed.
class TRefuseOneName : public TRemoveCalls {
public:
    int UnlinkAt(int dirFd, const char* name, int flags) override {
        // Errors come back as a negative errno value, and the removal must turn this one into the
        // text of EACCES.
        if (std::strcmp(name, "stuck") == 0) return -EACCES;
        return TRemoveCalls::UnlinkAt(dirFd, name, flags);
    }
};

TEST(RemoveScannedItem, AFailedNameIsListedAndTheRestGoes) {
    TTempDir dir;
    fs::create_directories(dir.File("d/sub"));
    WriteText(dir.File("d/stuck"), "s");
    WriteText(dir.File("d/sub/free"), "f");
    TRefuseOneName calls;
    const TRemoveRun run = Remove({dir.File("d"), TItemKind::Folder, 0, 0, dir.Path()}, calls);
    EXPECT_FALSE(run.Removed);
    // Folder d cannot go while "stuck" is in it, but it gets no entry of its own: the list names
    // the cause alone.
    ASSERT_EQ(run.Failures.size(), 1u);
    EXPECT_EQ(run.Failures[0].Path, dir.File("d/stuck"));
    EXPECT_EQ(run.Failures[0].Why, std::strerror(EACCES));
    EXPECT_TRUE(Exists(dir.File("d")));
    EXPECT_TRUE(Exists(dir.File("d/stuck")));
    EXPECT_FALSE(Exists(dir.File("d/sub")));
}

// A bind mount below the removed folder: nothing inside it is touched.
TEST(RemoveScannedItem, ABindMountBelowIsNotEntered) {
    TTempDir dir;
    fs::create_directories(dir.File("outside"));
    WriteText(dir.File("outside/keep"), "k");
    fs::create_directories(dir.File("d/mnt"));
    WriteText(dir.File("d/other"), "o");
    if (::mount(dir.File("outside").c_str(), dir.File("d/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need root (mount: " << std::strerror(errno) << ")";
    const TRemoveRun run = Remove({dir.File("d"), TItemKind::Folder, 0, 0, dir.Path()});
    // The mount point is also tried as the item itself, which is refused at the start and with a
    // shorter message than when it is met inside a folder.
    const TScannedItem mountPoint{dir.File("d/mnt"), TItemKind::Folder, 0, 0, dir.Path()};
    // Both removals run before the unmount, and the unmount comes before the checks, because a
    // failing ASSERT leaves the test at once and the mount would still be there when the temporary
    // folder is cleaned up.
    const TRemoveRun direct = Remove(mountPoint);
    ::umount2(dir.File("d/mnt").c_str(), MNT_DETACH);
    EXPECT_FALSE(run.Removed);
    ASSERT_FALSE(run.Failures.empty());
    EXPECT_EQ(run.Failures[0].Path, dir.File("d/mnt"));
    EXPECT_EQ(run.Failures[0].Why, "a mount point, not entered");
    // The mount does not stop the removal of its siblings; only d/mnt and the folder above it
    // stay.
    EXPECT_FALSE(Exists(dir.File("d/other")));
    EXPECT_TRUE(Exists(dir.File("outside/keep")));
    EXPECT_FALSE(direct.Removed);
    ASSERT_FALSE(direct.Failures.empty());
    EXPECT_EQ(direct.Failures[0].Why, "a mount point");
}

TEST(PathStillNamesScannedItem, ChecksWithoutRemoving) {
    TTempDir dir;
    WriteText(dir.File("f"), "f");
    std::string why;
    // Kind and inode both match here, so the answer is yes, and the file must still be there
    // afterwards.
    EXPECT_TRUE(PathStillNamesScannedItem(SystemDirCalls(),
                                          {dir.File("f"), TItemKind::File, InodeOf(dir.File("f")), 0, dir.Path()}, why));
    EXPECT_TRUE(Exists(dir.File("f")));
    // The same path with the wrong kind is refused, with the reason a removal would give.
    EXPECT_FALSE(PathStillNamesScannedItem(SystemDirCalls(), {dir.File("f"), TItemKind::Folder, 0, 0, dir.Path()}, why));
    EXPECT_EQ(why, "changed since the scan");
}

}  // namespace
}  // namespace dorvale
