// The cases that break other tools: links of every kind, odd names, special files, deep trees,
// unreadable folders and mount points below the root. Totals are checked against what the
// system itself reports for every name (what du and find count).
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <unordered_map>

#include "filetime.h"
#include "names.h"
#include "walk_tree.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro and Clang through __has_feature, so both are asked.
// Either one leads to the same define, which skips the test that limits the process to 16
// descriptors.
#define DORVALE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORVALE_SANITIZED 1
#endif
#endif

namespace dorvale::test {
namespace {

struct TTotals {
    uint64_t Logical = 0;
    uint64_t Allocated = 0;
    int64_t Files = 0;
    int64_t Folders = 0;
};

// nftw hands its callback no pointer from the caller, so AddEntry reaches the running sums and the
// set of inodes through these two globals. They point at locals of SystemTotals and are valid only
// while its nftw call runs, so two calls must not overlap.
TTotals* gTotals;
std::set<std::pair<dev_t, ino_t>>* gInodes;

// Returning 0 tells nftw to go on; another value would end the walk early and leave the totals
// short.
int AddEntry(const char* path, const struct stat* st, int type, FTW* ftw) {
    // Level 0 is the root itself, which the walk's totals do not count among its folders either.
    if (ftw->level == 0) return 0;
    struct stat target {};
    // FTW_PHYS reports links without following them, so stat is asked where a link leads. It fails
    // for a dangling link or one that points to itself, and such a link is then counted as a file
    // with the link's own size.
    const bool linkToFolder = type == FTW_SL && ::stat(path, &target) == 0 && S_ISDIR(target.st_mode);
    if (type == FTW_D || linkToFolder) {
        ++gTotals->Folders;
        return 0;
    }
    ++gTotals->Files;
    // The size is added for each name: "big" with 100000 bytes and two names gives 200000 here,
    // while its blocks are added once below.
    gTotals->Logical += static_cast<uint64_t>(st->st_size);
    // The insertion succeeds only for the first name met of an inode. The device belongs to the
    // key because inode numbers repeat from one file system to another.
    if (gInodes->insert({st->st_dev, st->st_ino}).second) {
        // st_blocks counts units of 512 bytes whatever the file system's own block size: 8 blocks
        // are 4096 bytes and count, 7 are 3584 and count as none.
        const uint64_t alloc = static_cast<uint64_t>(st->st_blocks) * 512;
        gTotals->Allocated += alloc < 4096 ? 0 : alloc;
    }
    return 0;
}

// What the system reports: every non-folder name's size, each inode's blocks once (files under
// 4096 allocated bytes count none), folders including links to folders.
TTotals SystemTotals(const std::string& root) {
    TTotals totals;
    std::set<std::pair<dev_t, ino_t>> inodes;
    gTotals = &totals;
    gInodes = &inodes;
    ::nftw(root.c_str(), AddEntry, 64, FTW_PHYS);
    return totals;
}

TTotals WalkTotals(TNTFS_FILES& scan) {
    // The root's sums are read only after this call has added up the folders. The values returned
    // below follow the field order of TTotals: logical, allocated, files, folders.
    scan.CalculateDirSizes(false);
    const TMFT_RECORD* root = RootOf(scan);
    return {root->SubFoldersTotSize, root->SubFoldersTotSizeAlloc, root->SubFoldersNumFiles, root->SubFoldersNumDirs};
}

void ExpectSameTotals(const TTotals& walk, const TTotals& system) {
    EXPECT_EQ(walk.Logical, system.Logical);
    EXPECT_EQ(walk.Allocated, system.Allocated);
    EXPECT_EQ(walk.Files, system.Files);
    EXPECT_EQ(walk.Folders, system.Folders);
}

TEST(WalkHardCases, LinksNamesAndSpecialFilesAddUpAsTheSystemReports) {
    // A second tree holds the other name of an inode, so the walked tree sees just one of its two
    // names. Both trees must lie on one file system, or link() fails.
    TTempTree outside;
    outside.File("shared", 10000);
    TTempTree t;
    t.Dir("sub");
    t.Dir("empty");
    t.File("big", 100000);
    t.File("small", 100);
    t.File("zero", 0);
    t.HardLink("big", "sub/big-again");
    ASSERT_EQ(::link(outside.At("shared").c_str(), t.At("shared-link").c_str()), 0);
    // The target comes first and the new name second, so this link points to itself and cannot be
    // resolved.
    t.Symlink("loop", "loop");
    t.Symlink("sub", "to-folder");
    t.Symlink("big", "to-file");
    t.Symlink("/nonexistent/target", "dangling");
    // Bytes that are not valid UTF-8, a newline, a backslash, a character of three bytes and a
    // leading dot: each must come back from the table byte for byte.
    const std::string oddNames[] = {"bad\xff\xfe-utf8", "new\nline", "back\\slash", "\xe2\x82\xac-euro", ".hidden"};
    for (const std::string& n : oddNames) t.File("sub/" + n, 7);
    t.Fifo("fifo");
    // Making a device node needs privileges, so a refusal only drops the check for it further
    // down.
    const bool haveDevice = ::mknod(t.At("null-device").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    const int sparse = ::open(t.At("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(sparse, 0);
    // The file grows to 1 GiB without data being written, which sets its logical size far apart
    // from its allocated one.
    ASSERT_EQ(::ftruncate(sparse, 1 << 30), 0);
    ::close(sparse);
    ::chmod(t.At("small").c_str(), 0444);

    auto scan = Walk(t.Path());
    ASSERT_FALSE(scan->WasError) << scan->ErrorMEssage;
    ExpectSameTotals(WalkTotals(*scan), SystemTotals(t.Path()));

    // A link to a folder is recorded as a folder with the link mark and is not entered: it has no
    // children although "sub" has several. Entering it would count the contents of "sub" twice.
    const TMFT_RECORD* toFolder = Find(*scan, "to-folder");
    ASSERT_NE(toFolder, nullptr);
    EXPECT_TRUE(toFolder->IsFolder());
    EXPECT_EQ(toFolder->DOSAttrib, kAttrDirectory | kAttrReparsePoint);
    EXPECT_TRUE(ChildrenOf(*scan, toFolder).empty());
    // Links that lead to a file, to nothing or to themselves are plain entries with the link mark
    // alone.
    for (const char* link : {"loop", "to-file", "dangling"}) {
        const TMFT_RECORD* r = Find(*scan, link);
        ASSERT_NE(r, nullptr) << link;
        EXPECT_FALSE(r->IsFolder()) << link;
        EXPECT_EQ(r->DOSAttrib, kAttrReparsePoint) << link;
    }
    EXPECT_EQ(Find(*scan, "small")->DOSAttrib, kAttrReadOnly);
    // The record shows the space the 100 bytes occupy, one unit of 4096, and not their length.
    EXPECT_EQ(Find(*scan, "small")->AllocSize, 4096u);
    EXPECT_EQ(Find(*scan, "sparse")->FileSize, 1u << 30);
    EXPECT_EQ(Find(*scan, "sub/.hidden")->DOSAttrib, kAttrHidden);
    EXPECT_NE(Find(*scan, "fifo"), nullptr);
    if (haveDevice) {
        EXPECT_NE(Find(*scan, "null-device"), nullptr);
    }
    // The first name of an inode met counts its blocks; later ones do not.
    EXPECT_NE(Find(*scan, "big")->DoNotCountFlag, Find(*scan, "sub/big-again")->DoNotCountFlag);
    // The inode has two names, but the other lies outside the walked tree. A walk that went by the
    // link count alone would lose these blocks.
    EXPECT_FALSE(Find(*scan, "shared-link")->DoNotCountFlag);
    for (const std::string& n : oddNames) {
        const TMFT_RECORD* r = Find(*scan, "sub/" + n);
        ASSERT_NE(r, nullptr) << n;
        EXPECT_EQ(NameBytes(r), n);
        EXPECT_EQ(Utf16ToBytes(scan->GetFullPath(r)), t.At("sub/" + n));
    }
    // The first three characters are "bad", so index 3 holds the byte 0xff. It is stored as the
    // lone surrogate 0xdc00 + 0xff = 0xdcff, which valid UTF-8 cannot produce, so the original
    // byte can be restored.
    EXPECT_EQ(Find(*scan, "sub/bad\xff\xfe-utf8")->Filename[3], u'\xdcff');
}

// A chain of `depth` levels, each with a second folder "s" that waits while "d" is walked.
void MakeBranchingChain(const TTempTree& t, int depth) {
    // Each level is made relative to the descriptor of the one above, because a full path to the
    // lower levels would be too long for the system calls. The parent is closed once the child is
    // open, so the depth costs no descriptors.
    int fd = ::open(t.Path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        ASSERT_EQ(::mkdirat(fd, "s", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int bottom = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(bottom, "12345", 5), 5);
    ::close(bottom);
    ::close(fd);
}

// Deeper than PATH_MAX, and (with a small descriptor budget) folders reopened name by name
// from the nearest ancestor still open: the same table whatever the threads and budget.
TEST(WalkHardCases, DeepTreesScanWithAnyDescriptorBudget) {
    const struct {
        int Depth;
        int Budget;
    } cases[] = {{2100, 0}, {150, 3}};  // "/d" per level: 4200 bytes of path in the first
    for (const auto& c : cases) {
        TTempTree t;
        MakeBranchingChain(t, c.Depth);
        // Emptied for each case and filled by its first run, with one thread; the run with six
        // threads must then give the same text.
        std::string reference;
        for (int threads : {1, 6}) {
            TWalkOptions options;
            options.Threads = threads;
            options.MaxOpenFolders = c.Budget;
            auto scan = Walk(t.Path(), options);
            ASSERT_FALSE(scan->WasError) << scan->ErrorMEssage;
            const TTotals totals = WalkTotals(*scan);
            // Each level adds "d" and "s", so 2100 levels make 4200 folders and 150 make 300. The
            // only file is bottom.txt with its 5 bytes.
            EXPECT_EQ(totals.Folders, 2 * c.Depth);
            EXPECT_EQ(totals.Files, 1);
            EXPECT_EQ(totals.Logical, 5u);
            const std::string text = TableText(*scan);
            if (reference.empty()) reference = text;
            EXPECT_EQ(text, reference) << "depth " << c.Depth << ", threads " << threads;
        }
    }
}

// Every folder of a very deep chain holds one file of its own depth's size: each folder's
// totals are the sums of everything below it, and the deepest path is whole.
TEST(WalkHardCases, TwentyThousandNestedFoldersGetTheirTotals) {
    constexpr int kDepth = 20000;
    TTempTree t;
    int fd = ::open(t.Path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= kDepth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        // The file takes its level as its size, without data written: 1 byte in the first folder,
        // 20000 in the last. Sizes that all differ show up a total credited to the wrong folder.
        ASSERT_EQ(::ftruncate(file, level), 0);
        ::close(file);
    }
    ::close(fd);
    auto scan = Walk(t.Path());
    ASSERT_FALSE(scan->WasError) << scan->ErrorMEssage;
    scan->CalculateDirSizes(false);
    // The sum of 1 to 20000, which is 200010000 bytes.
    const uint64_t all = uint64_t{kDepth} * (kDepth + 1) / 2;
    const TMFT_RECORD* folder = RootOf(*scan);
    EXPECT_EQ(folder->SubFoldersNumDirs, kDepth);
    EXPECT_EQ(folder->SubFoldersNumFiles, kDepth);
    EXPECT_EQ(folder->SubFoldersTotSize, all);
    // Maps each folder to its one subfolder in a single pass over the table, so that the descent
    // below needs one lookup per level instead of a search through all records.
    std::unordered_map<const TMFT_RECORD*, const TMFT_RECORD*> subfolder;
    for (const TMFT_RECORD* r : scan->FileList())
        if (r && r->IsFolder() && r->ParentMFTRec) subfolder[r->ParentMFTRec] = r;
    uint64_t above = 0;  // the bytes of the folders above this one
    std::string path = t.Path();
    for (int level = 1; level <= kDepth; ++level) {
        // The map gives a null pointer for a folder without an entry, so a broken chain stops at
        // the next check and is not followed further.
        folder = subfolder[folder];
        ASSERT_NE(folder, nullptr) << level;
        path += "/d";
        // A folder at level n holds the files of levels n and deeper, its own included. At level 3
        // the bytes above are 0 + 1 + 2 = 3, so its total is 200010000 - 3, with 19997 folders and
        // 19998 files below it.
        above += static_cast<uint64_t>(level - 1);
        ASSERT_EQ(folder->SubFoldersNumDirs, kDepth - level) << level;
        ASSERT_EQ(folder->SubFoldersNumFiles, kDepth - level + 1) << level;
        ASSERT_EQ(folder->SubFoldersTotSize, all - above) << level;
        ASSERT_EQ(folder->ThisFolderTotSize, static_cast<uint64_t>(level)) << level;
    }
    // The loop leaves `folder` at the deepest level, whose path is 40000 bytes longer than the
    // root's.
    EXPECT_EQ(Utf16ToBytes(scan->GetFullPath(folder)), path);
    scan->SortTreeSizeOrder();
    EXPECT_EQ(scan->FileList().front(), RootOf(*scan));
}

// Runs `body` in a child process and reports its failures; returns false when it skipped.
// The child's exit code: 0 passed, 77 skipped, anything else failed.
bool RunInChild(const std::function<int()>& body, std::string& why) {
    // Limits, user ids and mount namespaces changed by `body` end with the child, so later tests
    // keep the process as it was. Memory is not shared after the fork: results come back only as
    // the exit code and the text on stderr.
    int pipeFds[2];
    // The comma expression sets the reason and returns false, so the caller skips the test.
    if (::pipe(pipeFds) != 0) return why = "pipe", false;
    const pid_t pid = ::fork();
    // The child's stderr goes into the pipe, and _exit ends it right after `body`, so it does not
    // run on into the rest of the test or the parent's exit handlers.
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::_exit(body());
    }
    ::close(pipeFds[1]);
    // The parent has closed its own writing end, or the read would not see the end of the text. It
    // reads to that end before waiting, since a child blocked on a full pipe would not exit.
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) why.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, as in a crash, has no exit code; 128 makes it count as failed.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (code == 77) return false;
    EXPECT_EQ(code, 0) << why;
    return true;
}

// A failed check in a child process: reported on stderr, which the parent collects.
#define CHILD_CHECK(cond)                                                     \
    do {                                                                      \
        if (!(cond)) {                                                        \
            std::fprintf(stderr, "failed: %s (line %d)\n", #cond, __LINE__); \
            return 1;                                                         \
        }                                                                     \
    } while (0)

// Descriptors run out long before folders do: the walk must wait or list with fewer threads,
// never skip a folder.
TEST(WalkHardCases, SixteenDescriptorsStillGiveTheSystemsTotals) {
#ifdef DORVALE_SANITIZED
    GTEST_SKIP() << "the sanitizer runtime opens files of its own and fails at 16 descriptors";
#endif
    TTempTree t;
    for (int i = 0; i < 25; ++i) {
        const std::string top = "top" + std::to_string(i);
        t.Dir(top);
        for (int j = 0; j < 16; ++j) {
            t.Dir(top + "/sub" + std::to_string(j));
            t.File(top + "/sub" + std::to_string(j) + "/f", 5000 + static_cast<size_t>(j));
        }
    }
    t.Dir("deep");
    TTempTree chain;
    // The chain is built in a tree of its own and moved in by rename, which needs both trees on
    // one file system.
    MakeBranchingChain(chain, 120);
    ASSERT_EQ(::rename(chain.Path().c_str(), t.At("deep/chain").c_str()), 0);
    ::mkdir(chain.Path().c_str(), 0755);  // for the chain's own clean-up
    // Measured in the parent before the limit is set, since nftw is allowed 64 descriptors there.
    // The child inherits the result through the fork.
    const TTotals system = SystemTotals(t.Path());
    // The tree holds 25 + 25 * 16 = 425 folders, then "deep", "chain" and the chain's 2 * 120,
    // which makes 667.
    ASSERT_GT(system.Folders, 600);
    std::string why;
    const bool ran = RunInChild(
        [&] {
            // Soft and hard limit are both lowered. Descriptors already open, such as the standard
            // streams and the pipe, take up part of the 16.
            const rlimit limit{16, 16};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 77;
            for (int threads : {8, 3, 1}) {
                for (int budget : {0, 4}) {
                    TWalkOptions options;
                    options.Threads = threads;
                    options.MaxOpenFolders = budget;
                    auto scan = Walk(t.Path(), options);
                    // CHILD_CHECK prints only the text of its condition, so the scan's own message
                    // is written first.
                    if (scan->WasError) std::fprintf(stderr, "%d threads: %s\n", threads, scan->ErrorMEssage.c_str());
                    CHILD_CHECK(!scan->WasError);
                    const TTotals walk = WalkTotals(*scan);
                    CHILD_CHECK(walk.Folders == system.Folders);
                    CHILD_CHECK(walk.Files == system.Files);
                    CHILD_CHECK(walk.Logical == system.Logical);
                    CHILD_CHECK(walk.Allocated == system.Allocated);
                    CHILD_CHECK(scan->Warnings.empty());
                }
            }
            return 0;
        },
        why);
    if (!ran) GTEST_SKIP() << why;
}

TEST(WalkHardCases, FolderThatCannotBeReadKeepsItsRecordAndNothingBelow) {
    TTempTree t;
    t.Dir("open");
    t.File("open/f", 10);
    t.Dir("locked");
    t.File("locked/secret", 10);
    // Mode 0 stops ordinary users only. It is set back once the child has ended, because a folder
    // without permissions cannot be emptied.
    ASSERT_EQ(::chmod(t.At("locked").c_str(), 0), 0);
    std::string why;
    const bool ran = RunInChild(
        [&] {
            if (::geteuid() == 0) {
                // Root reads everything: walk as an ordinary user.
                const passwd* nobody = ::getpwnam("nobody");
                // The group is changed first: once the user id is no longer root's, setgid would
                // be refused.
                if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
                    std::fprintf(stderr, "cannot drop privileges\n");
                    return 77;
                }
            }
            // The scan is created and started in two steps so that the progress callback is in
            // place before the first record is read.
            auto scan = TNTFS_FILES::CreateSlow(t.Path());
            int lastPercent = -1;
            scan->OnProgress = [&](int32_t percent, int64_t, int64_t) { lastPercent = percent; };
            scan->ProcessMFTRecords(true);
            CHILD_CHECK(!scan->WasError);
            const TMFT_RECORD* locked = Find(*scan, "locked");
            CHILD_CHECK(locked && locked->IsFolder());
            CHILD_CHECK(ChildrenOf(*scan, locked).empty());
            CHILD_CHECK(Find(*scan, "open/f") != nullptr);
            // The root has two folders, "open" and "locked", each worth half of the 100 percent.
            CHILD_CHECK(lastPercent == 50);  // the locked folder's share is never done
            CHILD_CHECK(scan->Warnings == std::vector<std::string>{"1 folder could not be read"});
            return 0;
        },
        why);
    ::chmod(t.At("locked").c_str(), 0755);
    if (!ran) GTEST_SKIP() << why;
}

TEST(WalkHardCases, MountPointsBelowTheRootAreListedNotEntered) {
    TTempTree t;
    t.Dir("src");
    t.File("src/inside", 100);
    t.Dir("bind");
    t.Dir("tmpfs");
    std::string why;
    const bool ran = RunInChild(
        [&] {
            // A private mount namespace: nothing mounted here outlives the child.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                // Creating the namespace needs privileges; without them the test is skipped, not
                // failed.
                std::fprintf(stderr, "no mount namespace: %s\n", std::strerror(errno));
                return 77;
            }
            // The bind mount shows a folder of the same file system, so its device number equals
            // its parent's, while the tmpfs has a device of its own. A walk comparing device
            // numbers alone would enter "bind".
            if (::mount(t.At("src").c_str(), t.At("bind").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount("tmpfs", t.At("tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0) {
                std::fprintf(stderr, "cannot mount: %s\n", std::strerror(errno));
                return 77;
            }
            {
                // The temporary stream is flushed and closed at the end of this statement, so the
                // file is complete before the walks.
                std::ofstream(t.At("tmpfs/on-tmpfs")) << "x";
            }
            for (int threads : {1, 4}) {
                TWalkOptions options;
                options.Threads = threads;
                auto scan = Walk(t.Path(), options);
                CHILD_CHECK(!scan->WasError);
                for (const char* m : {"bind", "tmpfs"}) {
                    const TMFT_RECORD* r = Find(*scan, m);
                    // A mount point keeps its folder record and gets the same mark as a link to a
                    // folder. Both mounts hold a file, so the empty list of children shows that
                    // they were not entered.
                    CHILD_CHECK(r && r->IsFolder());
                    CHILD_CHECK(r->DOSAttrib == (kAttrDirectory | kAttrReparsePoint));
                    CHILD_CHECK(ChildrenOf(*scan, r).empty());
                }
                // The folder behind the bind mount is still walked under its own name, without the
                // mark.
                CHILD_CHECK(Find(*scan, "src/inside") != nullptr);
                CHILD_CHECK(Find(*scan, "src")->DOSAttrib == kAttrDirectory);
            }
            // A whole mounted file system: its mount point is the root.
            auto whole = Walk(t.At("tmpfs"));
            CHILD_CHECK(Find(*whole, "on-tmpfs") != nullptr);
            return 0;
        },
        why);
    if (!ran) GTEST_SKIP() << why;
}

// Files in `folder` touched to extreme times; each walked time must equal the time the file
// system kept (it may clamp), or be 1601-01-01 when that lies outside 1601..9999. 0 when it holds.
int CheckExtremeTimes(const std::string& folder) {
    // The middle values sit on both sides of each bound: 253402300799 is the last second of 9999
    // and 253402300800 the first beyond it, -11644473600 is the start of 1601 and -11644473601 the
    // second before. The outermost two lie far outside.
    const int64_t times[] = {100000000000000000, 253402300800, 253402300799, -11644473601,
                             -11644473600, -100000000000000000, 0};
    for (size_t i = 0; i < std::size(times); ++i) {
        const std::string path = folder + "/t" + std::to_string(i);
        std::ofstream(path) << "x";
        // utimensat takes the access time first and the modification time second; only the second
        // is compared later.
        const timespec both[2] = {{times[i], 0}, {times[i], 0}};
        CHILD_CHECK(::utimensat(AT_FDCWD, path.c_str(), both, 0) == 0);
    }
    auto scan = Walk(folder);
    CHILD_CHECK(!scan->WasError);
    for (size_t i = 0; i < std::size(times); ++i) {
        const std::string name = "t" + std::to_string(i);
        struct stat st {};
        CHILD_CHECK(::stat((folder + "/" + name).c_str(), &st) == 0);
        // The time is read back from the system because the file system may have stored another
        // than the one asked for.
        const int64_t kept = st.st_mtim.tv_sec;
        const TMFT_RECORD* r = Find(*scan, name);
        CHILD_CHECK(r != nullptr);
        // The lower bound itself is accepted and the upper one is not. Checking the range first
        // also keeps the multiplication by 1000 below from overflowing: 100000000000000000 * 1000
        // does not fit in 64 bits.
        if (kept < -11644473600 || kept >= 253402300800) {
            CHILD_CHECK(r->ModifiedDate == kNoDate);
        } else {
            CHILD_CHECK(DateTimeToUnixMs(r->ModifiedDate) == kept * 1000);
        }
    }
    return 0;
}

// ext4 clamps such times to what it can store; tmpfs keeps any.
TEST(WalkHardCases, ExtremeTimesConvertOrGive1601) {
    TTempTree t;
    t.Dir("here");
    t.Dir("tmpfs");
    std::string why;
    // This half needs no mount and runs in the test process itself, so it is checked even where
    // the tmpfs half is skipped.
    EXPECT_EQ(CheckExtremeTimes(t.At("here")), 0) << "on the temporary folder's file system";
    const bool ran = RunInChild(
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", t.At("tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0) {
                std::fprintf(stderr, "cannot mount a tmpfs: %s\n", std::strerror(errno));
                return 77;
            }
            // The result, 0 or 1, becomes the child's exit code, which RunInChild takes as passed
            // or failed.
            return CheckExtremeTimes(t.At("tmpfs"));
        },
        why);
    if (!ran) GTEST_SKIP() << why;
}

}  // namespace
}  // namespace dorvale::test
