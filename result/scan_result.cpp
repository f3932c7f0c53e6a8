#include "scan_result.h"

#include <algorithm>
#include <system_error>

#include "platform/process_limits.h"

namespace dorvale {

TScanResult::~TScanResult() {
    Release();
    if (FFreeing.joinable()) FFreeing.join();
}

bool TScanResult::Adopt(std::unique_ptr<TNTFS_FILES> scan, TExtSizes stats) {
    Release();
    FScan = std::move(scan);
    const bool filled = FScan && FScan->Root() && FRows.Fill(FScan.get());
    if (filled) {
        // Statistics built ahead count sizes; by another measure they are built on first read.
        if (Measure() == TSizeMeasure::Size) FStats = std::move(stats);
    } else {
        FRows.Clear();
        FScan.reset();
    }
    Tell(TResultChange::Replaced);
    return filled;
}

void TScanResult::Clear() {
    Release();
    Tell(TResultChange::Replaced);
}

// The rows and the derived data point into the records, so they go first, here.
void TScanResult::Release() {
    WaitForReaders();
    FRows.Clear();
    DropDerived();
    if (!FScan) return;
    if (FFreeing.joinable()) FFreeing.join();
    try {
        FFreeing = std::thread([old = std::move(FScan)]() mutable {
            old.reset();
            // What this thread freed stays in its heap otherwise, and the next scan's threads do
            // not reuse it: the window would grow by a result's worth with every scan.
            ReleaseFreedMemory();
        });
    } catch (const std::system_error&) {
        FScan.reset();
    }
}

const TMFT_RECORD* TScanResult::Top() const {
    return FScan && !FScan->FileList().empty() ? FScan->FileList().front() : nullptr;
}

const TExtSizes& TScanResult::ExtensionStats() {
    if (FScan && !FStats.Built()) FStats.Build(FScan->FileList(), Measure());
    return FStats;
}

std::shared_ptr<const TSizeOrderIndex> TScanResult::SizeOrder() {
    if (FScan && !FSizeOrder) FSizeOrder = std::make_shared<const TSizeOrderIndex>(*FScan, Measure());
    return FSizeOrder;
}

void TScanResult::SetMeasure(TSizeMeasure measure) {
    if (measure == Measure()) return;
    WaitForReaders();
    FRows.SetMeasure(measure);
    FStats.Clear();
    FSizeOrder.reset();
}

void TScanResult::ChangesReplaced() {
    WaitForReaders();
    FGrowth.reset();
}

const TGrowthWeights& TScanResult::Growth() {
    if (!FGrowth) FGrowth = std::make_unique<TGrowthWeights>(FRows.Changes(), FScan ? FScan->DirList().size() : 0);
    return *FGrowth;
}

bool TScanResult::MarkRemoved(size_t pos) {
    if (!FScan || pos >= FScan->FileList().size()) return false;
    TMFT_RECORD* entry = FScan->FileList()[pos];
    if (!entry || entry->Deleted) return false;
    WaitForReaders();
    if (!FScan->Table().MarkRemoved(pos)) return false;
    // A file-group row of a removed folder shows as removed at once, like the rows below it.
    if (entry->IsFolder()) FRows.RefreshFileGroups();
    Tell(TResultChange::Removed);
    return true;
}

void TScanResult::RecountRemoved() {
    if (!FScan) return;
    WaitForReaders();
    FScan->Table().RecountRemoved();
    FRows.RefreshFileGroups();
    DropDerived();
    Tell(TResultChange::Totals);
}

bool TScanResult::ApplyRefresh(TFolderRefresh& refresh) {
    if (!FScan) return false;
    FRows.Clear();
    DropDerived();
    const bool applied = refresh.Apply(FScan->Table());
    FRows.Fill(FScan.get());
    Tell(TResultChange::Replaced);
    return applied;
}

int TScanResult::Listen(TListener listener) {
    FListeners.push_back({FNextId, std::move(listener)});
    return FNextId++;
}

void TScanResult::Unlisten(int id) {
    std::erase_if(FListeners, [id](const TEntry& e) { return e.Id == id; });
    std::erase_if(FWaiters, [id](const TWaiter& w) { return w.Id == id; });
}

int TScanResult::ListenBeforeChange(std::function<void()> wait) {
    FWaiters.push_back({FNextId, std::move(wait)});
    return FNextId++;
}

void TScanResult::WaitForReaders() {
    for (const TWaiter& w : FWaiters) w.Wait();
}

void TScanResult::DropDerived() {
    FStats.Clear();
    FSizeOrder.reset();
    FGrowth.reset();
}

void TScanResult::Tell(TResultChange change) {
    for (const TEntry& e : FListeners) e.Listener(change);
}

}  // namespace dorvale
