/*
 * Watches the chosen folder, marks deleted entries in the current result and has the totals
 * recounted. Rearm attaches the result and starts the watch; a removal then goes through
 * HandleFolderChange, which marks the entry and starts a short timer, and the timer's handler does
 * the recount. While other work is busy the recount is put off in FRefreshWanted until BusyChanged
 * reports the end. FArmed gates these steps, and Stop clears it together with a pending refresh.
 */
#include "monitor_host.h"

#include <QLabel>
#include <QStatusBar>

#include "busy_state.h"
#include "change_watch_tree.h"
#include "scan_result.h"
#include "tree_page.h"
#include "ui_text.h"

namespace dorvale {

namespace {

constexpr int kRefreshDelayMs = 250;

// The pointers are to string literals, so FNoteKey can keep one and have it translated again
// later.
const char* NoteKey(TMonitorNote note) {
    switch (note) {
        case TMonitorNote::WatchLimit: return "已达到文件夹监视上限，部分文件夹中的删除不会显示";
        case TMonitorNote::Overflow: return "更改过多，部分删除未能显示，请重新扫描";
        case TMonitorNote::CannotWatch: return "无法监视此文件夹，删除不会显示";
    }
    return "";
}

}  // namespace

TMonitorHost::TMonitorHost(TTreePage& tree, TScanResult& result, const TBusyState& busy)
    : FTree(tree), FResult(result), FBusy(busy), FContext(std::make_unique<QObject>()) {
    timRefreshTree = new QTimer(FContext.get());
    timRefreshTree->setObjectName("timRefreshTree");
    timRefreshTree->setSingleShot(true);
    timRefreshTree->setInterval(kRefreshDelayMs);
    QObject::connect(timRefreshTree, &QTimer::timeout, FContext.get(), [this] { timRefreshTreeTimer(); });
    if (auto* bar = FTree.Widget()->findChild<QStatusBar*>("sbTree")) {
        sbTreeMonitor = new QLabel;
        sbTreeMonitor->setObjectName("sbTreeMonitor");
        sbTreeMonitor->hide();
        bar->addPermanentWidget(sbTreeMonitor);
    }
    FFolderMon.OnActivated = [](TFolderMon&) {};
    FFolderMon.OnDeactivated = [](TFolderMon&) {};
    FFolderMon.OnFolderChange = [this](TFolderMon& sender, const TFolderItemInfo& item) {
        HandleFolderChange(sender, item);
    };
    FFolderMon.OnNote = [this](TFolderMon&, TMonitorNote note) { ShowNote(note); };
    QObject* context = FContext.get();
    // Queued, so delivery runs later from the event loop of FContext's thread, whichever thread
    // makes this call; calls still queued when FContext is destroyed are dropped.
    FFolderMon.OnPending = [this, context] {
        QMetaObject::invokeMethod(context, [this] { FFolderMon.DeliverPending(); }, Qt::QueuedConnection);
    };
}

TMonitorHost::~TMonitorHost() { Stop(); }

void TMonitorHost::Stop() {
    // The watch ends before the result is detached, so that no change is looked up in a table that
    // is going away.
    FFolderMon.Deactivate();
    FApplier.Detach();
    FArmed = false;
    timRefreshTree->stop();
    FRefreshWanted = false;
}

void TMonitorHost::Rearm(const std::string& currentDrive) {
    Stop();
    if (FResult.Empty()) return;
    FArmed = true;
    FApplier.Attach(FResult.Scan(), currentDrive);
    FNoteKey = nullptr;
    if (sbTreeMonitor) sbTreeMonitor->hide();
    FFolderMon.SetMonitorSubFolders(true);
    FFolderMon.SetFolder(WhatToWatch);
    // The scan's own folders are watched without walking the disk again, when it scanned what
    // is watched (not after a dump).
    TWatchOptions options = FFolderMon.WatchOptions();
    // The list comes from the result attached above, so Attach must come first.
    options.KnownFolders = WhatToWatch == currentDrive ? FApplier.KnownFolders() : nullptr;
    FFolderMon.SetWatchOptions(options);
    FFolderMon.SetMonitoredChanges({TChangeType::ctFileName, TChangeType::ctDirName, TChangeType::ctSize});
    if (WhatToWatch.empty()) return;
    try {
        FFolderMon.Activate();
    } catch (const std::exception&) {
        // A folder gone since the scan is simply not watched.
    }
}

void TMonitorHost::ResultChanged(const TNTFS_FILES* result) {
    // A new result is armed by Rearm once it is shown; before that nothing may touch a table.
    if (!result) Stop();
}

void TMonitorHost::BusyChanged(bool busy) {
    // Goes through the timer instead of recounting at once; if new work has begun when it fires,
    // the wish is kept for the next end.
    if (!busy && FRefreshWanted && FArmed) timRefreshTree->start();
}

void TMonitorHost::ApplyCaptions() {
    if (sbTreeMonitor && FNoteKey) sbTreeMonitor->setText(Tr(FNoteKey));
}

void TMonitorHost::HandleFolderChange(TFolderMon& sender, const TFolderItemInfo& item) {
    if (item.Action != TFolderAction::faRemoved || !FArmed) return;
    const int64_t pos = FApplier.FindByPath(AbsoluteOf(sender.Folder(), item.Name));
    if (pos < 0 || !FResult.MarkRemoved(static_cast<size_t>(pos))) return;
    // Starting again on each marked removal joins a burst into one recount: removals at 0, 100 and
    // 200 ms give one at about 450 ms.
    timRefreshTree->stop();
    timRefreshTree->start();
}

void TMonitorHost::ShowNote(TMonitorNote note) {
    FNoteKey = NoteKey(note);
    if (!sbTreeMonitor) return;
    sbTreeMonitor->setText(Tr(FNoteKey));
    sbTreeMonitor->show();
}

void TMonitorHost::timRefreshTreeTimer() {
    timRefreshTree->stop();
    if (!FArmed) return;
    // Work that lets events run reads the totals; the recount waits until it ends.
    if (FBusy.Busy()) {
        FRefreshWanted = true;
        return;
    }
    FRefreshWanted = false;
    FResult.RecountRemoved();
    ++FRefreshes;
}

}  // namespace dorvale
