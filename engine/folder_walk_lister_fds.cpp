// TWalkLister's descriptor budget: opening folders relative to a kept parent descriptor,
// closing the ones nobody needs, and what happens when the process runs out of them.
#include "folder_walk_lister.h"

#include <algorithm>
#include <cerrno>

namespace dorvale {

namespace {

// Gone, or replaced by a file or a link, since it was listed: nothing of it is lost.
bool Vanished(int fd) { return fd == -ENOENT || fd == -ENOTDIR || fd == -ELOOP; }

}  // namespace

// The root always has a descriptor once its listing has begun, so the search for an ancestor
// with one ends there at the latest.
TWalkLister::TOpenPlan TWalkLister::PlanOpen(TWalkNode* node) {
    TOpenPlan plan;
    plan.Device = FWalkDevice;
    if (!node->Parent) return plan;
    TWalkNode* base = node->Parent;
    while (base->Fd < 0) {
        plan.Chain.push_back(base);
        base = base->Parent;
    }
    std::reverse(plan.Chain.begin(), plan.Chain.end());
    base->FdUsers += 1;
    plan.Base = base;
    plan.BaseFd = base->Fd;
    return plan;
}

TWalkLister::TOpened TWalkLister::ExecuteOpen(const TOpenPlan& plan, const TWalkNode* node) {
    TOpened out;
    if (!plan.Base) {
        out.Fd = OpenRootFolder(FCalls, node->Name.c_str());
        TFolderEntry self;
        if (out.Fd >= 0 && StatOpenFolder(FCalls, out.Fd, self)) out.Device = self.Device;
        return out;
    }
    int current = plan.BaseFd;
    for (const TWalkNode* step : plan.Chain) {
        const int next = OpenFolderAt(FCalls, current, step->Name.c_str());
        if (current != plan.BaseFd) FCalls.Close(current);
        if (next < 0) {
            out.Fd = next;
            return out;
        }
        current = next;
    }
    out.Fd = OpenFolderAt(FCalls, current, node->Name.c_str());
    if (current != plan.BaseFd) out.ParentFd = current;
    return out;
}

bool TWalkLister::FinishOpen(const TOpenPlan& plan, TWalkNode* node, const TOpened& opened, TThreadWork& work) {
    if (!plan.Base) {
        FWalkDevice = opened.Device;
    } else {
        SettlePlan(plan, node, opened, work);
        DropHold(node->Parent, work);
    }
    if (opened.Fd < 0) {
        MarkDone(node, true, !Vanished(opened.Fd));
        WakeWalk(node, work);
        return false;
    }
    node->Fd = opened.Fd;
    node->FdUsers = 1;
    return true;
}

// Lets go of the base descriptor; a parent reopened on the way keeps its descriptor.
void TWalkLister::SettlePlan(const TOpenPlan& plan, TWalkNode* node, const TOpened& opened, TThreadWork& work) {
    if (!plan.Base) return;
    DropFdUser(plan.Base, work);
    TWalkNode* parent = node->Parent;
    if (opened.ParentFd < 0) return;
    if (parent->Fd < 0) {
        parent->Fd = opened.ParentFd;
        parent->FdUsers += 1;
        DropFdUser(parent, work);
    } else {
        work.ToClose.push_back(opened.ParentFd);
    }
}

// A listing thread ran out of descriptors before it could open the folder: the folder waits
// again, for the walk's own thread, and this thread retires.
void TWalkLister::GiveBack(const TOpenPlan& plan, TWalkNode* node, const TOpened& opened, TThreadWork& work) {
    SettlePlan(plan, node, opened, work);
    {
        std::lock_guard ready(node->Ready);
        node->State = TWalkNode::TState::Pending;
    }
    PushPending(node);
    EnterScarcity(work);
}

// Opens a folder the walk lists itself; out of descriptors, it waits for others to free some.
// False when the folder could not be opened, or descriptors stay exhausted (then the walk stops).
bool TWalkLister::OpenForWalk(TWalkNode* node, TLock& lock) {
    for (;;) {
        const TOpenPlan plan = PlanOpen(node);
        lock.unlock();
        RunDeferred(FWalkWork);
        const TOpened opened = ExecuteOpen(plan, node);
        lock.lock();
        if (!OutOfDescriptors(opened.Fd)) return FinishOpen(plan, node, opened, FWalkWork);
        SettlePlan(plan, node, opened, FWalkWork);
        if (!WaitForDescriptors(lock)) {
            if (FError.empty()) FError = std::error_code(-opened.Fd, std::generic_category()).message();
            StopLocked();
            return false;
        }
    }
}

// Every thread but the walk's retires, and descriptors kept for later are closed; the budget
// for them halves, so that this cannot repeat for ever.
void TWalkLister::EnterScarcity(TThreadWork& work) {
    if (!FScarce) {
        FScarce = true;
        FIdleCv.notify_all();
        FRoomCv.notify_all();
    }
    if (FWalkWaiting) work.WakeWalk = true;  // it may wait for a folder nobody will take now
    FMaxKept = FKept / 2;
    for (TWalkNode& n : FNodes) {
        if (!n.FdKept || n.FdUsers > 0) continue;
        n.FdKept = false;
        --FKept;
        work.ToClose.push_back(n.Fd);
        n.Fd = -1;
    }
}

// The walk's thread is out of descriptors. True when some have been freed since: kept ones
// were closed, or listing threads have ended; false when nothing else holds any.
bool TWalkLister::WaitForDescriptors(TLock& lock) {
    const size_t kept = FKept;
    EnterScarcity(FWalkWork);
    const bool freed = kept != FKept || FWorkersAlive > 0;
    while (FWorkersAlive > 0) FRetiredCv.wait(lock);
    lock.unlock();
    RunDeferred(FWalkWork);
    lock.lock();
    return freed;
}

void TWalkLister::DropFdUser(TWalkNode* node, TThreadWork& work) {
    node->FdUsers -= 1;
    CloseIfUnused(node, work);
}

void TWalkLister::DropHold(TWalkNode* node, TThreadWork& work) {
    node->Holds -= 1;
    CloseIfUnused(node, work);
}

// A descriptor nobody uses stays open only while subfolders still wait to be opened through it,
// and only within the budget; the root's stays open for the whole walk.
void TWalkLister::CloseIfUnused(TWalkNode* node, TThreadWork& work) {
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
    work.ToClose.push_back(node->Fd);
    node->Fd = -1;
}

}  // namespace dorvale
