// TfrmDorvaleMain: the main window, an owner of parts (window_part.h). It keeps the commands
// (TActions), the current scan and the scan command; its parts own their widgets.
//
// Call order: construct (builds and captions everything, fills the drives list) -> show ->
// the first show restores the settings and scans what the command line names -> scans on the user's
// commands -> close. Threading: UI thread, but for the scan's own thread (TScanRun), which
// only posts wake-ups; while it runs the window holds the one busy state (busy_state.h).
#pragma once
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "about_page.h"
#include "actions.h"
#include "busy_state.h"
#include "compare_part.h"
#include "exclude_part.h"
#include "cl_parameters.h"
#include "dialog_folder.h"
#include "item_actions_host.h"
#include "file_types_panel.h"
#include "files_page.h"
#include "folder_refresh_command.h"
#include "folder_tree_model.h"
#include "format_context.h"
#include "message_dialog.h"
#include "mft_dump_command.h"
#include "monitor_host.h"
#include "scan_history.h"
#include "scan_plan.h"
#include "scan_run.h"
#include "scan_result.h"
#include "scan_status.h"
#include "settings_host.h"
#include "shell_integration.h"
#include "startup.h"
#include "top_panel.h"
#include "tree_page.h"
#include "treemap_panel.h"
#include "treemap_zoom.h"
#include "update_host.h"
#include "warning_panel.h"
#include "window_parts.h"
#include "window_services.h"

class QMenu;
class QSplitter;
class QTabWidget;
class QWidget;

namespace dorvale {

class TMftReaderStream;

// What started a scan: the Scan button asks for a folder, other commands rescan the last
// one, None takes what the command line names.
enum class TScanSender { None, ScanButton, Other };

class TfrmDorvaleMain : public QMainWindow {
    Q_OBJECT
public:
    TfrmDorvaleMain(const TArguments& args, const TStartState& start, TWindowServices services,
                    QWidget* parent = nullptr);
    ~TfrmDorvaleMain() override;

    void actScanExecute(TScanSender sender);
    int ShowMessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons);
    void ApplyCaptions();
    // The language dialog's work after OK: lookup, Qt's own texts, captions, the stored key.
    void SwitchLanguage(const std::string& code);
    void ShowDriveInfo();
    // Writes every setting to the settings file now.
    void SaveSettingsNow();

    const TNTFS_FILES* Scan() const { return FResult.Scan(); }
    TScanResult& Result() { return FResult; }
    const TFolderTreeModel& TreeModel() const { return FTree->Model(); }
    TTreemapPanel& Treemap() { return *FTreemap; }
    const TTreemapZoom& TreemapZoom() const { return *FZoom; }
    TUpdateHost& Update() { return *FUpdate; }
    TMonitorHost& Monitor() { return *FMonitor; }
    bool ScanInProgress() const { return FBusy.Busy(); }
    const std::string& CurrentDrive() const { return FCurrentDrive; }
    TDisplayUnit DisplayUnit() const { return FFormat.Unit; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building, in main_window.cpp and main_window_actions.cpp.
    void CreateMenus();
    void ConnectCommands();
    void CreateParts();
    QWidget* BuildSplitters();
    void KeepTreeHeight();
    void EnableLongWork(bool enabled);
    void NotifyResult(const TNTFS_FILES* result);

    // The scan, in main_window_scan.cpp.
    bool ChooseTarget(TScanSender sender, TScanPlan& plan, QString& caption);
    void StartScan(const TScanPlan& plan, const QString& caption);
    void RescanWhole();
    void ShowRefreshed(const TMFT_RECORD& folder);
    void ClearViews();
    TCreateOptions ScanOptions() const;
    void RunScan(std::unique_ptr<TNTFS_FILES> scan);
    void ScanChanged();
    void DropResult(const QString& status);
    void ShowResult(const QString& caption, qint64 readMs, std::unique_ptr<TNTFS_FILES> scan, TExtSizes stats);
    void ScanProgress(int32_t percent, int64_t files, int64_t folders);
    void btnCancelClick();
    void actSelectFolderExecute();
    QString SelectFolderDialog();
    QString OpenDumpDialog();
    // The history of scans, in main_window_history.cpp.
    std::string HistoryTarget(const TNTFS_FILES& result) const;
    void KeepInHistory(const TNTFS_FILES& result);
    std::vector<TCompareTarget> EarlierScans();
    TCompareTarget OtherScanTarget();
    // The one-shot MFT reader, in main_window_mft_reader.cpp.
    void ChooseDriveScan(const std::string& mountPoint, const std::string& device, bool mft, TScanSender sender,
                         TScanPlan& plan);
    std::unique_ptr<TNTFS_FILES> ReadThroughMftReader(const TScanPlan& plan, std::string& error);
    std::unique_ptr<TNTFS_FILES> WalkInsteadOfReader(const TScanPlan& plan, std::string& error);

    // The language dialog, in main_window_language.cpp.
    void actLanguageExecute();

    // Window events, in main_window.cpp.
    void ScanCommandLineTarget();
    TSettingsBindings SettingsBindings();
    void actDisplayUnitExecute();
    void actSizeOnDiskExecute();
    void ShowTreeSelectionInfo();

    TArguments FArgs;
    TStartState FStart;
    TWindowServices FServices;
    TFormatContext FFormat;

    // The result, and the scan while it runs on its thread (its table becomes the result
    // once the run ended).
    TScanResult FResult;
    std::string FCurrentDrive;
    TBusyState FBusy;
    std::unique_ptr<TBusyState::TGuard> FScanBusy;  // held while FRun runs
    std::unique_ptr<TScanRun> FRun;
    TExtSizes FRunStats;  // written by the run's thread; read once it was joined
    QString FScanCaption;

    // The parts, in creation order; FParts tells them all what changed.
    std::unique_ptr<TSettingsHost> FSettings;
    std::unique_ptr<TWarningPanel> FWarning;
    std::unique_ptr<TUpdateHost> FUpdate;
    std::unique_ptr<TTopPanel> FTop;
    std::unique_ptr<TTreemapPanel> FTreemap;
    std::unique_ptr<TFileTypesPanel> FFileTypes;
    std::unique_ptr<TTreePage> FTree;
    std::unique_ptr<TTreemapZoom> FZoom;
    std::unique_ptr<TFilesPage> FFilesPage;
    std::unique_ptr<TAboutPage> FAboutPage;
    std::unique_ptr<TMonitorHost> FMonitor;
    std::unique_ptr<TItemActionsHost> FItemActions;
    std::unique_ptr<TShellIntegration> FShell;
    std::unique_ptr<TMftDumpCommand> FDump;
    std::unique_ptr<TComparePart> FCompare;
    std::unique_ptr<TExcludePart> FExclude;
    std::unique_ptr<TFolderRefreshCommand> FRefresh;
    TWindowParts FParts;
    TMftReaderStream* FReader = nullptr;  // while the one-shot MFT reader's dump arrives
    std::string FReaderRefused;           // the device whose reader was declined or not authorised
    QString FScanNote;                    // why this scan walks a drive instead of reading its MFT
    TScanPlan FLastPlan;                  // what the last scan started scanned, for a whole rescan
    QString FLastCaption;
    TProgressThrottle FProgressThrottle;
    std::unique_ptr<TScanHistory> FHistory;
    THistoryLimits FHistoryLimits;
    int64_t FKeptScanTimeMs = 0;  // the current result's time in the history

    bool FSettingsRestored = false;

    QStringList FDumpFilters;
    TDialogFolder FDialogFolder;

    // Commands, shared with the parts.
    TActions A;
    QMenu* mnuFile = nullptr;
    QMenu* mnuOptions = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QSplitter* spTreemap = nullptr;
};

}  // namespace dorvale
