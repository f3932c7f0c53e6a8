// TWalkLister's scheduling: the listing threads, which folder is listed next, and handing
// finished listings to the walk.
#include "folder_walk_lister.h"

#include <algorithm>
#include <system_error>

#include "exception_text.h"

namespace dorvale {

bool TWalkLister::TDepthFirst::operator()(const TWalkNode* a, const TWalkNode* b) const {
    if (a == b) return false;
    const TWalkNode* x = a;
    const TWalkNode* y = b;
    while (x->Depth > y->Depth) x = x->Parent;
    while (y->Depth > x->Depth) y = y->Parent;
    if (x == y) return a->Depth < b->Depth;
    while (x->Parent != y->Parent) {
        x = x->Parent;
        y = y->Parent;
    }
    return x->Index < y->Index;
}

TWalkLister::TWalkLister(TDirCalls& calls, int threads, int maxOpenFolders, size_t maxAhead)
    : FCalls(calls),
      FThreads(std::max(threads, 1)),
      FMaxKept(static_cast<size_t>(std::max(maxOpenFolders, 1))),
      FMaxAhead(std::max<size_t>(maxAhead, 1)),
      FWalkWork(calls) {}

TWalkLister::~TWalkLister() {
    Stop();
    RunDeferred(FWalkWork);
    for (TWalkNode& n : FNodes)
        if (n.Fd >= 0) FCalls.Close(n.Fd);
}

TWalkNode* TWalkLister::Root(const std::string& path) {
    TWalkNode* root;
    {
        TLock lock(FMutex);
        root = NewNode();
        root->Name = path;
        root->Holds = 1;  // the walk's own: the root stays open to reopen folders from
        PushPending(root);
    }
    // The walk's own thread mostly waits for the folder it needs next, which a listing thread
    // has usually taken already; so it is not counted, unless it is the only one.
    StartWorkers(FThreads > 1 ? FThreads : 0);
    return root;
}

void TWalkLister::StartWorkers(int count) {
    for (int i = 0; i < count; ++i) {
        {
            TLock lock(FMutex);
            ++FWorkersAlive;
        }
        try {
            FWorkers.emplace_back([this] { WorkerMain(); });
        } catch (const std::system_error&) {
            Retire();
            break;  // fewer threads only make the walk slower
        }
    }
}

void TWalkLister::StopLocked() {
    FStop = true;
    FIdleCv.notify_all();
    FRoomCv.notify_all();
    FWalkCv.notify_all();
}

void TWalkLister::Stop() {
    {
        TLock lock(FMutex);
        StopLocked();
    }
    for (std::thread& t : FWorkers)
        if (t.joinable()) t.join();
    FWorkers.clear();
}

std::string TWalkLister::Error() {
    TLock lock(FMutex);
    return FError;
}

TWalkNode* TWalkLister::NewNode() {
    if (FFreeNodes.empty()) return &FNodes.emplace_back();
    TWalkNode* n = FFreeNodes.back();
    FFreeNodes.pop_back();
    return n;
}

void TWalkLister::ReleaseNodes() {
    // After a stop, folders the walk took as finished may still be in a thread's hands.
    if (FStop) FToRelease.clear();
    for (TWalkNode* n : FToRelease) {
        if (n == FBoost) FBoost = nullptr;
        n->Reset();
        FFreeNodes.push_back(n);
    }
    FToRelease.clear();
}

void TWalkLister::WakeWalk(const TWalkNode* node, TThreadWork& work) {
    if (FWalkWaiting && FWanted == node) work.WakeWalk = true;
}

void TWalkLister::RunDeferred(TThreadWork& work) {
    for (int fd : work.ToClose) FCalls.Close(fd);
    work.ToClose.clear();
    for (; work.WakeIdle > 0; --work.WakeIdle) FIdleCv.notify_one();
    if (work.WakeWalk) FWalkCv.notify_one();
    work.WakeWalk = false;
}

bool TWalkLister::Within(const TWalkNode* node, const TWalkNode* top) {
    while (node && node->Depth > top->Depth) node = node->Parent;
    return node == top;
}

// Past the limit of entries listed ahead, listing goes on only below the folder the walk waits
// for (the walk needs all of it first), up to a hard limit.
bool TWalkLister::MayList(const TWalkNode* node) const {
    if (!FAheadFull || FWanted == node) return true;
    return FBoost && FBuffered < kHardAheadFactor * FMaxAhead && Within(node, FBoost);
}

TWalkNode* TWalkLister::TakeNext() {
    if (FPending.empty() || !MayList(FPending.front())) return nullptr;
    TWalkNode* node = PopPending();
    std::lock_guard ready(node->Ready);
    node->State = TWalkNode::TState::Listing;
    return node;
}

void TWalkLister::WorkerMain() {
    TLock lock(FMutex, std::defer_lock);
    try {
        TThreadWork work(FCalls);
        lock.lock();
        while (!FStop && !FScarce) {
            if (!FStatJobs.empty()) {
                RunStatPart(*FStatJobs.front(), lock);
            } else if (TWalkNode* node = TakeNext()) {
                ListFolder(node, work, lock);
            } else if (work.HasDeferred()) {
                lock.unlock();
                RunDeferred(work);
                lock.lock();
            } else {
                ++FIdle;
                FIdleCv.wait(lock);
                --FIdle;
            }
        }
        lock.unlock();
        RunDeferred(work);
    } catch (const std::exception& e) {
        if (!lock.owns_lock()) lock.lock();
        if (FError.empty()) FError = ExceptionText(e);
        StopLocked();
        lock.unlock();
    }
    Retire();
}

void TWalkLister::Retire() {
    TLock lock(FMutex);
    --FWorkersAlive;
    FRetiredCv.notify_all();
}

// Lists a folder this thread has taken. Entered and left with the lock held; most folders need
// it only once more, after their first two reads.
void TWalkLister::ListFolder(TWalkNode* node, TThreadWork& work, TLock& lock) {
    const TOpenPlan plan = PlanOpen(node);
    lock.unlock();
    RunDeferred(work);
    const TOpened opened = ExecuteOpen(plan, node);
    if (OutOfDescriptors(opened.Fd)) {
        lock.lock();
        GiveBack(plan, node, opened, work);
        return;
    }
    const std::optional<uint64_t> device = plan.Base ? plan.Device : opened.Device;
    std::unique_ptr<TListingBatch> first, second;
    TBatch result = TBatch::Failed;
    if (opened.Fd >= 0) {
        first = TakeBatch(work);
        result = ReadInto(opened.Fd, device, *first, work);
        if (result == TBatch::Entries) {
            second = TakeBatch(work);
            result = ReadInto(opened.Fd, device, *second, work);
        }
    }
    lock.lock();
    if (!FinishOpen(plan, node, opened, work)) return;
    Queue(node, std::move(first), work);
    Queue(node, std::move(second), work);
    while (result == TBatch::Entries && !FStop) {
        // A thread about to retire finishes its folder first, whatever is waiting.
        while (!MayList(node) && !FStop && !FScarce) {
            ++FRoomWaiters;
            FRoomCv.wait(lock);
            --FRoomWaiters;
        }
        if (FStop) break;
        lock.unlock();
        RunDeferred(work);
        std::unique_ptr<TListingBatch> batch = TakeBatch(work);
        result = ReadInto(opened.Fd, device, *batch, work);
        lock.lock();
        Queue(node, std::move(batch), work);
    }
    FinishListing(node, work, result == TBatch::Failed);
}

TNextBatch TWalkLister::NextBatch(TWalkNode* node) {
    TNextBatch next;
    {
        // Most batches wait ready when the walk comes for them: take them without the mutex.
        bool last = false, unreadable = false;
        std::unique_lock ready(node->Ready);
        if (std::unique_ptr<TListingBatch> batch = PopReady(node, last, unreadable)) {
            ready.unlock();
            BatchTaken(batch->Entries.size());
            return {std::move(batch), last, false, unreadable};
        }
        if (node->State == TWalkNode::TState::Done) return {nullptr, true, node->OpenFailed, node->Unreadable};
    }
    {
        TLock lock(FMutex);
        next = NextBatchLocked(node, lock);
    }
    RunDeferred(FWalkWork);
    return next;
}

TNextBatch TWalkLister::NextBatchLocked(TWalkNode* node, TLock& lock) {
    ReleaseNodes();
    if (FWanted != node) {
        FWanted = node;
        if (FBoost && !Within(node, FBoost)) FBoost = nullptr;
        if (FRoomWaiters > 0) FRoomCv.notify_all();
    }
    for (;;) {
        bool last = false, unreadable = false;
        std::unique_ptr<TListingBatch> batch;
        {
            std::lock_guard ready(node->Ready);
            batch = PopReady(node, last, unreadable);
        }
        if (batch) {
            lock.unlock();
            BatchTaken(batch->Entries.size());
            lock.lock();
            return {std::move(batch), last, false, unreadable};
        }
        if (FStop) return {};
        if (node->State == TWalkNode::TState::Done) return {nullptr, true, node->OpenFailed, node->Unreadable};
        // The folder the walk needs is always the earliest pending one.
        if (node->State == TWalkNode::TState::Pending && !FScarce && FAheadFull && FIdle > 0 &&
            FBuffered < kHardAheadFactor * FMaxAhead) {
            // The threads were held back while the walk got here: let them list this folder
            // and everything below it, and wait for the first of them.
            if (FBoost != node) {
                FBoost = node;
                FIdleCv.notify_all();
                if (FRoomWaiters > 0) FRoomCv.notify_all();
            }
        } else if (node->State == TWalkNode::TState::Pending) {
            // No thread is free to take it: the walk lists it itself rather than wait.
            RemovePending(node);
            {
                std::lock_guard ready(node->Ready);
                node->State = TWalkNode::TState::Listing;
            }
            node->ListedByWalk = true;
            if (!OpenForWalk(node, lock)) return {nullptr, true, true, node->Unreadable};
        }
        if (node->ListedByWalk) {
            const int fd = node->Fd;
            const std::optional<uint64_t> device = FWalkDevice;
            lock.unlock();
            RunDeferred(FWalkWork);
            std::unique_ptr<TListingBatch> batch = TakeBatch(FWalkWork);
            const TBatch result = ReadInto(fd, device, *batch, FWalkWork);
            lock.lock();
            Publish(node, *batch, FWalkWork);
            if (result != TBatch::Entries) FinishListing(node, FWalkWork, result == TBatch::Failed);
            if (!batch->Entries.empty())
                return {std::move(batch), result != TBatch::Entries, false, result == TBatch::Failed};
            batch->Clear();
            FWalkWork.Spare.push_back(std::move(batch));
            continue;
        }
        if (HelpWhileWaiting(lock)) continue;
        FWalkWaiting = true;
        FWalkCv.wait(lock);
        FWalkWaiting = false;
    }
}

// While a listing thread lists the folder the walk waits for, the walk lists the earliest
// pending folder rather than sleep: on few cores, sleeping and being woken costs more. It lists
// that folder to its end, so that it seldom holds the descriptor of a folder half read; only
// past the limit of what is listed ahead does it leave the rest for when it gets there.
bool TWalkLister::HelpWhileWaiting(TLock& lock) {
    if (FScarce || FStop) return false;
    TWalkNode* node = TakeNext();
    if (!node) return false;
    const TOpenPlan plan = PlanOpen(node);
    lock.unlock();
    RunDeferred(FWalkWork);
    const TOpened opened = ExecuteOpen(plan, node);
    lock.lock();
    if (OutOfDescriptors(opened.Fd)) {
        GiveBack(plan, node, opened, FWalkWork);
        return true;
    }
    if (!FinishOpen(plan, node, opened, FWalkWork)) return true;
    const std::optional<uint64_t> device = plan.Base ? plan.Device : opened.Device;
    TBatch result = TBatch::Entries;
    while (result == TBatch::Entries && !FStop) {
        if (!MayList(node)) {
            node->ListedByWalk = true;
            return true;
        }
        lock.unlock();
        RunDeferred(FWalkWork);
        std::unique_ptr<TListingBatch> batch = TakeBatch(FWalkWork);
        result = ReadInto(opened.Fd, device, *batch, FWalkWork);
        lock.lock();
        Queue(node, std::move(batch), FWalkWork);
    }
    FinishListing(node, FWalkWork, result == TBatch::Failed);
    return true;
}

// Under the node's Ready lock.
std::unique_ptr<TListingBatch> TWalkLister::PopReady(TWalkNode* node, bool& last, bool& unreadable) {
    if (!node->ReadyHead) return nullptr;
    std::unique_ptr<TListingBatch> batch = std::move(node->ReadyHead);
    node->ReadyHead = std::move(batch->NextReady);
    if (!node->ReadyHead) node->ReadyTail = nullptr;
    last = node->State == TWalkNode::TState::Done && !node->ReadyHead;
    unreadable = last && node->Unreadable;
    return batch;
}

// Without the mutex; takes it only when the threads held back may go on.
void TWalkLister::BatchTaken(size_t entries) {
    const size_t left = FBuffered.fetch_sub(entries) - entries;
    if (!FAheadFull || left > FMaxAhead / 2) return;
    TLock lock(FMutex);
    if (!FAheadFull || FBuffered > FMaxAhead / 2) return;
    FAheadFull = false;
    FIdleCv.notify_all();
    FRoomCv.notify_all();
}

void TWalkLister::MarkDone(TWalkNode* node, bool openFailed, bool unreadable) {
    std::lock_guard ready(node->Ready);
    node->OpenFailed = openFailed;
    node->Unreadable = unreadable;
    node->State = TWalkNode::TState::Done;
}


void TWalkLister::Queue(TWalkNode* node, std::unique_ptr<TListingBatch> batch, TThreadWork& work) {
    if (!batch) return;
    Publish(node, *batch, work);
    if (batch->Entries.empty()) {
        batch->Clear();
        work.Spare.push_back(std::move(batch));
        return;
    }
    if ((FBuffered += batch->Entries.size()) >= FMaxAhead) FAheadFull = true;
    TListingBatch* raw = batch.get();
    std::lock_guard ready(node->Ready);
    if (node->ReadyTail) node->ReadyTail->NextReady = std::move(batch);
    else node->ReadyHead = std::move(batch);
    node->ReadyTail = raw;
    WakeWalk(node, work);
}

void TWalkLister::PushPending(TWalkNode* node) {
    FPending.push_back(node);
    std::push_heap(FPending.begin(), FPending.end(), TLaterFirst());
}

TWalkNode* TWalkLister::PopPending() {
    std::pop_heap(FPending.begin(), FPending.end(), TLaterFirst());
    TWalkNode* node = FPending.back();
    FPending.pop_back();
    return node;
}

void TWalkLister::RemovePending(TWalkNode* node) {
    if (FPending.front() == node) {
        PopPending();
        return;
    }
    FPending.erase(std::find(FPending.begin(), FPending.end(), node));
    std::make_heap(FPending.begin(), FPending.end(), TLaterFirst());
}

// Subfolders and the subfolder names are sized by the reading thread before it takes the lock.
void TWalkLister::Publish(TWalkNode* node, TListingBatch& batch, TThreadWork& work) {
    batch.ForEachSubfolderName([&](std::string_view name) {
        TWalkNode* child = NewNode();
        child->Parent = node;
        child->Name.assign(name);
        child->Depth = node->Depth + 1;
        child->Index = node->SubfolderCount++;
        node->Holds += 1;
        PushPending(child);
        batch.Subfolders.push_back(child);
    });
    work.WakeIdle = std::min(work.WakeIdle + batch.SubfolderNameCount, static_cast<size_t>(FIdle));
}

void TWalkLister::FinishListing(TWalkNode* node, TThreadWork& work, bool readFailed) {
    MarkDone(node, false, readFailed);
    WakeWalk(node, work);
    DropFdUser(node, work);
}

}  // namespace dorvale
