// "Compare with…": choosing the other scan, scanning it off the window's thread, the diff and
// its status text.
#include "compare_part.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QMenu>

#include "diff_options.h"
#include "scan_status.h"
#include "ui_text.h"
#include "value_format.h"

namespace dorvale {

namespace {

QString ScanTimeText(int64_t scanTimeMs, const QLocale& locale) {
    return locale.toString(QDateTime::fromMSecsSinceEpoch(scanTimeMs).toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
}

}  // namespace

QString ComparedStatus(const TScanDiff& diff, int64_t scanTimeMs, const TFormatContext& format) {
    int64_t added = 0;
    int64_t removed = 0;
    for (const TDiffEntry& entry : diff.Entries()) {
        if (entry.Change == TChange::Added && !entry.After->IsFolder()) ++added;
        if (entry.Change == TChange::Removed && !entry.Before->IsFolder()) ++removed;
    }
    return Tr(format, "Compared with the scan of %1: %2, %3, %4")
        .arg(ScanTimeText(scanTimeMs, format.Locale), SignedSizeText(diff.Totals().SizeDelta, format),
             TrPlural(format, "%1 files added", "%1 files added", added).arg(CountText(added, format.Locale)),
             TrPlural(format, "%1 removed", "%1 removed", removed).arg(CountText(removed, format.Locale)));
}

TRecordChanges SizeChanges(const TScanDiff& diff) {
    TRecordChanges changes;
    for (const TDiffEntry& entry : diff.Entries())
        if (entry.After && entry.SizeDelta != 0) changes.emplace(entry.After, entry.SizeDelta);
    return changes;
}

TComparePart::TComparePart(TActions& actions, TBusyState& busy, const TFormatContext& format, TCompareLinks links)
    : A(actions), FBusy(busy), FFormat(format), FLinks(std::move(links)) {
    QObject::connect(A.actCompareWith, &QAction::triggered, &FWakeups, [this] { actCompareWithExecute(); });
    UpdateEnabled();
}

void TComparePart::EndRun() {
    FRun.reset();
    FRunBusy.reset();
}

void TComparePart::ApplyCaptions() { A.actCompareWith->setText(Tr("Compare with…")); }

void TComparePart::BusyChanged(bool busy) {
    (void)busy;
    UpdateEnabled();
}

void TComparePart::UpdateEnabled() { A.actCompareWith->setEnabled(FResult && !FBusy.Busy()); }

void TComparePart::ResultChanged(const TNTFS_FILES* result) {
    FDiff.reset();
    FBefore.reset();
    FResult = result;
    UpdateEnabled();
}

// Marking removals changes the current table under the diff; it is made again with the totals.
void TComparePart::ItemsRemoved() { FDiff.reset(); }

void TComparePart::TotalsChanged() {
    if (FBefore && FResult) Compare();
}

void TComparePart::actCompareWithExecute() {
    if (!FResult || FBusy.Busy()) return;
    QMenu menu(FLinks.DialogOwner);
    menu.setObjectName("mnuCompareWith");
    for (const TCompareTarget& earlier : FLinks.EarlierScans()) {
        QAction* entry = menu.addAction(Tr("The scan of %1").arg(ScanTimeText(earlier.ScanTimeMs, FFormat.Locale)));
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
    if (!FResult || FBusy.Busy()) return;
    std::string error;
    std::unique_ptr<TNTFS_FILES> scan = TNTFS_FILES::Create(target.Path, error);
    if (!scan) {
        FLinks.Status->setText(ErrorStatus(error));
        return;
    }
    FDiff.reset();
    FBefore.reset();
    FLinks.ShowChanges(nullptr);
    FRunTimeMs = target.ScanTimeMs;
    FRunBusy = std::make_unique<TBusyState::TGuard>(FBusy, [this] {
        if (FRun) FRun->Cancel();
    });
    FRun = std::make_unique<TScanRun>(std::move(scan), [this] {
        QMetaObject::invokeMethod(&FWakeups, [this] { RunChanged(); }, Qt::QueuedConnection);
    });
    FRun->Start(TScanSequence());
}

void TComparePart::RunChanged() {
    if (!FRun || FRun->Take().Stage != TScanStage::Ended) return;
    TScanEnd end = FRun->Finish();
    FRun.reset();
    if (!end.Failure.empty()) FLinks.Status->setText(ErrorStatus(end.Failure));
    else if (end.Outcome != TScanOutcome::Complete) FLinks.Status->setText(ErrorStatus(end.Scan->ErrorMEssage));
    else if (end.Scan->Cancelled()) FLinks.Status->setText(Tr("Comparison cancelled"));
    else {
        FBefore = std::move(end.Scan);
        FBeforeTimeMs = FRunTimeMs;
    }
    if (FBefore && FResult) ShowCompared();
    // Last: the busy state's end may start what waited for it, a new scan among them.
    FRunBusy.reset();
}

// False, the comparison dropped and the status saying why, when the diff could not be made.
bool TComparePart::Compare() {
    FDiff.reset();
    try {
        FDiff = std::make_unique<TScanDiff>(FBefore->Table(), FResult->Table(), DiffOptionsFor(*FBefore, *FResult));
    } catch (const std::exception& e) {
        FBefore.reset();
        FLinks.Status->setText(ErrorStatus(e.what()));
    }
    FLinks.ShowChanges(FDiff.get());
    return FDiff != nullptr;
}

void TComparePart::ShowCompared() {
    if (Compare()) FLinks.Status->setText(ComparedStatus(*FDiff, FBeforeTimeMs, FFormat));
}

}  // namespace dorvale
