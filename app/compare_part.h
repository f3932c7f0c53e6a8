// TComparePart: "Compare with…": the current result against an earlier scan of its target
// (from the history of scans) or any other scan target (a dump, an export, a snapshot). The
// other side is scanned on a thread of its own (TScanRun) while the window holds the busy
// state and the status shows the scan's progress; then the two tables are compared (TScanDiff)
// on a helper thread while window events run, still under the busy state, and the status says
// what changed. Removals marked meanwhile make that diff stale: it is dropped and made again
// once they reach the totals.
//
// Call order: construct -> told the result -> actCompareWith ... -> told null before the result
// goes. The compared scan and its diff live until the next comparison or the result's end.
// UI thread, but for the run's own thread, which only posts wake-ups, and the diff's helper.
#pragma once
#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "actions.h"
#include "busy_state.h"
#include "scan_diff.h"
#include "scan_result.h"
#include "scan_run.h"
#include "scan_status.h"
#include "tree_changes.h"
#include "window_part.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace dorvale {

// A scan to compare with: what to open and when it was made (milliseconds since 1970, UTC).
struct TCompareTarget {
    std::string Path;
    int64_t ScanTimeMs = 0;
};

struct TCompareLinks {
    QWidget* DialogOwner = nullptr;
    QLabel* Status = nullptr;
    QProgressBar* Progress = nullptr;
    // The history's earlier scans of the current result's target, newest first.
    std::function<std::vector<TCompareTarget>()> EarlierScans;
    // Any other scan target, chosen by the user; an empty path when none was chosen.
    std::function<TCompareTarget()> OtherTarget;
    // The tree shows these changes of the current result against the compared scan (those of
    // no comparison, before the compared scan goes).
    std::function<void(TTreeChanges changes)> ShowChanges;
    // The window's result, whose marks wait while a diff reads the table.
    TScanResult* Result = nullptr;
};

class TComparePart : public TWindowPart {
public:
    TComparePart(TActions& actions, TBusyState& busy, const TFormatContext& format, TCompareLinks links);
    ~TComparePart() override;

    void ApplyCaptions() override;
    void BusyChanged(bool busy) override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void ItemsRemoved() override;
    void TotalsChanged() override;

    // The menu of the earlier scans and "Other scan target…", then the comparison.
    void actCompareWithExecute();
    // Scans `target` and compares the current result with it; the status tells the end.
    void CompareWith(const TCompareTarget& target);
    // Stops a comparison's scan and ends its busy state; before what it reports to goes.
    void EndRun();

private:
    // The table is about to change: a diff being made reads it on its helper thread.
    void WaitForDiff();
    void EndDiffRun();
    void RunChanged();
    void ShowProgress(const TScanSnapshot& now);
    void Compare();
    void CompareAgain();
    void DropCompared();
    void UpdateEnabled();

    TActions& A;
    TBusyState& FBusy;
    const TFormatContext& FFormat;
    TCompareLinks FLinks;
    QObject FWakeups;  // the run's wake-ups; gone with the part, so none arrives after it
    const TNTFS_FILES* FResult = nullptr;
    std::unique_ptr<TScanRun> FRun;
    std::unique_ptr<TBusyState::TGuard> FRunBusy;
    int64_t FRunTimeMs = 0;
    std::unique_ptr<TNTFS_FILES> FBefore;
    int64_t FBeforeTimeMs = 0;
    std::unique_ptr<TScanDiff> FDiff;
    TProgressThrottle FThrottle;
    bool FComparing = false;   // a diff is being made
    int FWaitId = -1;
    std::mutex FDiffLock;
    std::condition_variable FDiffDone;
    bool FDiffRunning = false;  // guarded by FDiffLock: the helper still reads both tables
    bool FStale = false;       // removals were marked while it was made
    bool FAgainWanted = false; // the totals changed while the window was busy
};

// "Compared with the scan of 14 Dec 2026 10:11: +3.2 GB, 1,204 files added, 87 removed".
QString ComparedStatus(const TScanDiff& diff, int64_t scanTimeMs, const TFormatContext& format);

}  // namespace dorvale
