// Removing folders nested far deeper than a path may be long or than descriptors may be open:
// a 20,000-deep chain at a desktop's usual 1,024 descriptors and at the system's highest limit,
// and a folder moved away in the middle of such a removal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/remove_tree.h"
#include "temp_dir.h"
#include "tmpfs_mount.h"

namespace dorvale {
namespace {

constexpr int kDepth = 20000;

// root/d/d/…/d with a file at the bottom, made through descriptors: the path is far beyond PATH_MAX.
bool MakeChain(const std::string& root, int depth) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        const int next = ::mkdirat(fd, "d", 0700) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return false;
    const int leaf = ::openat(fd, "leaf", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ::close(fd);
    if (leaf < 0) return false;
    ::close(leaf);
    return true;
}

// fs.nr_open, which only a process allowed to raise its hard limit reaches; else the hard limit.
rlim_t HighestOpenFileLimit() {
    rlimit now {};
    ::getrlimit(RLIMIT_NOFILE, &now);
    unsigned long highest = 0;
    if (FILE* f = std::fopen("/proc/sys/fs/nr_open", "r")) {
        if (std::fscanf(f, "%lu", &highest) != 1) highest = 0;
        std::fclose(f);
    }
    return highest ? highest : now.rlim_max;
}

// The soft limit for one scope; the hard one is raised only where that is allowed (and can
// then be put back), never lowered.
class TOpenFileLimit {
public:
    explicit TOpenFileLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &FBefore);
        rlimit wanted{limit, std::max(limit, FBefore.rlim_max)};
        if (::setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
            wanted = {std::min(limit, FBefore.rlim_max), FBefore.rlim_max};
            ::setrlimit(RLIMIT_NOFILE, &wanted);
        }
        ::getrlimit(RLIMIT_NOFILE, &FNow);
    }
    ~TOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &FBefore); }
    rlim_t Soft() const { return FNow.rlim_cur; }

private:
    rlimit FBefore{};
    rlimit FNow{};
};

TEST(RemoveDeep, AChainOf20000FoldersGoesWholeAtAnyDescriptorLimit) {
    for (const rlim_t limit : {rlim_t{1024}, HighestOpenFileLimit()}) {
        // On a tmpfs where one can be mounted: a disk's journal makes 20,000 removals slow.
        TTmpfsMount tmpfs;
        TTempDir fallback;
        const std::string root = tmpfs.Path().empty() ? fallback.Path() : tmpfs.Path();
        ASSERT_TRUE(MakeChain(root, kDepth)) << std::strerror(errno);
        std::vector<TRemoveFailure> failures;
        TRemoveProgress progress;
        bool removed = false;
        rlim_t soft = 0;
        {
            TOpenFileLimit scoped(limit);
            soft = scoped.Soft();
            removed = RemoveScannedItem({root + "/d", TItemKind::Folder, 0, 0, root}, failures, progress);
        }
        SCOPED_TRACE("open file limit " + std::to_string(soft));
        EXPECT_TRUE(removed);
        EXPECT_TRUE(failures.empty()) << failures[0].Path.size() << " bytes deep: " << failures[0].Why;
        EXPECT_EQ(progress.Removed.load(), kDepth + 1u);
        EXPECT_FALSE(std::filesystem::exists(root + "/d"));
    }
}

// The deepest folder is moved out of its parent just as its parent is to be reopened from it:
// the removal stops there instead of going on in the folder it now lies in.
class TMoveOnReopen : public TRemoveCalls {
public:
    explicit TMoveOnReopen(std::string to) : FTo(std::move(to)) {}
    int OpenAt(int dirFd, const char* name, int flags) override {
        if (!FMoved && std::strcmp(name, "..") == 0) {
            FMoved = true;
            char from[PATH_MAX] = {};
            const ssize_t got = ::readlink(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), from, sizeof from - 1);
            if (got > 0) std::filesystem::rename(std::string(from, static_cast<size_t>(got)), FTo);
        }
        return TRemoveCalls::OpenAt(dirFd, name, flags);
    }
    bool FMoved = false;

private:
    std::string FTo;
};

TEST(RemoveDeep, AFolderMovedDuringTheRemovalEndsIt) {
    TTempDir dir;
    ASSERT_TRUE(MakeChain(dir.Path(), 200));
    TMoveOnReopen calls(dir.File("moved"));
    std::vector<TRemoveFailure> failures;
    TRemoveProgress progress;
    EXPECT_FALSE(RemoveScannedItem({dir.File("d"), TItemKind::Folder, 0, 0, dir.Path()}, failures, progress, calls));
    ASSERT_TRUE(calls.FMoved);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Why, "moved during the removal");
    EXPECT_EQ(failures[0].Path.rfind(dir.File("d/"), 0), 0u) << failures[0].Path;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("moved")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("d")));
}

}  // namespace
}  // namespace dorvale
