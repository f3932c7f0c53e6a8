/*
 * Runs one worker per activation and turns its queued batches into callbacks. Activate raises the
 * generation and hands the number to the worker together with the shared queue; Deactivate raises
 * it again, so that DeliverPending can tell leftover batches from current ones. Stopped workers
 * stay in a retired list until they have finished or the monitor is destroyed. The generation and
 * the worker lists carry no lock, so one thread has to make all these calls.
 */
#include "folder_mon.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "folder_mon_worker.h"

namespace dorvale {

TFolderMon::TFolderMon() : FQueue(std::make_shared<TChangeQueue>(kQueueCapacity)) {}

TFolderMon::~TFolderMon() {
    Deactivate();
    // Destroying each retired worker joins its thread while the monitor's other members still
    // exist.
    FRetired.clear();
}

bool TFolderMon::Watching() const { return FWorker && FWorker->Watching(); }

void TFolderMon::RequireInactive(const char* message) const {
    if (IsActive()) throw std::runtime_error(message);
}

void TFolderMon::SetFolder(const std::string& folder) {
    // Folders differing only in case are different folders here.
    if (folder == FFolder) return;
    RequireInactive(
        "Currently still actively monitoring a folder. Please deactivate before changing monitored folder.");
    FFolder = folder;
}

void TFolderMon::SetMonitoredChanges(TChangeTypes changes) {
    if (changes == FMonitoredChanges) return;
    RequireInactive("The monitor must be deactivated before changing the monitored event(s)");
    FMonitoredChanges = changes;
}

void TFolderMon::SetMonitorSubFolders(bool subFolders) {
    if (subFolders == FMonitorSubFolders) return;
    RequireInactive("Please deactivate the monitor first");
    FMonitorSubFolders = subFolders;
}

void TFolderMon::SetWatchOptions(const TWatchOptions& options) {
    RequireInactive("Please deactivate the monitor first");
    FWatchOptions = options;
}

void TFolderMon::Activate() {
    if (FMonitoredChanges.Empty()) throw std::runtime_error("Please specify event(s) to be monitored");
    struct stat st {};
    // Checked even while active, so activating again throws if the folder has gone since.
    if (FFolder.empty() || ::stat(FFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("Please supply valid/existing folder");
    if (IsActive()) return;
    ReapFinished();
    TWatchOptions options = FWatchOptions;
    options.Names = FMonitoredChanges.Has(TChangeType::ctFileName) || FMonitoredChanges.Has(TChangeType::ctDirName);
    options.Sizes = FMonitoredChanges.Has(TChangeType::ctSize);
    options.Subtree = FMonitorSubFolders;
    FNoted = 0;
    FWorker = std::make_unique<TFolderMonWorker>(FFolder, options, ++FGeneration, FQueue, OnPending);
    if (OnActivated) OnActivated(*this);
}

void TFolderMon::Deactivate() {
    if (!IsActive()) return;
    FWorker->Stop();
    FRetired.push_back(std::move(FWorker));
    // Whatever the old worker still queued belongs to no activation.
    ++FGeneration;
    ReapFinished();
    if (OnDeactivated) OnDeactivated(*this);
}

void TFolderMon::ReapFinished() {
    // Erasing runs the worker's destructor, which joins; a finished worker has left its loop, so
    // the join is short.
    std::erase_if(FRetired, [](const std::unique_ptr<TFolderMonWorker>& w) { return w->Finished(); });
}

void TFolderMon::Report(TMonitorNote note) {
    const uint32_t bit = 1u << static_cast<unsigned>(note);
    if (FNoted & bit) return;
    FNoted |= bit;
    if (OnNote) OnNote(*this, note);
}

size_t TFolderMon::DeliverPending() {
    size_t delivered = 0;
    // The batches are already out of the queue and its lock is released, so workers can push while
    // the handlers run.
    for (TChangeBatch& batch : FQueue->TakeAll()) {
        // A handler that deactivates and activates again moves the generation from 1 to 3, so the
        // rest of a batch tagged 1 is still dropped.
        for (const TFolderItemInfo& item : batch.Items) {
            // A handler may deactivate the monitor; nothing after that is reported.
            if (!IsActive() || batch.Generation != FGeneration) break;
            if (OnFolderChange) OnFolderChange(*this, item);
            ++delivered;
        }
        for (TMonitorNote note : batch.Notes)
            if (IsActive() && batch.Generation == FGeneration) Report(note);
    }
    return delivered;
}

}  // namespace dorvale
