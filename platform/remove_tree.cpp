#include "remove_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "dir_listing.h"

namespace dorvale {

namespace {

// Only the first failures inside one removed tree are listed; the rest are counted.
constexpr size_t kFailuresListed = 50;
// Folders being emptied keep at most this many descriptors, the deepest ones; a shallower one
// is opened again through ".." of its child when its turn comes.
constexpr size_t kHeldFolders = 16;

constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string SystemText(int negativeErrno) { return std::strerror(-negativeErrno); }

// One folder on the way down: its names still to remove (read whole before anything in it
// goes), and its identity, to know it again when it is reopened from below.
struct TLevel {
    std::string Name;  // in the level above (or in the item's parent)
    std::vector<std::string> Pending;
    size_t PathLength = 0;
    int Fd = -1;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool All = true;  // everything in it went so far
};

class TRemoval {
public:
    TRemoval(TRemoveCalls& calls, TRemoveProgress& progress, std::vector<TRemoveFailure>& failures)
        : FCalls(calls), FProgress(progress), FFailures(failures), FReader(calls) {}
    ~TRemoval() {
        for (const TLevel& level : FLevels)
            if (level.Fd >= 0) FCalls.Close(level.Fd);
    }

    size_t Skipped() const { return FSkipped; }
    bool Unlink(int dirFd, const std::string& name, const std::string& path, int flags);
    // The folder and everything below it, depth first without recursion.
    bool RemoveFolder(int parentFd, const std::string& name, const std::string& path, uint64_t device);

private:
    void Fail(const std::string& path, const std::string& why) {
        if (FFailures.size() < kFailuresListed)
            FFailures.push_back({path, why});
        else
            ++FSkipped;
    }
    std::string Inner(const std::string& name) const {
        return !FPath.empty() && FPath.back() == '/' ? FPath + name : FPath + "/" + name;
    }
    int ParentFdOf(size_t depth) const { return depth == 0 ? FItemParentFd : FLevels[depth - 1].Fd; }
    bool Enter(int parentFd, const std::string& name);
    void RemoveNext(TLevel& level);
    bool Leave();
    bool ReopenAbove();
    void DropShallowDescriptor();
    bool ListNames(int fd, std::vector<std::string>& names, int& error);

    TRemoveCalls& FCalls;
    TRemoveProgress& FProgress;
    std::vector<TRemoveFailure>& FFailures;
    TFolderReader FReader;
    std::vector<TLevel> FLevels;
    std::string FPath;  // of the deepest level
    int FItemParentFd = -1;
    uint64_t FDevice = 0;
    size_t FHeld = 0;
    size_t FSkipped = 0;
    bool FLost = false;  // a folder above was moved away: the rest cannot be reached safely
};

bool TRemoval::ListNames(int fd, std::vector<std::string>& names, int& error) {
    for (;;) {
        switch (FReader.ReadNames(fd)) {
            case TBatch::Failed:
                error = FReader.LastError();
                return false;
            case TBatch::End:
                return true;
            case TBatch::Entries:
                for (const TListedName& listed : FReader.Names()) names.emplace_back(listed.Name);
                break;
        }
    }
}

bool TRemoval::Unlink(int dirFd, const std::string& name, const std::string& path, int flags) {
    const int rc = FCalls.UnlinkAt(dirFd, name.c_str(), flags);
    if (rc != 0) {
        Fail(path, SystemText(rc));
        return false;
    }
    ++FProgress.Removed;
    return true;
}

void TRemoval::DropShallowDescriptor() {
    for (TLevel& level : FLevels)
        if (level.Fd >= 0) {
            FCalls.Close(level.Fd);
            level.Fd = -1;
            --FHeld;
            return;
        }
}

// Opens, checks and lists a folder; it becomes the deepest level. False (listed) otherwise.
bool TRemoval::Enter(int parentFd, const std::string& name) {
    const std::string path = FLevels.empty() ? FPath : Inner(name);
    const int fd = FCalls.OpenAt(parentFd, name.c_str(), kFolderOpen);
    if (fd < 0) {
        Fail(path, SystemText(fd));
        return false;
    }
    // The folder may have been swapped for a mount between the check and the open.
    struct statx own {};
    const int rc = FCalls.Statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &own);
    TLevel level{name, {}, path.size(), fd, DeviceOf(own), own.stx_ino};
    int error = 0;
    if (rc != 0 || OnAnotherMount(own, FDevice) || !ListNames(fd, level.Pending, error)) {
        Fail(path, rc != 0 ? SystemText(rc) : error != 0 ? SystemText(error) : "a mount point, not entered");
        FCalls.Close(fd);
        return false;
    }
    if (FHeld == kHeldFolders) DropShallowDescriptor();
    FLevels.push_back(std::move(level));
    ++FHeld;
    FPath = path;
    return true;
}

void TRemoval::RemoveNext(TLevel& level) {
    const std::string name = std::move(level.Pending.back());
    level.Pending.pop_back();
    const std::string inner = Inner(name);
    struct statx st {};
    const int rc = FCalls.Statx(level.Fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st);
    bool removed = false;
    if (rc != 0)
        Fail(inner, SystemText(rc));
    else if (!S_ISDIR(st.stx_mode))
        removed = Unlink(level.Fd, name, inner, 0);
    else if (OnAnotherMount(st, FDevice))
        Fail(inner, "a mount point, not entered");
    else if (Enter(level.Fd, name))
        return;  // settled when it is left
    level.All = level.All && removed;
}

// The level above the deepest, opened again through ".." where its descriptor was dropped:
// it must still be the folder that was entered, or nothing more is removed.
bool TRemoval::ReopenAbove() {
    TLevel& above = FLevels[FLevels.size() - 2];
    if (above.Fd >= 0) return true;
    const int fd = FCalls.OpenAt(FLevels.back().Fd, "..", kFolderOpen);
    struct statx own {};
    if (fd < 0 || FCalls.Statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &own) != 0 ||
        DeviceOf(own) != above.Device || own.stx_ino != above.Inode) {
        if (fd >= 0) FCalls.Close(fd);
        Fail(FPath.substr(0, above.PathLength), "moved during the removal");
        FLost = true;
        return false;
    }
    above.Fd = fd;
    ++FHeld;
    return true;
}

// Closes the emptied deepest level and removes it when everything in it went.
bool TRemoval::Leave() {
    if (FLevels.size() > 1 && !ReopenAbove()) return false;
    TLevel& level = FLevels.back();
    FCalls.Close(level.Fd);
    level.Fd = -1;
    --FHeld;
    const bool removed = level.All && !FProgress.Cancel &&
                         Unlink(ParentFdOf(FLevels.size() - 1), level.Name, FPath, AT_REMOVEDIR);
    FLevels.pop_back();
    if (!FLevels.empty()) {
        FPath.resize(FLevels.back().PathLength);
        FLevels.back().All = FLevels.back().All && removed;
    }
    return removed;
}

bool TRemoval::RemoveFolder(int parentFd, const std::string& name, const std::string& path, uint64_t device) {
    FItemParentFd = parentFd;
    FDevice = device;
    FPath = path;
    if (!Enter(parentFd, name)) return false;
    for (;;) {
        if (FProgress.Cancel) return false;
        TLevel& level = FLevels.back();
        if (!level.Pending.empty()) {
            RemoveNext(level);
            continue;
        }
        const bool last = FLevels.size() == 1;
        const bool removed = Leave();
        if (last || FLost) return removed && last;
    }
}

}  // namespace

int TRemoveCalls::UnlinkAt(int dirFd, const char* name, int flags) {
    return ::unlinkat(dirFd, name, flags) == 0 ? 0 : -errno;
}

TRemoveCalls& SystemRemoveCalls() {
    static TRemoveCalls calls;
    return calls;
}

bool RemoveScannedItem(const TScannedItem& item, std::vector<TRemoveFailure>& failures, TRemoveProgress& progress,
                       TRemoveCalls& calls) {
    TOpenedParent parent;
    std::string why;
    if (!OpenScannedItem(calls, item, parent, why)) {
        failures.push_back({item.Path, why});
        return false;
    }
    TRemoval removal(calls, progress, failures);
    const bool removed = item.Kind == TItemKind::Folder
                             ? removal.RemoveFolder(parent.Fd, parent.Name, item.Path, parent.ParentDevice)
                             : removal.Unlink(parent.Fd, parent.Name, item.Path, 0);
    calls.Close(parent.Fd);
    if (removal.Skipped()) failures.push_back({item.Path, std::to_string(removal.Skipped()) + " more items not removed"});
    return removed;
}

}  // namespace dorvale
