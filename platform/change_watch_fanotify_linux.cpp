// fanotify on the watched folder's whole file system, reporting folder handles and names.
// A folder's handle no longer resolves once the folder is gone, so the handles of the tree's
// folders are learnt when the watch opens and as folders appear, and events are resolved
// through that map; events in folders outside the tree are dropped.
#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "change_watch_backends.h"
#include "change_watch_tree.h"

#ifndef AT_HANDLE_FID
// Supplies the flag where the system headers do not define it; HandleOf copes with a kernel that
// refuses it.
#define AT_HANDLE_FID 0x200
#endif

namespace dorvale {

namespace {

constexpr size_t kMetadataSize = 24;     // event_len, vers, reserved, metadata_len, mask, fd, pid
constexpr size_t kInfoHeaderSize = 4;    // info_type, pad, len
constexpr size_t kFsidSize = 8;
constexpr size_t kHandleHeaderSize = 8;  // handle_bytes, handle_type
// A handle that needs more room makes name_to_handle_at fail, and its folder is then not learnt.
constexpr size_t kMaxHandleBytes = 128;

// Copies with memcpy because a field in the event buffer need not be aligned for T. Callers check
// first that enough bytes remain.
template <typename T>
T ReadField(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A handle as the map's key: its type and bytes.
std::string HandleKey(int32_t type, const uint8_t* bytes, size_t size) {
    // Both parts are added with explicit lengths, since handle bytes may contain zeros. The fsid
    // is not part of the key: one mark covers one file system.
    std::string key(reinterpret_cast<const char*>(&type), sizeof type);
    key.append(reinterpret_cast<const char*>(bytes), size);
    return key;
}

// Asks first for a handle that only has to identify the folder, which more file systems can give.
// A kernel that does not know the flag answers EINVAL, and the second round asks without it; any
// other error ends the attempt.
bool HandleOf(int fd, std::string& key) {
    alignas(8) uint8_t storage[kHandleHeaderSize + kMaxHandleBytes];
    auto* handle = reinterpret_cast<file_handle*>(storage);
    for (const int flags : {AT_EMPTY_PATH | AT_HANDLE_FID, AT_EMPTY_PATH}) {
        // The call can overwrite this field with the real size, so the room is stated afresh for
        // each try.
        handle->handle_bytes = kMaxHandleBytes;
        int mountId = 0;
        if (::name_to_handle_at(fd, "", handle, &mountId, flags) == 0) {
            key = HandleKey(handle->handle_type, handle->f_handle, handle->handle_bytes);
            return true;
        }
        if (errno != EINVAL) return false;
    }
    return false;
}

struct TNamedFolder {
    std::string Key;   // the folder's handle
    std::string Name;  // the entry's name in it
};

// Turns the kernel's handle-based events into relative paths through FPaths. Read passes each
// buffer to Decode, which splits it into events; DecodeEvent collects an event's folder records
// and calls Added, Removed, Modified or Renamed, which look up paths and then update the map.
// Events must be handled in queue order, because each path is resolved with the map as the earlier
// events left it. The object owns the descriptor.
class TFanotifyWatch : public TChangeWatch {
public:
    TFanotifyWatch(int fd, std::string root, const TWatchOptions& options)
        : FFd(fd), FRoot(std::move(root)), FOptions(options) {}
    ~TFanotifyWatch() override { ::close(FFd); }

    int Fd() const override { return FFd; }

    bool LearnTree(const std::string& start) {
        bool rootKnown = false;
        // Runs at opening with an empty `start` and later with the path of a folder that appeared.
        // The result tells only whether `start` itself got a handle; a deeper folder without one
        // stays out of the map, and events in it are dropped.
        WalkWatchedFolders(FRoot, start, [&](const std::string& rel, int fd) {
            if (FOptions.Cancel && FOptions.Cancel->load()) return false;
            std::string key;
            if (HandleOf(fd, key)) {
                // Overwriting lets a folder that is learnt again take its latest path.
                FPaths[key] = rel;
                if (rel == start) rootKnown = true;
            }
            // Without Subtree the walk ends after its first folder, the root.
            return FOptions.Subtree;
        });
        return rootKnown;
    }

    // The root, then the folders a scan found, opened by path; those gone since are left out.
    bool LearnKnown(const std::vector<std::string>& folders) {
        // Only the root is required: without its handle, not even changes directly in the watched
        // folder could be resolved.
        if (!LearnOne("")) return false;
        if (!FOptions.Subtree) return true;
        for (const std::string& rel : folders) {
            if (FOptions.Cancel && FOptions.Cancel->load()) break;
            LearnOne(rel);
        }
        return true;
    }

    bool Read(std::vector<TWatchEvent>& out, std::string& error) override {
        return ReadUntilEmpty(FFd, [&](const uint8_t* bytes, size_t size) { Decode(bytes, size, out); }, error);
    }

private:
    bool LearnOne(const std::string& rel) {
        const int fd = OpenWatchedFolder(FRoot, rel);
        if (fd < 0) return false;
        std::string key;
        const bool known = HandleOf(fd, key);
        ::close(fd);
        if (known) FPaths[key] = rel;
        return known;
    }

    void Decode(const uint8_t* buffer, size_t size, std::vector<TWatchEvent>& out) {
        size_t off = 0;
        while (kMetadataSize <= size - off) {
            const uint32_t eventLen = ReadField<uint32_t>(buffer + off);
            const uint16_t metadataLen = ReadField<uint16_t>(buffer + off + 6);
            // An event shorter than its fixed part could keep the loop from advancing, and one
            // longer than the rest would be read past the buffer. Since `off` never passes `size`,
            // the unsigned subtraction in the loop condition cannot wrap.
            if (eventLen < kMetadataSize || eventLen > size - off || metadataLen > eventLen) break;
            const uint64_t mask = ReadField<uint64_t>(buffer + off + 8);
            const int32_t fd = ReadField<int32_t>(buffer + off + 16);
            // Events that report handles normally carry no descriptor (-1); one that does arrive
            // would leak if left open.
            if (fd >= 0) ::close(fd);
            // An overflow event names no folder, so it becomes a note instead of a path.
            if (mask & FAN_Q_OVERFLOW) Note(kNoteOverflow);
            else DecodeEvent(mask, buffer + off + metadataLen, eventLen - metadataLen, out);
            off += eventLen;
        }
    }

    void DecodeEvent(uint64_t mask, const uint8_t* info, size_t size, std::vector<TWatchEvent>& out) {
        TNamedFolder plain, from, to;
        bool hasPlain = false, hasFrom = false, hasTo = false;
        size_t off = 0;
        // Walks the variable-length records behind the metadata. A rename carries its old and new
        // folder in two records whose order does not matter here, because each is filed by its
        // type.
        while (kInfoHeaderSize <= size - off) {
            const uint8_t type = info[off];
            const uint16_t len = ReadField<uint16_t>(info + off + 2);
            if (len < kInfoHeaderSize || len > size - off) break;
            TNamedFolder named;
            if (DecodeFidName(info + off, len, named)) {
                if (type == FAN_EVENT_INFO_TYPE_DFID_NAME) plain = std::move(named), hasPlain = true;
                else if (type == FAN_EVENT_INFO_TYPE_OLD_DFID_NAME) from = std::move(named), hasFrom = true;
                else if (type == FAN_EVENT_INFO_TYPE_NEW_DFID_NAME) to = std::move(named), hasTo = true;
            }
            off += len;
        }
        const bool isDir = (mask & FAN_ONDIR) != 0;
        // The first match wins, so one event takes a single branch. A rename needs both ends to be
        // decoded.
        if ((mask & FAN_RENAME) && hasFrom && hasTo) Renamed(from, to, isDir, out);
        else if (hasPlain && (mask & FAN_DELETE)) Removed(plain, isDir, out);
        else if (hasPlain && (mask & FAN_CREATE)) Added(plain, isDir, out);
        else if (hasPlain && (mask & FAN_MODIFY)) Modified(plain, out);
    }

    // One DFID_NAME record: header, fsid, file handle, then the NUL-terminated name.
    static bool DecodeFidName(const uint8_t* record, size_t len, TNamedFolder& named) {
        // The handle header starts at 4 + 8 = 12 and its bytes at 20, so with an 8-byte handle the
        // name starts at 28. Each length is compared with what remains before it is used, which
        // keeps the subtractions from wrapping.
        const size_t handleAt = kInfoHeaderSize + kFsidSize;
        if (handleAt > len || kHandleHeaderSize > len - handleAt) return false;
        const uint32_t bytes = ReadField<uint32_t>(record + handleAt);
        const int32_t type = ReadField<int32_t>(record + handleAt + 4);
        const size_t bytesAt = handleAt + kHandleHeaderSize;
        if (bytes > len - bytesAt) return false;
        named.Key = HandleKey(type, record + bytesAt, bytes);
        const char* name = reinterpret_cast<const char*>(record + bytesAt + bytes);
        named.Name.assign(name, strnlen(name, len - bytesAt - bytes));
        // The name "." stands for the folder itself, not for an entry in it.
        return !named.Name.empty() && named.Name != ".";
    }

    bool PathOf(const TNamedFolder& named, std::string& path) const {
        const auto it = FPaths.find(named.Key);
        // The mark covers the whole file system, so an unknown handle is the ordinary case of a
        // change outside the tree.
        if (it == FPaths.end()) return false;
        path = JoinRelative(it->second, named.Name);
        return true;
    }

    void Modified(const TNamedFolder& named, std::vector<TWatchEvent>& out) {
        std::string path;
        if (PathOf(named, path)) out.push_back({path, TWatchAction::Modified});
    }

    void Removed(const TNamedFolder& named, bool isDir, std::vector<TWatchEvent>& out) {
        std::string path;
        if (!PathOf(named, path)) return;
        if (FOptions.Names) out.push_back({path, TWatchAction::Removed});
        // Done even when names are not reported, since the map must follow the tree for
        // modifications to resolve. It comes after the path has been looked up.
        if (isDir) Forget(path);
    }

    void Added(const TNamedFolder& named, bool isDir, std::vector<TWatchEvent>& out) {
        std::string path;
        if (!PathOf(named, path)) return;
        if (FOptions.Names) out.push_back({path, TWatchAction::Added});
        // Events from inside the new folder resolve only once its handle is known. The walk also
        // learns folders already created or moved in below it.
        if (isDir && FOptions.Subtree) LearnTree(path);
    }

    // Inside one folder old/new; between folders, or across the tree's edge, removal and addition.
    void Renamed(const TNamedFolder& from, const TNamedFolder& to, bool isDir, std::vector<TWatchEvent>& out) {
        std::string oldPath, newPath;
        const bool inside = PathOf(from, oldPath);
        const bool arrives = PathOf(to, newPath);
        // Equal keys mean the same parent folder, so this is a plain rename.
        if (inside && arrives && from.Key == to.Key) {
            if (FOptions.Names) {
                out.push_back({oldPath, TWatchAction::RenamedOld});
                out.push_back({newPath, TWatchAction::RenamedNew});
            }
        } else {
            if (inside && FOptions.Names) out.push_back({oldPath, TWatchAction::Removed});
            if (arrives && FOptions.Names) out.push_back({newPath, TWatchAction::Added});
        }
        if (!isDir) return;
        if (inside && arrives) {
            // Handles survive a move, so only the paths change: when "a/b" becomes "c/b", "a/b/x"
            // keeps its "/x" and becomes "c/b/x".
            for (auto& [key, rel] : FPaths)
                if (IsAtOrBelow(rel, oldPath)) rel = newPath + rel.substr(oldPath.size());
        } else if (inside) {
            Forget(oldPath);
        } else if (arrives && FOptions.Subtree) {
            // A folder from outside the tree brings sub-folders that were never learnt.
            LearnTree(newPath);
        }
    }

    void Forget(const std::string& path) {
        for (auto it = FPaths.begin(); it != FPaths.end();)
            it = IsAtOrBelow(it->second, path) ? FPaths.erase(it) : std::next(it);
    }

    int FFd;
    std::string FRoot;
    TWatchOptions FOptions;
    std::unordered_map<std::string, std::string> FPaths;  // folder handle -> relative path
};

}  // namespace

std::unique_ptr<TChangeWatch> OpenFanotifyWatch(const std::string& folder, const TWatchOptions& options,
                                                std::string& error) {
    const int fd = ::fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_CLOEXEC | FAN_NONBLOCK,
                                   O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    uint64_t mask = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_ONDIR;
    if (options.Sizes) mask |= FAN_MODIFY;
    // The mark is set before the tree is learnt, so changes made during the walk wait in the queue
    // instead of being missed.
    if (::fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, mask, AT_FDCWD, folder.c_str()) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // From here the watch owns `fd`, so the failure below needs no close of its own.
    auto watch = std::make_unique<TFanotifyWatch>(fd, folder, options);
    const auto known = options.KnownFolders ? options.KnownFolders() : nullptr;
    if (known ? !watch->LearnKnown(*known) : !watch->LearnTree("")) {
        error = "the folder has no file handle";
        return nullptr;
    }
    return watch;
}

}  // namespace dorvale
