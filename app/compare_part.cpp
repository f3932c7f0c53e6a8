// "Compare with…": choosing the other scan, scanning it off the window's thread, the diff and
// its status text.
#include "compare_part.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <algorithm>

#include "diff_options.h"
#include "scan_status.h"
#include "ui_text.h"
#include "value_format.h"
#include "work_while_events_run.h"

namespace dorvale {

namespace {

// The stored time is UTC; it is turned into the user's local time before it is written out.
QString ScanTimeText(int64_t scanTimeMs, const QLocale& locale) {
    return locale.toString(QDateTime::fromMSecsSinceEpoch(scanTimeMs).toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
}

}  // namespace

QString ComparedStatus(const TScanDiff& diff, int64_t scanTimeMs, const TFormatContext& format) {
    int64_t added = 0;
    int64_t removed = 0;
    for (const TDiffEntry& entry : diff.Entries()) {
        // Each kind is read on the side where the item exists: After for an added one, Before for
        // a removed one. Folders are left out of both counts.
        if (entry.Change == TChange::Added && !entry.After->IsFolder()) ++added;
        if (entry.Change == TChange::Removed && !entry.Before->IsFolder()) ++removed;
    }
    // The four-text arg fills all places in one pass, so a "%1" inside an inserted text is not
    // taken for a place.
    return Tr(format, "Compared with the scan of %1: %2, %3, %4")
        .arg(ScanTimeText(scanTimeMs, format.Locale), SignedSizeText(diff.Totals().SizeDelta, format),
             TrPlural(format, "%1 files added", "%1 files added", added).arg(CountText(added, format.Locale)),
             TrPlural(format, "%1 removed", "%1 removed", removed).arg(CountText(removed, format.Locale)));
}

TComparePart::TComparePart(TActions& actions, TBusyState& busy, const TFormatContext& format, TCompareLinks links)
    : A(actions), FBusy(busy), FFormat(format), FLinks(std::move(links)) {
    QObject::connect(A.actCompareWith, &QAction::triggered, &FWakeups, [this] { actCompareWithExecute(); });
    // Before the result changes its table, this listener blocks until a running diff has stopped
    // reading it. The id is kept so the destructor can take the listener off, as it captures this.
    if (FLinks.Result) FWaitId = FLinks.Result->ListenBeforeChange([this] { WaitForDiff(); });
    UpdateEnabled();
}

TComparePart::~TComparePart() {
    EndRun();
    if (FLinks.Result) FLinks.Result->Unlisten(FWaitId);
}

// Returns at once when no diff runs. Otherwise it blocks the UI thread, which is sound only
// because the helper thread clears the flag itself; code after RunWhileEventsRun in Compare could
// not do it while this waits.
void TComparePart::WaitForDiff() {
    std::unique_lock lock(FDiffLock);
    FDiffDone.wait(lock, [this] { return !FDiffRunning; });
}

void TComparePart::EndDiffRun() {
    {
        // The flag changes under the lock, so a waiter cannot test it and then miss the wake-up.
        const std::lock_guard lock(FDiffLock);
        FDiffRunning = false;
    }
    FDiffDone.notify_all();
}

void TComparePart::EndRun() {
    // The run goes before the guard: releasing the guard may start actions that waited for idle,
    // and these must not find the old scan still running.
    FRun.reset();
    FRunBusy.reset();
}

void TComparePart::ApplyCaptions() { A.actCompareWith->setText(Tr("Compare with…")); }

void TComparePart::BusyChanged(bool busy) {
    UpdateEnabled();
    // TBusyState tells its observers before it runs the waiting actions. The queued call comes
    // after those, and CompareAgain checks the state afresh, as one of them may have replaced the
    // result.
    if (!busy && FAgainWanted) QMetaObject::invokeMethod(&FWakeups, [this] { CompareAgain(); }, Qt::QueuedConnection);
}

void TComparePart::UpdateEnabled() { A.actCompareWith->setEnabled(FResult && !FBusy.Busy()); }

void TComparePart::ResultChanged(const TNTFS_FILES* result) {
    EndRun();
    // The diff goes before the compared scan, whose records it refers to.
    FDiff.reset();
    FBefore.reset();
    FAgainWanted = false;
    FResult = result;
    UpdateEnabled();
}

// Marking removals changes the current table under the diff; it is made again with the totals.
void TComparePart::ItemsRemoved() {
    FDiff.reset();
    // FBefore stays, so TotalsChanged can compare again. A diff still in the making cannot be
    // dropped here; the flag makes Compare discard it.
    if (FComparing) FStale = true;
}

// Not within the result's notice: the diff lets window events run while it is made.
void TComparePart::TotalsChanged() {
    if (FBefore && FResult) QMetaObject::invokeMethod(&FWakeups, [this] { CompareAgain(); }, Qt::QueuedConnection);
}

void TComparePart::CompareAgain() {
    if (!FBefore || !FResult) return;
    // While busy, only the wish is kept, so several changes lead to one new diff when BusyChanged
    // reports idle.
    FAgainWanted = FBusy.Busy();
    if (!FAgainWanted) Compare();
}

void TComparePart::actCompareWithExecute() {
    if (!FResult || FBusy.Busy()) return;
    QMenu menu(FLinks.DialogOwner);
    menu.setObjectName("mnuCompareWith");
    for (const TCompareTarget& earlier : FLinks.EarlierScans()) {
        QAction* entry = menu.addAction(Tr("The scan of %1").arg(ScanTimeText(earlier.ScanTimeMs, FFormat.Locale)));
        // The target is captured by value, as the list is gone by the time the menu runs.
        QObject::connect(entry, &QAction::triggered, &FWakeups, [this, earlier] { CompareWith(earlier); });
    }
    if (!menu.isEmpty()) menu.addSeparator();
    QAction* other = menu.addAction(Tr("Other scan target…"));
    QObject::connect(other, &QAction::triggered, &FWakeups, [this] {
        const TCompareTarget chosen = FLinks.OtherTarget();
        if (!chosen.Path.empty()) CompareWith(chosen);
    });
    menu.exec(QCursor::pos());
}

void TComparePart::CompareWith(const TCompareTarget& target) {
    // Checked again because events ran while the menu or the target dialog was open.
    if (!FResult || FBusy.Busy()) return;
    std::string error;
    std::unique_ptr<TNTFS_FILES> scan = TNTFS_FILES::Create(target.Path, error);
    // Comes before DropCompared, so a target that cannot be opened leaves the shown comparison in
    // place.
    if (!scan) {
        FLinks.Status->setText(ErrorStatus(error));
        return;
    }
    DropCompared();
    FRunTimeMs = target.ScanTimeMs;
    FLinks.Progress->setMaximum(100);
    FLinks.Progress->setValue(0);
    FThrottle = TProgressThrottle();
    // Taken before the run exists, and observers are told at once; hence the test of FRun in the
    // cancel function.
    FRunBusy = std::make_unique<TBusyState::TGuard>(FBusy, [this] {
        if (FRun) FRun->Cancel();
    });
    FRun = std::make_unique<TScanRun>(std::move(scan), [this] {
        // Called on the run's thread, so it only posts to the UI thread.
        QMetaObject::invokeMethod(&FWakeups, [this] { RunChanged(); }, Qt::QueuedConnection);
    });
    FRun->Start(TScanSequence());
}

// The rows let go of the compared scan's records before it goes.
void TComparePart::DropCompared() {
    FDiff.reset();
    if (FBefore) FLinks.ShowChanges({});
    FBefore.reset();
}

void TComparePart::ShowProgress(const TScanSnapshot& now) {
    switch (now.Stage) {
        case TScanStage::Reading:
            // A throttled update leaves both the bar and the text as they are.
            if (!FThrottle.Pass(now.Percent, FLinks.Progress->value(), TProgressThrottle::TClock::now())) return;
            FLinks.Progress->setValue(std::clamp(now.Percent, 0, 100));
            FLinks.Status->setText(ScanningStatus(now.Folders, now.Files, FFormat.Locale));
            return;
        case TScanStage::Read: FLinks.Progress->setValue(100); return;
        case TScanStage::Sorting:
            FLinks.Progress->setValue(100);
            FLinks.Status->setText(Tr("正在排序文件列表..."));
            return;
        case TScanStage::Ended: return;
    }
}

void TComparePart::RunChanged() {
    // A wake-up queued before EndRun can still arrive after it.
    if (!FRun) return;
    const TScanSnapshot now = FRun->Take();
    if (now.Stage != TScanStage::Ended) {
        ShowProgress(now);
        return;
    }
    TScanEnd end = FRun->Finish();
    FRun.reset();
    // Only the last branch fills FBefore, which DropCompared emptied before the run, so a failed,
    // incomplete or cancelled scan never reaches Compare.
    if (!end.Failure.empty()) FLinks.Status->setText(ErrorStatus(end.Failure));
    else if (end.Outcome != TScanOutcome::Complete) FLinks.Status->setText(ErrorStatus(end.Scan->ErrorMEssage));
    else if (end.Scan->Cancelled()) FLinks.Status->setText(Tr("Comparison cancelled"));
    else {
        FBefore = std::move(end.Scan);
        FBeforeTimeMs = FRunTimeMs;
        // A scan over before its progress was taken ends full as well.
        FLinks.Progress->setValue(100);
    }
    if (FBefore && FResult) Compare();
    // Last: the busy state's end may start what waited for it, a new scan among them.
    FRunBusy.reset();
}

namespace {

// Carries the outcome from the helper to the UI thread. Error decides: if making the changes
// throws, Diff may already be set.
struct TDiffMade {
    std::unique_ptr<TScanDiff> Diff;
    TTreeChanges Changes;
    std::string Error;
};

// On the diff's helper thread: it only reads the two tables.
TDiffMade MakeDiff(const TNTFS_FILES& before, const TNTFS_FILES& after) {
    TDiffMade made;
    // Failures become text here, so no exception leaves the helper's work.
    try {
        made.Diff = std::make_unique<TScanDiff>(before.Table(), after.Table(), DiffOptionsFor(before, after));
        made.Changes = TreeChangesOf(*made.Diff);
    } catch (const std::exception& e) {
        made.Error = e.what();
    } catch (...) {
        made.Error = "unknown failure";
    }
    return made;
}

}  // namespace

// Under the busy state, so neither side goes while the helper reads them. A diff that could not
// be made drops the comparison and says why.
void TComparePart::Compare() {
    // After a scan, FRunBusy is still held, so this only deepens the busy state and observers hear
    // nothing new. The empty cancel means that a diff runs to its end.
    const TBusyState::TGuard busy(FBusy, [] {});
    FDiff.reset();
    FLinks.Status->setText(Tr("Comparing the scans…"));
    FComparing = true;
    FStale = false;
    const TNTFS_FILES& before = *FBefore;
    const TNTFS_FILES& after = *FResult;
    {
        // Set before the helper starts, so a table change at that very moment already waits.
        const std::lock_guard lock(FDiffLock);
        FDiffRunning = true;
    }
    TDiffMade made = RunWhileEventsRun([this, &before, &after] {
        // Its destructor runs on the helper once MakeDiff has returned, which frees a UI thread
        // blocked in WaitForDiff.
        struct TEnd {
            TComparePart& Part;
            ~TEnd() { Part.EndDiffRun(); }
        } end{*this};
        return MakeDiff(before, after);
    });
    FComparing = false;
    if (!made.Error.empty()) {
        DropCompared();
        FLinks.Status->setText(ErrorStatus(made.Error));
        return;
    }
    // The changes are not shown, as they describe the table before the removals; TotalsChanged
    // brings the next diff.
    if (FStale) return;
    FDiff = std::move(made.Diff);
    FLinks.ShowChanges(std::move(made.Changes));
    FLinks.Status->setText(ComparedStatus(*FDiff, FBeforeTimeMs, FFormat));
}

}  // namespace dorvale
