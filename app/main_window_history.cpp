// The history of scans: every live result (a volume, an image, a walk) kept as a snapshot
// once it is complete; dumps, exports and snapshots are kept files already.
#include <chrono>

#include "main_window.h"

namespace dorvale {

void TfrmDorvaleMain::KeepInHistory(const TNTFS_FILES& result) {
    if (FServices.StateHome.empty() || result.Cancelled()) return;
    const TScanTraits& traits = result.Traits();
    if (!traits.MountedHere && !traits.CanBeDumped) return;
    if (!FHistory) FHistory = std::make_unique<TScanHistory>(FServices.StateHome, ElevatedForUser());
    FHistory->SetLimits(FHistoryLimits);
    TSnapshotInfo info;
    info.Target = FCurrentDrive.empty() ? result.Source() : FCurrentDrive;
    info.ScanTimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    info.Traits = traits;
    // A result that cannot be kept is shown all the same.
    std::string error;
    FHistory->Keep(result.Table(), info, error);
}

}  // namespace dorvale
