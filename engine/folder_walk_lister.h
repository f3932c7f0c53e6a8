// Lists folders ahead of the walk on a pool of threads. The walk asks for each folder's
// listing in its own order, batch by batch; the threads list the folders that the walk will
// need first (the earliest in depth-first order), so its order never depends on the threads.
// Call order: Root -> NextBatch(node) until it reports the last batch, for each folder in walk
// order -> Release(node)
// once a folder's subtree is finished -> Stop (or destruction) ends and joins the threads.
// Threading: one thread (the walk's) calls the public members; with `threads` = 1 it lists
// everything itself and no other thread exists, with more it lists only what no listing thread
// has taken yet.
// Written in three files: scheduling (folder_walk_lister.cpp), the descriptor budget (_fds)
// and reading one folder with its statx work split (_stat).
#pragma once
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "short_locks.h"
#include "folder_walk_entry.h"

namespace dorvale {

struct TWalkNode;

struct TListingBatch {
    // Empty again, keeping its memory for the next listing.
    void Clear();
    void AddSubfolderName(std::string_view name);
    // Calls `f(name)` for each subfolder's name, in order.
    template <typename F>
    void ForEachSubfolderName(F&& f) const {
        for (size_t pos = 0; pos < SubfolderNameBytes.size();) {
            const std::string_view name(SubfolderNameBytes.data() + pos);
            f(name);
            pos += name.size() + 1;
        }
    }

    std::vector<TListedEntry> Entries;
    std::vector<char16_t> Names;
    std::vector<TWalkNode*> Subfolders;          // one per FolderToEnter entry, in order
    // Their names, filled while listing and copied into the nodes: one buffer, not a string
    // each, every name ended by a 0.
    std::string SubfolderNameBytes;
    uint32_t SubfolderNameCount = 0;
    std::unique_ptr<TListingBatch> NextReady;    // queue link while the batch waits for the walk
};

// A folder the walk will enter. The fields below the name are guarded by the lister's mutex;
// State, OpenFailed and the ready batches are changed under Ready as well, so that the walk can
// take a batch holding only that.
struct TWalkNode {
    enum class TState : uint8_t { Pending, Listing, Done };

    // Back to a fresh node for reuse.
    void Reset() {
        Parent = nullptr;
        Name.clear();
        Depth = Index = 0;
        State = TState::Pending;
        OpenFailed = Unreadable = ListedByWalk = FdKept = false;
        Fd = -1;
        FdUsers = Holds = SubfolderCount = 0;
        ReadyHead.reset();
        ReadyTail = nullptr;
    }

    TWalkNode* Parent = nullptr;
    std::string Name;  // bytes; the root's is its path
    uint32_t Depth = 0;
    uint32_t Index = 0;  // among the parent's subfolders

    TState State = TState::Pending;
    bool OpenFailed = false;
    bool Unreadable = false;    // it could not be opened or read to its end, and still exists
    bool ListedByWalk = false;  // the walk's own thread lists it
    bool FdKept = false;        // Fd counts against the budget of kept descriptors
    int Fd = -1;
    uint32_t FdUsers = 0;      // threads using Fd right now
    uint32_t Holds = 0;        // subfolders not yet opened (and the walk's hold on the root)
    uint32_t SubfolderCount = 0;
    std::unique_ptr<TListingBatch> ReadyHead;  // batches listed ahead, oldest first
    TListingBatch* ReadyTail = nullptr;
    TSpinLock Ready;
};

// What NextBatch hands the walk.
struct TNextBatch {
    std::unique_ptr<TListingBatch> Batch;  // null when nothing more comes
    bool Last = true;                      // the folder's listing is complete
    bool OpenFailed = false;               // the folder could not be opened: no entries at all
    bool Unreadable = false;               // with Last: entries were lost (not a folder that vanished)
};

class TWalkLister {
public:
    // `threads` listing threads (1: the calling thread alone); at most `maxOpenFolders`
    // descriptors are kept for folders whose subfolders wait to be opened, and listing pauses
    // while batches of `maxAhead` entries wait for the walk. When the process runs out of
    // descriptors, kept ones are closed and the listing threads retire: the walk's own thread
    // lists the rest, and fails only when it cannot open a folder even then.
    TWalkLister(TDirCalls& calls, int threads, int maxOpenFolders, size_t maxAhead);
    ~TWalkLister();
    TWalkLister(const TWalkLister&) = delete;
    TWalkLister& operator=(const TWalkLister&) = delete;

    // Folders listed but not entered; set before Root.
    void ExcludeFolders(TFolderExclusion exclude) { FExclude = std::move(exclude); }
    TWalkNode* Root(const std::string& path);
    // The next batch of `node`'s listing, in order; lists the folder on the calling thread when
    // no other thread has taken it yet.
    TNextBatch NextBatch(TWalkNode* node);
    // `node` and everything below it are finished; its memory is reused.
    void Release(TWalkNode* node) { FToRelease.push_back(node); }
    // A batch the walk has entered, handed back for another listing.
    void Recycle(std::unique_ptr<TListingBatch> batch);
    void Stop();
    // A listing thread's failure, empty when none.
    std::string Error();

private:
    struct TDepthFirst {
        bool operator()(const TWalkNode* a, const TWalkNode* b) const;
    };
    // The heap of pending folders keeps the earliest on top.
    struct TLaterFirst {
        bool operator()(const TWalkNode* a, const TWalkNode* b) const { return TDepthFirst()(b, a); }
    };
    // Per listing thread: its getdents buffer, and what it does once it has let go of the lock
    // (closing descriptors and waking threads take system calls that nobody should wait for).
    struct TThreadWork {
        explicit TThreadWork(TDirCalls& calls) : Reader(calls) {}
        bool HasDeferred() const { return !ToClose.empty() || WakeIdle > 0 || WakeWalk; }
        TFolderReader Reader;
        std::vector<std::unique_ptr<TListingBatch>> Spare;  // batches to list into
        std::vector<int> ToClose;
        size_t WakeIdle = 0;
        bool WakeWalk = false;
    };
    // How a folder is opened: from its parent's descriptor, or name by name from the nearest
    // ancestor that has one.
    struct TOpenPlan {
        TWalkNode* Base = nullptr;  // null for the root
        int BaseFd = -1;
        std::vector<const TWalkNode*> Chain;  // folders between Base and the parent, top down
        std::optional<uint64_t> Device;
    };
    struct TOpened {
        int Fd = -1;        // or -errno
        int ParentFd = -1;  // the parent reopened through Chain
        std::optional<uint64_t> Device;
    };
    // A large read is stated in parts by whichever threads are idle, the reading one included.
    struct TStatPart {
        size_t Begin = 0;
        size_t End = 0;
        TListingBatch Out;
    };
    struct TStatJob {
        const TFolderReader* Reader = nullptr;
        int Fd = -1;
        std::optional<uint64_t> Device;
        std::vector<TStatPart> Parts;
        size_t NextPart = 0;
        size_t PartsDone = 0;
    };
    using TLock = std::unique_lock<TAdaptiveMutex>;

    void WorkerMain();
    void StartWorkers(int count);
    TWalkNode* TakeNext();
    bool MayList(const TWalkNode* node) const;
    static bool Within(const TWalkNode* node, const TWalkNode* top);
    static bool OutOfDescriptors(int fd) { return fd == -EMFILE || fd == -ENFILE; }
    TOpenPlan PlanOpen(TWalkNode* node);
    TOpened ExecuteOpen(const TOpenPlan& plan, const TWalkNode* node);
    bool FinishOpen(const TOpenPlan& plan, TWalkNode* node, const TOpened& opened, TThreadWork& work);
    void SettlePlan(const TOpenPlan& plan, TWalkNode* node, const TOpened& opened, TThreadWork& work);
    void GiveBack(const TOpenPlan& plan, TWalkNode* node, const TOpened& opened, TThreadWork& work);
    bool OpenForWalk(TWalkNode* node, TLock& lock);
    void EnterScarcity(TThreadWork& work);
    bool WaitForDescriptors(TLock& lock);
    void Retire();
    void ListFolder(TWalkNode* node, TThreadWork& work, TLock& lock);
    TBatch ReadInto(int fd, const std::optional<uint64_t>& device, TListingBatch& batch, TThreadWork& work);
    size_t StatPartsWanted(size_t names);
    void StatInParts(int fd, const std::optional<uint64_t>& device, TListingBatch& batch, TThreadWork& work,
                     size_t parts);
    void RunStatPart(TStatJob& job, TLock& lock);
    TNextBatch NextBatchLocked(TWalkNode* node, TLock& lock);
    bool HelpWhileWaiting(TLock& lock);
    void Queue(TWalkNode* node, std::unique_ptr<TListingBatch> batch, TThreadWork& work);
    void Publish(TWalkNode* node, TListingBatch& batch, TThreadWork& work);
    void FinishListing(TWalkNode* node, TThreadWork& work, bool readFailed);
    void DropFdUser(TWalkNode* node, TThreadWork& work);
    void DropHold(TWalkNode* node, TThreadWork& work);
    void CloseIfUnused(TWalkNode* node, TThreadWork& work);
    void RunDeferred(TThreadWork& work);
    std::unique_ptr<TListingBatch> TakeBatch(TThreadWork& work);
    std::unique_ptr<TListingBatch> PopReady(TWalkNode* node, bool& last, bool& unreadable);
    void BatchTaken(size_t entries);
    void MarkDone(TWalkNode* node, bool openFailed, bool unreadable);
    void WakeWalk(const TWalkNode* node, TThreadWork& work);
    void StopLocked();
    void ReleaseNodes();
    TWalkNode* NewNode();
    void PushPending(TWalkNode* node);
    TWalkNode* PopPending();
    void RemovePending(TWalkNode* node);

    TDirCalls& FCalls;
    TFolderExclusion FExclude;  // read by every listing thread, never changed while they run
    const int FThreads;
    size_t FMaxKept;
    const size_t FMaxAhead;
    TAdaptiveMutex FMutex;
    std::condition_variable_any FIdleCv;  // idle listing threads: a folder to list, or stop
    std::condition_variable_any FRoomCv;  // listing threads ahead of the walk: room, or stop
    std::condition_variable_any FWalkCv;  // the walk: a batch of the folder it waits for
    std::condition_variable_any FJobCv;   // a reading thread: every part of its job is done
    std::condition_variable_any FRetiredCv;  // the walk: a listing thread has ended
    std::deque<TStatJob*> FStatJobs;      // jobs with parts nobody has taken yet
    // Batches go back and forth between the walk and the listing threads in groups, keeping
    // their memory: with few heaps shared by many threads, allocating each anew makes the
    // threads wait on the heap's lock.
    static constexpr size_t kSpareGroup = 16;
    static constexpr size_t kMaxSpare = 512;
    static constexpr size_t kMaxSpareEntries = 128;
    TAdaptiveMutex FSpareMutex;
    std::vector<std::unique_ptr<TListingBatch>> FSpare;
    static constexpr size_t kHardAheadFactor = 4;
    // Names per part of a read stated by several threads: enough to outweigh the hand-over.
    static constexpr size_t kMinStatPart = 64;

    std::vector<TWalkNode*> FPending;  // a heap: the earliest in depth-first order on top
    std::deque<TWalkNode> FNodes;
    std::vector<TWalkNode*> FFreeNodes;
    std::vector<TWalkNode*> FToRelease;  // the walk's, handed back at its next NextBatch
    TWalkNode* FWanted = nullptr;        // the folder the walk reads now
    TWalkNode* FBoost = nullptr;         // listed with everything below it even past the limit
    bool FWalkWaiting = false;
    std::atomic<size_t> FBuffered{0};
    std::atomic<bool> FAheadFull{false};  // set at the limit, cleared at half of it: threads wake in groups
    size_t FKept = 0;
    int FIdle = 0;
    int FRoomWaiters = 0;
    bool FStop = false;
    bool FScarce = false;  // descriptors ran out: listing threads retire, the walk lists alone
    int FWorkersAlive = 0;
    std::optional<uint64_t> FWalkDevice;  // the root's device: folders on others are not entered
    std::string FError;
    TThreadWork FWalkWork;
    std::vector<std::thread> FWorkers;
};

}  // namespace dorvale
