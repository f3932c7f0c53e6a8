#include "folder_walk_lister.h"

#include <algorithm>
#include <system_error>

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

TWalkLister::TWalkLister(TDirCalls& calls, int threads, int maxOpenFolders)
    : FCalls(calls),
      FThreads(std::max(threads, 1)),
      FMaxKept(static_cast<size_t>(std::max(maxOpenFolders, 1))),
      FWalkReader(calls) {}

TWalkLister::~TWalkLister() {
    Stop();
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
        FPending.insert(root);
    }
    StartWorkers(FThreads - 1);
    return root;
}

void TWalkLister::StartWorkers(int count) {
    for (int i = 0; i < count; ++i) {
        try {
            FWorkers.emplace_back([this] { WorkerMain(); });
        } catch (const std::system_error&) {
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

bool TWalkLister::OpenFailed(const TWalkNode* node) {
    TLock lock(FMutex);
    return node->OpenFailed;
}

TWalkNode* TWalkLister::NewNode() {
    if (FFreeNodes.empty()) return &FNodes.emplace_back();
    TWalkNode* n = FFreeNodes.back();
    FFreeNodes.pop_back();
    return n;
}

void TWalkLister::Release(TWalkNode* node) {
    TLock lock(FMutex);
    *node = TWalkNode{};
    FFreeNodes.push_back(node);
}

void TWalkLister::WakeWalk(const TWalkNode* node) {
    if (FWalkWaiting && FWanted == node) FWalkCv.notify_one();
}

void TWalkLister::WorkerMain() {
    TLock lock(FMutex, std::defer_lock);
    try {
        TFolderReader reader(FCalls);
        lock.lock();
        while (!FStop) {
            if (FPending.empty() || FBuffered >= kMaxBufferedEntries) {
                ++FIdle;
                FIdleCv.wait(lock);
                --FIdle;
                continue;
            }
            TWalkNode* node = *FPending.begin();
            FPending.erase(FPending.begin());
            node->State = TWalkNode::TState::Listing;
            ListAll(node, reader, lock);
        }
    } catch (const std::exception& e) {
        if (!lock.owns_lock()) lock.lock();
        if (FError.empty()) FError = e.what();
        StopLocked();
    }
}

std::unique_ptr<TListingBatch> TWalkLister::NextBatch(TWalkNode* node) {
    TLock lock(FMutex);
    if (FWanted != node) {
        FWanted = node;
        if (FRoomWaiters > 0) FRoomCv.notify_all();
    }
    for (;;) {
        if (node->ReadyHead) {
            std::unique_ptr<TListingBatch> batch = std::move(node->ReadyHead);
            node->ReadyHead = std::move(batch->NextReady);
            if (!node->ReadyHead) node->ReadyTail = nullptr;
            const size_t before = FBuffered;
            FBuffered -= batch->Entries.size();
            if (before >= kMaxBufferedEntries && FBuffered < kMaxBufferedEntries) {
                FIdleCv.notify_all();
                FRoomCv.notify_all();
            }
            return batch;
        }
        if (FStop || node->State == TWalkNode::TState::Done) return nullptr;
        if (node->State == TWalkNode::TState::Pending) {
            // No thread has taken it: the walk lists it itself rather than wait.
            FPending.erase(node);
            node->State = TWalkNode::TState::Listing;
            node->ListedByWalk = true;
            if (!BeginListing(node, lock)) return nullptr;
        }
        if (node->ListedByWalk) {
            auto batch = std::make_unique<TListingBatch>();
            if (ReadOneBatch(node, FWalkReader, *batch, lock) != TBatch::Entries) FinishListing(node, lock);
            if (!batch->Entries.empty()) return batch;
            continue;
        }
        FWalkWaiting = true;
        FWalkCv.wait(lock);
        FWalkWaiting = false;
    }
}

bool TWalkLister::BeginListing(TWalkNode* node, TLock& lock) {
    const int fd = OpenNode(node, lock);
    if (fd < 0) {
        node->OpenFailed = true;
        node->State = TWalkNode::TState::Done;
        WakeWalk(node);
        return false;
    }
    node->Fd = fd;
    node->FdUsers = 1;
    return true;
}

void TWalkLister::ListAll(TWalkNode* node, TFolderReader& reader, TLock& lock) {
    if (!BeginListing(node, lock)) return;
    for (;;) {
        auto batch = std::make_unique<TListingBatch>();
        const TBatch result = ReadOneBatch(node, reader, *batch, lock);
        if (!batch->Entries.empty()) {
            FBuffered += batch->Entries.size();
            TListingBatch* raw = batch.get();
            if (node->ReadyTail) node->ReadyTail->NextReady = std::move(batch);
            else node->ReadyHead = std::move(batch);
            node->ReadyTail = raw;
            WakeWalk(node);
        }
        if (result != TBatch::Entries || FStop) break;
        while (FBuffered >= kMaxBufferedEntries && FWanted != node && !FStop) {
            ++FRoomWaiters;
            FRoomCv.wait(lock);
            --FRoomWaiters;
        }
        if (FStop) break;
    }
    FinishListing(node, lock);
}

TBatch TWalkLister::ReadOneBatch(TWalkNode* node, TFolderReader& reader, TListingBatch& batch, TLock& lock) {
    const int fd = node->Fd;
    const std::optional<uint64_t> device = FWalkDevice;
    lock.unlock();
    const TBatch result = reader.ReadBatch(fd, [&](const TFolderEntry& e) {
        batch.Entries.push_back(MakeListedEntry(e, device, batch.Names));
        if (batch.Entries.back().Kind == TEntryKind::FolderToEnter) batch.SubfolderNames.emplace_back(e.Name);
    });
    lock.lock();
    Publish(node, batch);
    return result;
}

void TWalkLister::Publish(TWalkNode* node, TListingBatch& batch) {
    batch.Subfolders.reserve(batch.SubfolderNames.size());
    for (std::string& name : batch.SubfolderNames) {
        TWalkNode* child = NewNode();
        child->Parent = node;
        child->Name = std::move(name);
        child->Depth = node->Depth + 1;
        child->Index = node->SubfolderCount++;
        node->Holds += 1;
        FPending.insert(child);
        batch.Subfolders.push_back(child);
    }
    const size_t wake = std::min(batch.SubfolderNames.size(), static_cast<size_t>(FIdle));
    for (size_t i = 0; i < wake; ++i) FIdleCv.notify_one();
    batch.SubfolderNames = {};
}

void TWalkLister::FinishListing(TWalkNode* node, TLock& lock) {
    node->State = TWalkNode::TState::Done;
    WakeWalk(node);
    DropFdUser(node, lock);
}

int TWalkLister::OpenNode(TWalkNode* node, TLock& lock) {
    if (!node->Parent) {
        const std::string path = node->Name;
        lock.unlock();
        const int fd = OpenRootFolder(FCalls, path.c_str());
        TFolderEntry self;
        const bool stated = fd >= 0 && StatOpenFolder(FCalls, fd, self);
        lock.lock();
        if (stated) FWalkDevice = self.Device;
        return fd;
    }
    TWalkNode* parent = node->Parent;
    int fd;
    if (parent->Fd >= 0) {
        const int parentFd = parent->Fd;
        parent->FdUsers += 1;
        lock.unlock();
        fd = OpenFolderAt(FCalls, parentFd, node->Name.c_str());
        lock.lock();
        DropFdUser(parent, lock);
    } else {
        fd = ReopenParentAndOpen(node, lock);
    }
    DropHold(parent, lock);
    return fd;
}

// The parent's descriptor was not kept: open it again, name by name, from the nearest
// ancestor that has one (the root always does).
int TWalkLister::ReopenParentAndOpen(TWalkNode* node, TLock& lock) {
    TWalkNode* parent = node->Parent;
    std::vector<const TWalkNode*> chain;  // nearest first
    TWalkNode* anchor = parent;
    while (anchor->Fd < 0) {
        chain.push_back(anchor);
        anchor = anchor->Parent;
    }
    anchor->FdUsers += 1;
    const int anchorFd = anchor->Fd;
    lock.unlock();
    int current = anchorFd;
    int error = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const int next = OpenFolderAt(FCalls, current, (*it)->Name.c_str());
        if (current != anchorFd) FCalls.Close(current);
        if (next < 0) {
            error = next;
            current = -1;
            break;
        }
        current = next;
    }
    const int fd = current >= 0 ? OpenFolderAt(FCalls, current, node->Name.c_str()) : error;
    lock.lock();
    DropFdUser(anchor, lock);
    if (current >= 0) {
        if (parent->Fd < 0) {
            parent->Fd = current;
            parent->FdUsers += 1;
            DropFdUser(parent, lock);
        } else {
            CloseUnlocked(current, lock);
        }
    }
    return fd;
}

void TWalkLister::DropFdUser(TWalkNode* node, TLock& lock) {
    node->FdUsers -= 1;
    CloseIfUnused(node, lock);
}

void TWalkLister::DropHold(TWalkNode* node, TLock& lock) {
    node->Holds -= 1;
    CloseIfUnused(node, lock);
}

// A descriptor nobody uses stays open only while subfolders still wait to be opened through it,
// and only within the budget; the root's stays open for the whole walk.
void TWalkLister::CloseIfUnused(TWalkNode* node, TLock& lock) {
    if (node->Fd < 0 || node->FdUsers > 0 || !node->Parent) return;
    if (node->Holds > 0) {
        if (node->FdKept) return;
        if (FKept < FMaxKept) {
            node->FdKept = true;
            ++FKept;
            return;
        }
    }
    if (node->FdKept) {
        node->FdKept = false;
        --FKept;
    }
    const int fd = node->Fd;
    node->Fd = -1;
    CloseUnlocked(fd, lock);
}

void TWalkLister::CloseUnlocked(int fd, TLock& lock) {
    lock.unlock();
    FCalls.Close(fd);
    lock.lock();
}

}  // namespace dorvale
