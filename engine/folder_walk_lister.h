// Lists folders ahead of the walk on a pool of threads. The walk asks for each folder's
// listing in its own order, batch by batch; the threads list the folders that the walk will
// need first (the earliest in depth-first order), so its order never depends on the threads.
// Call order: Root -> NextBatch(node) until null, for each folder in walk order -> Release(node)
// once a folder's subtree is finished -> Stop (or destruction) ends and joins the threads.
// Threading: one thread (the walk's) calls the public members; with `threads` = 1 it lists
// everything itself and no other thread exists.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "folder_walk_entry.h"

namespace dorvale {

struct TWalkNode;

struct TListingBatch {
    std::vector<TListedEntry> Entries;
    std::vector<char16_t> Names;
    std::vector<TWalkNode*> Subfolders;          // one per FolderToEnter entry, in order
    std::vector<std::string> SubfolderNames;     // filled while listing, moved into the nodes
    std::unique_ptr<TListingBatch> NextReady;    // queue link while the batch waits for the walk
};

// A folder the walk will enter. The fields below the name are guarded by the lister's mutex.
struct TWalkNode {
    enum class TState : uint8_t { Pending, Listing, Done };

    TWalkNode* Parent = nullptr;
    std::string Name;  // bytes; the root's is its path
    uint32_t Depth = 0;
    uint32_t Index = 0;  // among the parent's subfolders

    TState State = TState::Pending;
    bool OpenFailed = false;
    bool ListedByWalk = false;  // the walk's own thread lists it
    bool FdKept = false;        // Fd counts against the budget of kept descriptors
    int Fd = -1;
    uint32_t FdUsers = 0;      // threads using Fd right now
    uint32_t Holds = 0;        // subfolders not yet opened (and the walk's hold on the root)
    uint32_t SubfolderCount = 0;
    std::unique_ptr<TListingBatch> ReadyHead;  // batches listed ahead, oldest first
    TListingBatch* ReadyTail = nullptr;
};

class TWalkLister {
public:
    // `threads` listing threads in all, the calling one included; at most `maxOpenFolders`
    // descriptors are kept for folders whose subfolders wait to be opened.
    TWalkLister(TDirCalls& calls, int threads, int maxOpenFolders);
    ~TWalkLister();
    TWalkLister(const TWalkLister&) = delete;
    TWalkLister& operator=(const TWalkLister&) = delete;

    TWalkNode* Root(const std::string& path);
    // The next batch of `node`'s listing; null once it is complete, could not be opened, or the
    // lister stopped.
    std::unique_ptr<TListingBatch> NextBatch(TWalkNode* node);
    bool OpenFailed(const TWalkNode* node);
    // `node` and everything below it are finished; its memory is reused.
    void Release(TWalkNode* node);
    void Stop();
    // A listing thread's failure, empty when none.
    std::string Error();

    // Batches listed ahead may hold this many entries before the threads wait for the walk.
    static constexpr size_t kMaxBufferedEntries = 1 << 15;

private:
    struct TDepthFirst {
        bool operator()(const TWalkNode* a, const TWalkNode* b) const;
    };
    using TLock = std::unique_lock<std::mutex>;

    void WorkerMain();
    void StartWorkers(int count);
    bool BeginListing(TWalkNode* node, TLock& lock);
    void ListAll(TWalkNode* node, TFolderReader& reader, TLock& lock);
    int OpenNode(TWalkNode* node, TLock& lock);
    int ReopenParentAndOpen(TWalkNode* node, TLock& lock);
    TBatch ReadOneBatch(TWalkNode* node, TFolderReader& reader, TListingBatch& batch, TLock& lock);
    void Publish(TWalkNode* node, TListingBatch& batch);
    void FinishListing(TWalkNode* node, TLock& lock);
    void DropFdUser(TWalkNode* node, TLock& lock);
    void DropHold(TWalkNode* node, TLock& lock);
    void CloseIfUnused(TWalkNode* node, TLock& lock);
    void CloseUnlocked(int fd, TLock& lock);
    void WakeWalk(const TWalkNode* node);
    void StopLocked();
    TWalkNode* NewNode();

    TDirCalls& FCalls;
    const int FThreads;
    const size_t FMaxKept;
    std::mutex FMutex;
    std::condition_variable FIdleCv;  // idle listing threads: a folder to list, or stop
    std::condition_variable FRoomCv;  // listing threads ahead of the walk: room, or stop
    std::condition_variable FWalkCv;  // the walk: a batch of the folder it waits for
    std::set<TWalkNode*, TDepthFirst> FPending;
    std::deque<TWalkNode> FNodes;
    std::vector<TWalkNode*> FFreeNodes;
    TWalkNode* FWanted = nullptr;   // the folder the walk reads now
    bool FWalkWaiting = false;
    size_t FBuffered = 0;
    size_t FKept = 0;
    int FIdle = 0;
    int FRoomWaiters = 0;
    bool FStop = false;
    std::optional<uint64_t> FWalkDevice;  // the root's device: folders on others are not entered
    std::string FError;
    TFolderReader FWalkReader;
    std::vector<std::thread> FWorkers;
};

}  // namespace dorvale
