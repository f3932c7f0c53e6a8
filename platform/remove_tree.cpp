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

struct TRemoval {
    TRemoveCalls& Calls;
    TRemoveProgress& Progress;
    std::vector<TRemoveFailure>& Failures;
    size_t Skipped = 0;

    void Fail(const std::string& path, const std::string& why) {
        if (Failures.size() < kFailuresListed)
            Failures.push_back({path, why});
        else
            ++Skipped;
    }
    bool Unlink(int dirFd, const std::string& name, const std::string& path, int flags);
    bool RemoveFolderAt(int parentFd, const std::string& name, const std::string& path, uint64_t device);
    bool EmptyFolder(int fd, const std::string& path, uint64_t device);
};

std::string SystemText(int negativeErrno) { return std::strerror(-negativeErrno); }

std::string Join(const std::string& folder, const std::string& name) {
    return folder.size() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Every name of the folder; read whole before anything in it is removed.
bool ListNames(TRemoveCalls& calls, int fd, std::vector<std::string>& names, int& error) {
    TFolderReader reader(calls);
    for (;;) {
        switch (reader.ReadNames(fd)) {
            case TBatch::Failed:
                error = reader.LastError();
                return false;
            case TBatch::End:
                return true;
            case TBatch::Entries:
                for (const TListedName& listed : reader.Names()) names.emplace_back(listed.Name);
                break;
        }
    }
}

bool TRemoval::Unlink(int dirFd, const std::string& name, const std::string& path, int flags) {
    const int rc = Calls.UnlinkAt(dirFd, name.c_str(), flags);
    if (rc != 0) {
        Fail(path, SystemText(rc));
        return false;
    }
    ++Progress.Removed;
    return true;
}

bool TRemoval::EmptyFolder(int fd, const std::string& path, uint64_t device) {
    std::vector<std::string> names;
    int error = 0;
    if (!ListNames(Calls, fd, names, error)) {
        Fail(path, SystemText(error));
        return false;
    }
    bool all = true;
    for (const std::string& name : names) {
        if (Progress.Cancel) return false;
        const std::string inner = Join(path, name);
        struct statx st {};
        const int rc = Calls.Statx(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st);
        if (rc != 0) {
            Fail(inner, SystemText(rc));
            all = false;
        } else if (!S_ISDIR(st.stx_mode)) {
            all = Unlink(fd, name, inner, 0) && all;
        } else if (OnAnotherMount(st, device)) {
            Fail(inner, "a mount point, not entered");
            all = false;
        } else {
            all = RemoveFolderAt(fd, name, inner, device) && all;
        }
    }
    return all;
}

bool TRemoval::RemoveFolderAt(int parentFd, const std::string& name, const std::string& path, uint64_t device) {
    const int fd = Calls.OpenAt(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        Fail(path, SystemText(fd));
        return false;
    }
    // The folder may have been swapped for a mount between the check and the open.
    struct statx own {};
    const int rc = Calls.Statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &own);
    if (rc != 0 || OnAnotherMount(own, device)) {
        Fail(path, rc != 0 ? SystemText(rc) : "a mount point, not entered");
        Calls.Close(fd);
        return false;
    }
    const bool emptied = EmptyFolder(fd, path, device);
    Calls.Close(fd);
    return emptied && !Progress.Cancel && Unlink(parentFd, name, path, AT_REMOVEDIR);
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
    TRemoval removal{calls, progress, failures};
    const bool removed = item.Kind == TItemKind::Folder
                             ? removal.RemoveFolderAt(parent.Fd, parent.Name, item.Path, parent.ParentDevice)
                             : removal.Unlink(parent.Fd, parent.Name, item.Path, 0);
    calls.Close(parent.Fd);
    if (removal.Skipped) failures.push_back({item.Path, std::to_string(removal.Skipped) + " more items not removed"});
    return removed;
}

}  // namespace dorvale
