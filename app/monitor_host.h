// TMonitorHost: the folder monitor as a part of the window. It re-arms the monitor on the
// scanned folder after every scan and stops it while a scan replaces the result; a reported
// removal marks the entry and its subtree in the result at once (HandleFolderChange), and
// 250 ms after the last removal of a burst timRefreshTree has the result recount its totals.
// The result tells the views both. Notes of the monitor (watch limit, overflow, a folder that
// cannot be watched) show in a panel of the tree's status bar.
//
// Threading: UI thread. The monitor's workers only post a delivery to this part's context
// object; the monitor (declared after the context) joins them before the context goes.
#pragma once
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "folder_mon.h"
#include "removal_apply.h"
#include "window_part.h"

class QLabel;

namespace dorvale {

class TBusyState;
class TScanResult;
class TTreePage;

class TMonitorHost : public TWindowPart {
public:
    TMonitorHost(TTreePage& tree, TScanResult& result, const TBusyState& busy);
    ~TMonitorHost() override;

    // The folder the monitor watches: the last scanned folder or drive, kept across dumps.
    std::string WhatToWatch;

    // After a scan's result is shown: watch WhatToWatch again; removals apply to the result
    // while `currentDrive` (empty for a dump) names what it was made of.
    void Rearm(const std::string& currentDrive);
    void BusyChanged(bool busy) override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void ApplyCaptions() override;

    TFolderMon& FolderMon() { return FFolderMon; }
    int RefreshCount() const { return FRefreshes; }
    bool RefreshPending() const { return timRefreshTree->isActive() || FRefreshWanted; }

private:
    void HandleFolderChange(TFolderMon& sender, const TFolderItemInfo& item);
    void ShowNote(TMonitorNote note);
    void timRefreshTreeTimer();
    void Stop();

    TTreePage& FTree;
    TScanResult& FResult;
    const TBusyState& FBusy;
    bool FArmed = false;  // removals apply to the result
    TRemovalApplier FApplier;
    std::unique_ptr<QObject> FContext;  // receives the workers' delivery requests
    QTimer* timRefreshTree = nullptr;
    QLabel* sbTreeMonitor = nullptr;
    const char* FNoteKey = nullptr;  // the status text shown, as its key
    bool FRefreshWanted = false;     // due while the window was busy
    int FRefreshes = 0;
    TFolderMon FFolderMon;
};

}  // namespace dorvale
