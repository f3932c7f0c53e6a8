// The top panel: the drives list with Scan and Cancel, the progress bar and status line, the
// selected drive's labels and the product name. The scan command drives its controls.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drives.h"
#include "format_context.h"
#include "mount_table_watch.h"
#include "window_part.h"
#include "window_services.h"

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace dorvale {

struct TMFT_RECORD;

// Kinds of drives-list entries, kept as the entries' item data.
enum TDriveItemKind : int { kDriveOther = 0, kDriveMft = 1, kFolderEntry = 2 };

class TTopPanel : public TWindowPart {
public:
    // With `elevationFailed` the status line says so until the first scan.
    TTopPanel(TWindowServices& services, const TFormatContext& format, bool elevationFailed);
    QFrame* Widget() const { return panTop; }
    void ApplyCaptions() override;
    void BusyChanged(bool busy) override;

    void FillDriveList();
    // From now on the list follows the mount table, keeping the chosen entry where it stays.
    void WatchMountTable();
    // Set by the window: the list was built again.
    std::function<void()> DrivesRefreshed;
    int DriveKindAt(int index) const;
    // Empty for the folder and dump entries.
    std::string MountPointAt(int index) const;
    std::string DeviceAt(int index) const;
    int FindDriveEntry(const std::string& mountPoint) const;
    int FindFolderEntry() const;
    // The last entry: MFT dumps, images and unmounted devices.
    int FindDumpEntry() const;
    // The chosen entry's labels; `currentDrive` and `rootmft` describe the current result.
    void ShowDriveInfo(const std::string& currentDrive, const TMFT_RECORD* rootmft);

    // The controls the scan command drives.
    QComboBox* cbDrive = nullptr;
    QPushButton* btnScan = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnCompareWith = nullptr;  // shows the window's "Compare with…" command
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblDorvale = nullptr;

private:
    void RefreshDriveList();
    void ShowDriveSpace(const std::string& mountPoint);
    void ShowResultSpace(const TMFT_RECORD* rootmft);

    TWindowServices& FServices;
    const TFormatContext& FFormat;
    bool FElevationFailed;
    std::vector<TDrive> FDrives;
    std::unique_ptr<TMountTableWatch> FMountWatch;

    QFrame* panTop = nullptr;
    QLabel* lblSelect = nullptr;
    QLabel* lblSelection = nullptr;
    QLabel* lblDrive = nullptr;
    QLabel* lblDriveSerial = nullptr;
    QLabel* lblTotal_Space = nullptr;
    QLabel* lblTotalSpace = nullptr;
    QLabel* lblSpace_Used = nullptr;
    QLabel* lblSpaceUsed = nullptr;
    QLabel* lblSpaceUsedPerc = nullptr;
    QLabel* lblSpace_Free = nullptr;
    QLabel* lblSpaceFree = nullptr;
    QLabel* lblSpaceFreePerc = nullptr;
    QLabel* Image1 = nullptr;
};

}  // namespace dorvale
