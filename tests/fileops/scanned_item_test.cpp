// The check before a file operation on real files, links and bind mounts: an item whose
// folders above were swapped, or that was saved anew, is refused, through openat2 and through
// the step-by-name way of kernels without it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/remove_tree.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

class TWithoutOpenat2 : public TRemoveCalls {
public:
    int OpenAt2(int, const char*, int, uint64_t) override { return -ENOSYS; }
};

int64_t ModifiedMs(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

void SetModified(const std::string& path, int64_t ms) {
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The scanned item is `root`/x/a/victim (6 bytes); `outside`/victim is what a swap leads to.
struct TSwapCase {
    const char* Name;
    std::function<bool(const std::string& root, const std::string& outside)> Swap;  // false: not possible here
    const char* Why;   // empty: the item is still as scanned
    const char* Kept;  // where the scanned folder's victim lies after the swap; empty: gone
};

void ReplaceByLink(const std::string& folder, const std::string& target) {
    fs::rename(folder, folder + ".old");
    fs::create_directory_symlink(target, folder);
}

const TSwapCase kSwaps[] = {
    {"nothing changed", [](const std::string&, const std::string&) { return true; }, "", ""},
    {"the folder above became a link",
     [](const std::string& r, const std::string& o) {
         ReplaceByLink(r + "/x/a", o);
         return true;
     },
     "changed since the scan", "/x/a.old/victim"},
    {"a folder two above became a link",
     [](const std::string& r, const std::string& o) {
         fs::create_directories(o + "/a");
         WriteText(o + "/a/victim", "outer!");
         ReplaceByLink(r + "/x", o);
         return true;
     },
     "changed since the scan", "/x.old/a/victim"},
    {"a bind mount over the folder above",
     [](const std::string& r, const std::string& o) {
         return ::mount(o.c_str(), (r + "/x/a").c_str(), nullptr, MS_BIND, nullptr) == 0;
     },
     "changed since the scan", "/x/a/victim"},
    {"saved anew under its name, same size",
     [](const std::string& r, const std::string&) {
         const std::string victim = r + "/x/a/victim";
         WriteText(victim + ".new", "INSIDE");
         SetModified(victim + ".new", ModifiedMs(victim) + 2000);
         fs::rename(victim + ".new", victim);
         return true;
     },
     "changed since the scan", "/x/a/victim"},
    {"grown, with its old time",
     [](const std::string& r, const std::string&) {
         const std::string victim = r + "/x/a/victim";
         const int64_t was = ModifiedMs(victim);
         WriteText(victim, "inside and more");
         SetModified(victim, was);
         return true;
     },
     "changed since the scan", "/x/a/victim"},
};

enum class TAct { Remove, CheckPath };

// The chosen item `x/a/victim` under `root`, and a file of the same name outside that a swap
// above the item would reach.
void PlantVictims(const std::string& root, TTempDir& outside) {
    fs::create_directories(root + "/x/a");
    WriteText(root + "/x/a/victim", "inside");
    WriteText(outside.File("victim"), "outer!");
}

TEST(ScannedItem, SwapsAboveOrOfTheItemAreRefused) {
    TWithoutOpenat2 stepping;
    int skipped = 0;
    for (TRemoveCalls* calls : {&SystemRemoveCalls(), static_cast<TRemoveCalls*>(&stepping)})
        for (const TAct act : {TAct::Remove, TAct::CheckPath})
            for (const TSwapCase& c : kSwaps) {
                SCOPED_TRACE(std::string(c.Name) + (calls == &stepping ? ", step by name" : ", openat2") +
                             (act == TAct::Remove ? ", remove" : ", path check"));
                TTempDir dir;
                TTempDir outside;
                const std::string& r = dir.Path();
                PlantVictims(r, outside);
                TScannedItem item{r + "/x/a/victim", TItemKind::File, 0, 0, r + "/", 6, ModifiedMs(r + "/x/a/victim")};
                if (!c.Swap(r, outside.Path())) {
                    ++skipped;
                    continue;
                }
                std::vector<TRemoveFailure> failures;
                TRemoveProgress progress;
                std::string why;
                const bool done = act == TAct::Remove ? RemoveScannedItem(item, failures, progress, *calls)
                                                      : PathStillNamesScannedItem(*calls, item, why);
                if (act == TAct::Remove && !failures.empty()) why = failures[0].Why;
                ::umount2((r + "/x/a").c_str(), MNT_DETACH);
                EXPECT_EQ(done, !*c.Why);
                EXPECT_EQ(why, c.Why);
                EXPECT_EQ(ReadText(outside.File("victim")), "outer!");
                if (*c.Kept) {
                    EXPECT_TRUE(fs::exists(r + c.Kept));
                }
            }
    if (skipped) GTEST_SKIP() << "the bind mount cases need root; the others ran";
}

// The trash's path check itself: a swap just after the descriptors were checked, before the
// path is looked at, still leaves the item refused.
class TSwapBeforePathCheck : public TRemoveCalls {
public:
    explicit TSwapBeforePathCheck(std::function<void()> swap) : FSwap(std::move(swap)) {}
    int Statx(int dirFd, const char* name, int flags, unsigned mask, struct statx* out) override {
        if (dirFd == AT_FDCWD && FSwap) std::exchange(FSwap, nullptr)();
        return TRemoveCalls::Statx(dirFd, name, flags, mask, out);
    }

private:
    std::function<void()> FSwap;
};

TEST(ScannedItem, ThePathCheckCatchesASwapAfterTheDescriptorCheck) {
    TTempDir dir;
    TTempDir outside;
    const std::string& r = dir.Path();
    PlantVictims(r, outside);
    TSwapBeforePathCheck calls([&] { ReplaceByLink(r + "/x/a", outside.Path()); });
    std::string why;
    EXPECT_FALSE(PathStillNamesScannedItem(calls, {r + "/x/a/victim", TItemKind::File, 0, 0, r}, why));
    EXPECT_EQ(why, "changed since the scan");
    EXPECT_TRUE(fs::is_symlink(r + "/x/a"));
}

}  // namespace
}  // namespace dorvale
