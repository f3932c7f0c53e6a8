// TFolderMon: watches one folder (and, on request, everything below it) and reports each
// change to its owner on the UI thread.
//
// Call order: set Folder, MonitoredChanges, MonitorSubFolders, the events and OnPending while
// inactive -> Activate -> the UI thread calls DeliverPending whenever OnPending asked for it
// -> Deactivate (or destroy). Settings change only while inactive; misuse throws
// std::runtime_error with an English message.
//
// Threading and the destructor. Each activation has one worker thread (folder_mon_worker.h)
// and a generation number. The worker never calls into the UI: it appends batches, tagged
// with its generation, to a bounded queue and only asks for a delivery through OnPending,
// which must merely schedule DeliverPending on the UI thread. DeliverPending hands over the
// batches of the current generation and drops the rest, so nothing read before Deactivate
// returned is reported after it. Deactivate writes the worker's eventfd and moves it to a
// retired list without waiting; the worker leaves poll at once and ends. The destructor joins
// the retired workers: that cannot hang, because a worker waits only on poll (which its
// eventfd ends) and on the queue's short lock, never on the UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "change_queue.h"
#include "folder_mon_types.h"
#include "platform/change_watch.h"

namespace dorvale {

class TFolderMonWorker;

class TFolderMon {
public:
    using TFolderChangeEvent = std::function<void(TFolderMon& sender, const TFolderItemInfo& item)>;
    using TNotifyEvent = std::function<void(TFolderMon& sender)>;
    static constexpr size_t kQueueCapacity = 1u << 20;  // items waiting for the UI thread

    TFolderMon();
    ~TFolderMon();
    TFolderMon(const TFolderMon&) = delete;
    TFolderMon& operator=(const TFolderMon&) = delete;

    const std::string& Folder() const { return FFolder; }
    void SetFolder(const std::string& folder);
    bool IsActive() const { return FWorker != nullptr; }
    // Active and the worker's watch is open (the tree's watches are in place).
    bool Watching() const;
    void SetIsActive(bool active) { active ? Activate() : Deactivate(); }
    TChangeTypes MonitoredChanges() const { return FMonitoredChanges; }
    void SetMonitoredChanges(TChangeTypes changes);
    bool MonitorSubFolders() const { return FMonitorSubFolders; }
    void SetMonitorSubFolders(bool subFolders);
    // The back end and the watch limit; tests lower the limit here. Only while inactive.
    void SetWatchOptions(const TWatchOptions& options);
    const TWatchOptions& WatchOptions() const { return FWatchOptions; }

    void Activate();
    // Does not wait for the worker.
    void Deactivate();

    // UI thread: reports the waiting changes of the current activation, in the kernel's
    // order, one OnFolderChange call each, and the notes through OnNote. Returns the changes
    // reported.
    size_t DeliverPending();
    uint64_t Generation() const { return FGeneration; }

    TFolderChangeEvent OnFolderChange;
    TNotifyEvent OnActivated;
    TNotifyEvent OnDeactivated;
    std::function<void(TFolderMon& sender, TMonitorNote note)> OnNote;
    // Runs on a worker thread when changes wait; set while inactive.
    std::function<void()> OnPending;

private:
    void RequireInactive(const char* message) const;
    void ReapFinished();
    void Report(TMonitorNote note);

    std::string FFolder;
    std::unique_ptr<TFolderMonWorker> FWorker;
    TChangeTypes FMonitoredChanges;
    bool FMonitorSubFolders = false;
    TWatchOptions FWatchOptions;
    std::shared_ptr<TChangeQueue> FQueue;
    std::vector<std::unique_ptr<TFolderMonWorker>> FRetired;
    uint64_t FGeneration = 0;
    uint32_t FNoted = 0;  // notes already reported in this activation, by bit
};

}  // namespace dorvale
