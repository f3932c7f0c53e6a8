// TComparePart: "Compare with…": the current result against an earlier scan of its target
// (from the history of scans) or any other scan target (a dump, an export, a snapshot). The
// other side is scanned on a thread of its own (TScanRun) while the window holds the busy
// state; then the two tables are compared (TScanDiff) and the status says what changed.
//
// Call order: construct -> told the result -> actCompareWith ... -> told null before the result
// goes. The compared scan and its diff live until the next comparison or the result's end.
// UI thread, but for the run's own thread, which only posts wake-ups.
#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions.h"
#include "busy_state.h"
#include "scan_diff.h"
#include "scan_run.h"
#include "window_part.h"

class QLabel;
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
    // The history's earlier scans of the current result's target, newest first.
    std::function<std::vector<TCompareTarget>()> EarlierScans;
    // Any other scan target, chosen by the user; an empty path when none was chosen.
    std::function<TCompareTarget()> OtherTarget;
    // The tree shows these changes of the current result's entries (null: no comparison).
    std::function<void(const TScanDiff* diff)> ShowChanges;
};

class TComparePart : public TWindowPart {
public:
    TComparePart(TActions& actions, TBusyState& busy, const TFormatContext& format, TCompareLinks links);
    ~TComparePart() override { EndRun(); }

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
    void RunChanged();
    bool Compare();
    void ShowCompared();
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
};

using TRecordChanges = std::unordered_map<const TMFT_RECORD*, int64_t>;
// The size change of every entry of the current side that changed, by its record.
TRecordChanges SizeChanges(const TScanDiff& diff);

// "Compared with the scan of 14 Dec 2026 10:11: +3.2 GB, 1,204 files added, 87 removed".
QString ComparedStatus(const TScanDiff& diff, int64_t scanTimeMs, const TFormatContext& format);

}  // namespace dorvale
