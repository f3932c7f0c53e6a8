// inotify: one watch per folder, added for the tree at the start and for folders as they
// appear; renames paired by cookie.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "change_watch_backends.h"
#include "change_watch_tree.h"

namespace dorvale {

namespace {

// The name follows these 16 bytes, padded with zeros up to `len`.
constexpr size_t kInotifyHeader = 16;  // wd, mask, cookie, len

size_t ShareOfWatchLimit() {
    // This value stands when the file cannot be opened, giving a share of 4096. A limit of 1 would
    // halve to 0, so the result is kept at 1 or more.
    size_t limit = 8192;
    std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
    return limit / 2 > 0 ? limit / 2 : 1;
}

uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first half of a move, held back until the next event shows whether its other half follows.
struct TMoveFrom {
    uint32_t Cookie = 0;
    std::string Path;
    bool IsDir = false;
    bool Waiting = false;
};

// Maps each watch descriptor to its folder's relative path and turns events into paths through
// that map. Read passes buffers to Decode, Decode passes single events to Apply, and Apply pairs
// moves through FMoveFrom while adding and dropping watches as folders come and go. Watches follow
// a folder when it moves, so the map has to be rewritten at each folder move. The object owns the
// descriptor, and closing it also ends its watches.
class TInotifyWatch : public TChangeWatch {
public:
    TInotifyWatch(int fd, std::string root, const TWatchOptions& options)
        : FFd(fd), FRoot(std::move(root)), FOptions(options),
          FMaxWatches(options.MaxWatches ? options.MaxWatches : ShareOfWatchLimit()) {}
    ~TInotifyWatch() override { ::close(FFd); }

    int Fd() const override { return FFd; }

    size_t Watches() const { return FByWatch.size(); }

    void AddTree(const std::string& start) {
        WalkWatchedFolders(FRoot, start, [&](const std::string& rel, int) {
            if (FOptions.Cancel && FOptions.Cancel->load()) return false;
            // The walk stops when the limit is reached, or after the first folder when Subtree is
            // off.
            return AddWatch(rel) && FOptions.Subtree;
        });
    }

    // The root, then the folders a scan found, until the limit; those gone since are left out.
    void AddKnown(const std::vector<std::string>& folders) {
        // AddWatch also answers true for a folder that could not be opened, so the empty map is
        // what shows that the root failed.
        if (!AddWatch("") || FByWatch.empty() || !FOptions.Subtree) return;
        for (const std::string& rel : folders) {
            if (FOptions.Cancel && FOptions.Cancel->load()) return;
            if (!AddWatch(rel)) return;
        }
    }

    bool Read(std::vector<TWatchEvent>& out, std::string& error) override {
        const auto decode = [&](const uint8_t* bytes, size_t size) { Decode(bytes, size, out); };
        if (!ReadUntilEmpty(FFd, decode, error)) return false;
        // The pair of a move is queued together: a move-from left alone went out of the tree.
        FlushMoveFrom(out);
        return true;
    }

private:
    // False once no more watches may be added.
    bool AddWatch(const std::string& rel) {
        if (FByWatch.size() >= FMaxWatches) {
            Note(kNoteWatchLimit);
            return false;
        }
        // IN_ONLYDIR makes the call fail if a file has taken the folder's place since it was
        // listed. IN_EXCL_UNLINK stops events for entries that are unlinked but still open.
        uint32_t mask = IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                        IN_MOVED_TO;
        if (FOptions.Sizes) mask |= IN_MODIFY;
        const int wd = ::inotify_add_watch(FFd, AbsoluteOf(FRoot, rel).c_str(), mask);
        if (wd < 0) {
            if (errno != ENOSPC) return true;  // gone since it was listed
            Note(kNoteWatchLimit);
            // The kernel's limit was met first. Lowering our own to the number reached makes the
            // next call stop at the check above, until a watch is dropped.
            FMaxWatches = FByWatch.size();
            return false;
        }
        // The kernel returns the same descriptor for a folder already watched, so adding it again
        // only replaces its path.
        FByWatch[wd] = rel;
        return true;
    }

    void Decode(const uint8_t* buffer, size_t size, std::vector<TWatchEvent>& out) {
        size_t off = 0;
        while (kInotifyHeader <= size - off) {
            const int wd = static_cast<int>(ReadU32(buffer + off));
            const uint32_t mask = ReadU32(buffer + off + 4);
            const uint32_t cookie = ReadU32(buffer + off + 8);
            const uint32_t len = ReadU32(buffer + off + 12);
            // Keeps the name inside the buffer and `off` within `size`. A 5-byte name padded to 16
            // moves `off` on by 32.
            if (len > size - off - kInotifyHeader) break;
            const char* name = reinterpret_cast<const char*>(buffer + off + kInotifyHeader);
            Apply(wd, mask, cookie, std::string(name, strnlen(name, len)), out);
            off += kInotifyHeader + len;
        }
    }

    void Emit(std::vector<TWatchEvent>& out, std::string path, TWatchAction action) {
        // Modifications do not pass through here: they depend on Sizes, through the IN_MODIFY bit,
        // and not on Names.
        if (FOptions.Names) out.push_back({std::move(path), action});
    }

    void Apply(int wd, uint32_t mask, uint32_t cookie, const std::string& name, std::vector<TWatchEvent>& out) {
        if (mask & IN_Q_OVERFLOW) {
            // The other half of a waiting move may be among the lost events, so it is settled as a
            // removal first.
            FlushMoveFrom(out);
            Note(kNoteOverflow);
            return;
        }
        const auto folder = FByWatch.find(wd);
        if (mask & IN_IGNORED) {
            // The kernel sends this when a watch ends, for example because its folder was deleted.
            // After inotify_rm_watch the entry is already gone.
            if (folder != FByWatch.end()) FByWatch.erase(folder);
            return;
        }
        // Skips late events of a dropped watch, and events about the watched folder itself, which
        // carry no name.
        if (folder == FByWatch.end() || name.empty()) return;
        const std::string path = JoinRelative(folder->second, name);
        const bool isDir = (mask & IN_ISDIR) != 0;
        // Both halves of a move carry the same cookie, which tells it from an unrelated arrival.
        if ((mask & IN_MOVED_TO) && FMoveFrom.Waiting && FMoveFrom.Cookie == cookie) {
            Moved(path, isDir, out);
            return;
        }
        // Any other event means the pair is not coming. Flushing before this event is handled
        // keeps the removal in its place in the order.
        FlushMoveFrom(out);
        if (mask & IN_MOVED_FROM) {
            FMoveFrom = {cookie, path, isDir, true};
        } else if (mask & (IN_CREATE | IN_MOVED_TO)) {
            // A move-to without a waiting partner came from outside the tree, so it counts as an
            // addition.
            Emit(out, path, TWatchAction::Added);
            if (isDir && FOptions.Subtree) AddTree(path);
        } else if (mask & IN_DELETE) {
            Emit(out, path, TWatchAction::Removed);
        } else if (mask & IN_MODIFY) {
            out.push_back({path, TWatchAction::Modified});
        }
    }

    // A rename inside one folder is old/new; a move into another folder is a removal and an addition.
    void Moved(const std::string& to, bool isDir, std::vector<TWatchEvent>& out) {
        const std::string from = std::move(FMoveFrom.Path);
        FMoveFrom.Waiting = false;
        if (ParentOf(from) == ParentOf(to)) {
            Emit(out, from, TWatchAction::RenamedOld);
            Emit(out, to, TWatchAction::RenamedNew);
        } else {
            Emit(out, from, TWatchAction::Removed);
            Emit(out, to, TWatchAction::Added);
        }
        if (!isDir) return;
        // Covers the moved folder and those below it: for "a" moved to "b/a", "a/x" becomes "b/a"
        // + "/x".
        for (auto& [wd, rel] : FByWatch)
            if (IsAtOrBelow(rel, from)) rel = to + rel.substr(from.size());
    }

    void FlushMoveFrom(std::vector<TWatchEvent>& out) {
        if (!FMoveFrom.Waiting) return;
        FMoveFrom.Waiting = false;
        Emit(out, FMoveFrom.Path, TWatchAction::Removed);
        if (!FMoveFrom.IsDir) return;
        // The folder left the tree: its watches would report paths that are no longer here.
        for (auto it = FByWatch.begin(); it != FByWatch.end();) {
            if (IsAtOrBelow(it->second, FMoveFrom.Path)) {
                ::inotify_rm_watch(FFd, it->first);
                // Erasing now means the IN_IGNORED event that the removal causes finds no entry
                // and does nothing.
                it = FByWatch.erase(it);
            } else {
                ++it;
            }
        }
    }

    int FFd;
    std::string FRoot;
    TWatchOptions FOptions;
    size_t FMaxWatches;
    std::unordered_map<int, std::string> FByWatch;
    TMoveFrom FMoveFrom;
};

}  // namespace

std::unique_ptr<TChangeWatch> OpenInotifyWatch(const std::string& folder, const TWatchOptions& options,
                                               std::string& error) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    auto watch = std::make_unique<TInotifyWatch>(fd, folder, options);
    const auto known = options.KnownFolders ? options.KnownFolders() : nullptr;
    if (known) watch->AddKnown(*known);
    else watch->AddTree("");
    // Failed adds are not reported one by one, so an empty map is the sign that even the root was
    // refused. The watch's destructor closes `fd`.
    if (watch->Watches() == 0) {
        error = "the folder cannot be watched";
        return nullptr;
    }
    return watch;
}

}  // namespace dorvale
