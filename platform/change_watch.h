// TChangeWatch: the kernel's change notification for one folder and everything below it,
// without Qt. fanotify (FAN_REPORT_DFID_NAME on the folder's whole file system) where the
// process may mark file systems, else inotify with one watch per folder. Paths are relative
// to the watched folder, joined with "/", and come in the kernel's order.
//
// Call order: OpenChangeWatch (walks the tree to add watches or learn folder handles, so it
// belongs on a worker thread) -> poll Fd() for input -> Read -> ... -> destroy.
// Threading: one thread uses a watch.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorvale {

enum class TWatchAction { Added, Removed, Modified, RenamedOld, RenamedNew };

struct TWatchEvent {
    std::string Path;  // name bytes relative to the watched folder
    TWatchAction Action = TWatchAction::Added;
};

enum class TWatchBackend { Auto, Fanotify, Inotify };

// Conditions a watch reports once each through TakeNotes.
constexpr uint32_t kNoteWatchLimit = 1;  // some folders are not watched
constexpr uint32_t kNoteOverflow = 2;    // the kernel's queue overflowed: changes were lost

class TChangeWatch;

struct TWatchOptions {
    bool Names = true;   // additions, removals, renames
    bool Sizes = false;  // modifications
    bool Subtree = true; // everything below the folder, not only its own entries
    TWatchBackend Backend = TWatchBackend::Auto;
    // inotify watches this watch may take; 0: half of fs.inotify.max_user_watches, which
    // other programs need too.
    size_t MaxWatches = 0;
    // Set from another thread to end the opening walk of a large tree early.
    const std::atomic<bool>* Cancel = nullptr;
    // The folders below the watched one as a finished scan found them (relative paths,
    // parents first), asked for on the watch's thread instead of walking the disk again;
    // null, or a null answer: walk.
    std::function<std::shared_ptr<const std::vector<std::string>>()> KnownFolders;
    // Opens the watch in place of the kernel's (tests inject overflows and failures); null:
    // fanotify or inotify.
    std::function<std::unique_ptr<TChangeWatch>(const std::string& folder, std::string& error)> Open;
};

class TChangeWatch {
public:
    virtual ~TChangeWatch() = default;
    // Readable when events wait.
    virtual int Fd() const = 0;
    // Appends what is ready, without blocking. False when the watch broke (the descriptor
    // failed); `error` names the system's message then.
    virtual bool Read(std::vector<TWatchEvent>& out, std::string& error) = 0;
    // The notes raised since the last call (kNote* bits).
    uint32_t TakeNotes() {
        const uint32_t n = FNotes;
        FNotes = 0;
        return n;
    }

protected:
    void Note(uint32_t note) { FNotes |= note; }

private:
    uint32_t FNotes = 0;
};

// Null with `error` when `folder` cannot be watched at all.
std::unique_ptr<TChangeWatch> OpenChangeWatch(const std::string& folder, const TWatchOptions& options,
                                              std::string& error);

// Whether this process may mark whole file systems (CAP_SYS_ADMIN).
bool MayMarkFileSystems();

}  // namespace dorvale
