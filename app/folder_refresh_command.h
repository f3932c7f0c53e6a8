// "Refresh Folder" (the tree's context menu, and F5 while the tree has a folder selected):
// a walked result's folder is walked again on a helper thread while window events run, under
// the busy state with its progress in the status and Cancel, and then takes the place of its
// subtree in the result; the views are given the new rows and the monitor is re-armed. An MFT
// result (a volume or an image) is scanned again whole, since its MFT is read whole anyway.
// Dumps, exports and snapshots cannot be refreshed. A cancelled or failed walk leaves the
// result as it was. UI thread.
#pragma once
#include <QObject>
#include <functional>

#include "busy_state.h"
#include "ntfs_files.h"
#include "scan_status.h"
#include "window_part.h"

namespace dorvale {

struct TActions;
class TFolderRefresh;
class TScanResult;
class TTopPanel;
class TTreePage;
struct TMFT_RECORD;

struct TRefreshLinks {
    std::function<TWalkOptions()> WalkOptions;
    std::function<void()> RescanWhole;
    // Before the rows are made again: every view lets go of them.
    std::function<void()> LetGo;
    // The result with its new rows: shown, the folder selected, the monitor re-armed.
    std::function<void(const TMFT_RECORD& folder)> Show;
};

// Opens the tree down to `folder`'s row and selects it.
void SelectFolderRow(TTreePage& tree, const TMFT_RECORD& folder);

class TFolderRefreshCommand : public QObject, public TWindowPart {
public:
    TFolderRefreshCommand(const TActions& actions, TBusyState& busy, const TFormatContext& format,
                          TScanResult& result, TTreePage& tree, TTopPanel& top, TRefreshLinks links);

    void ApplyCaptions() override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void BusyChanged(bool busy) override;
    void Run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateEnabled();
    TMFT_RECORD* SelectedFolder() const;
    void Refresh(TMFT_RECORD& folder);
    bool WalkWhileEventsRun(TFolderRefresh& refresh, TScanJob& job);

    const TActions& FActions;
    TBusyState& FBusy;
    const TFormatContext& FFormat;
    TScanResult& FResult;
    TTreePage& FTree;
    TTopPanel& FTop;
    TRefreshLinks FLinks;
    const TNTFS_FILES* FShown = nullptr;
    TProgressThrottle FThrottle;
};

}  // namespace dorvale
