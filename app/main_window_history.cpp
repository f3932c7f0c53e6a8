// The history of scans: every live result (a volume, an image, a walk) kept as a snapshot
// once it is complete; dumps, exports and snapshots are kept files already. The scans to
// compare the current result with.
#include <QDateTime>
#include <QFileInfo>
#include <chrono>

#include "main_window.h"
#include "ui_text.h"

namespace dorvale {

// A drive or folder by what is rescanned, anything else by its source.
std::string TfrmDorvaleMain::HistoryTarget(const TNTFS_FILES& result) const {
    return FCurrentDrive.empty() ? result.Source() : FCurrentDrive;
}

void TfrmDorvaleMain::KeepInHistory(const TNTFS_FILES& result) {
    if (FServices.StateHome.empty() || result.Cancelled()) return;
    const TScanTraits& traits = result.Traits();
    if (!traits.MountedHere && !traits.CanBeDumped) return;
    if (!FHistory) FHistory = std::make_unique<TScanHistory>(FServices.StateHome, ElevatedForUser());
    FHistory->SetLimits(FHistoryLimits);
    TSnapshotInfo info;
    info.Target = HistoryTarget(result);
    info.ScanTimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    info.Traits = traits;
    // A result that cannot be kept is shown all the same.
    std::string error;
    if (FHistory->Keep(result.Table(), info, error)) FKeptScanTimeMs = info.ScanTimeMs;
}

// The kept scans of the current result's target but for the current result itself.
std::vector<TCompareTarget> TfrmDorvaleMain::EarlierScans() {
    std::vector<TCompareTarget> earlier;
    const TNTFS_FILES* shown = FResult.Scan();
    if (!FHistory || !shown) return earlier;
    std::string folder;
    for (const TKeptScan& kept : FHistory->ScansOf(HistoryTarget(*shown), folder))
        if (kept.ScanTimeMs != FKeptScanTimeMs) earlier.push_back({folder + "/" + kept.Name, kept.ScanTimeMs});
    return earlier;
}

// A dump, an export or a snapshot; its scan is as old as the file.
TCompareTarget TfrmDorvaleMain::OtherScanTarget() {
    const QString chosen = OpenDumpDialog();
    if (chosen.isEmpty()) return {};
    return {ToStd(chosen), QFileInfo(chosen).lastModified().toMSecsSinceEpoch()};
}

}  // namespace dorvale
