// The scan command: from the chosen entry to the filled tree, with progress and Cancel. The
// scan runs on a thread of its own (TScanRun); the window takes its progress and its end.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "main_window.h"
#include "mft_reader.h"
#include "process_limits.h"
#include "scan_run.h"
#include "ui_text.h"

namespace dorvale {

void TfrmDorvaleMain::actScanExecute(TScanSender sender) {
    if (FBusy.Busy()) return;
    TScanPlan plan;
    QString caption;
    FScanNote.clear();
    if (!ChooseTarget(sender, plan, caption)) return;
    StartScan(plan, caption);
}

void TfrmDorvaleMain::StartScan(const TScanPlan& plan, const QString& caption) {
    FLastPlan = plan;
    FLastCaption = caption;
    ClearViews();
    FCurrentDrive = plan.CurrentDrive;
    FMonitor->WhatToWatch = plan.WhatToWatch;
    if (plan.Mode == TScanMode::FolderWalk) ShowDriveInfo();
    std::string error;
    // Opening a volume replaces the process-wide upcase table: here, before the scan's thread.
    TWalkOptions walk;
    walk.Calls = FServices.WalkCalls;
    walk.Exclude = FExclude->Exclusion();
    std::unique_ptr<TNTFS_FILES> scan = plan.Mode == TScanMode::MftReader ? ReadThroughMftReader(plan, error)
                                                                          : CreateScanner(plan, error, ScanOptions(), walk);
    if (!scan) {
        if (!error.empty()) FTop->lblStatus->setText(ErrorStatus(error));
        return;
    }
    if (!FScanNote.isEmpty()) scan->Warnings.push_back(FScanNote.toStdString());
    setWindowTitle(caption + " - Dorvale");
    FTop->ProgressBar1->setMaximum(100);
    FTop->ProgressBar1->setValue(0);
    FScanCaption = caption;
    FScanBusy = std::make_unique<TBusyState::TGuard>(FBusy, [this] { btnCancelClick(); }, TBusyWork::Scan);
    RunScan(std::move(scan));
}

// Holding Shift while a scan starts reads every record through the single-record query.
TCreateOptions TfrmDorvaleMain::ScanOptions() const {
    TCreateOptions options;
    if (FServices.ShiftHeld && FServices.ShiftHeld()) {
        options.UseRecordQuery = true;
        QApplication::beep();
    }
    return options;
}

// A failed scan leaves no result and no tree behind; only its status.
void TfrmDorvaleMain::DropResult(const QString& status) {
    NotifyResult(nullptr);
    FResult.Clear();
    FTop->lblStatus->setText(status);
    ShowDriveInfo();
    ShowTreeSelectionInfo();
}

// Steps of the target decision that may ask the user; false when there is nothing to scan.
bool TfrmDorvaleMain::ChooseTarget(TScanSender sender, TScanPlan& plan, QString& caption) {
    int index = FTop->cbDrive->currentIndex();
    caption = FTop->cbDrive->itemText(index);
    if (FTop->DriveKindAt(index) == kFolderEntry) {
        std::string path;
        if (sender == TScanSender::ScanButton) path = WithoutTrailingSlashes(ToStd(SelectFolderDialog()));
        else if (sender == TScanSender::Other) path = FCurrentDrive;
        else path = AbsoluteFolder(GetPlainArgument(FArgs, 1));
        if (path.empty()) return false;
        const int drive = FTop->FindDriveEntry(path);
        if (drive < 0) {
            caption = FromStd(path);
            plan = PlanFolderScan(path);
            return true;
        }
        // A folder that is a drive's root is scanned as that drive.
        FTop->cbDrive->setCurrentIndex(drive);
        index = drive;
        caption = FTop->cbDrive->itemText(index);
    }
    const std::string mountPoint = FTop->MountPointAt(index);
    if (!mountPoint.empty()) {
        ChooseDriveScan(mountPoint, FTop->DeviceAt(index), FTop->DriveKindAt(index) == kDriveMft, sender, plan);
        return true;
    }
    // The scanner decides what the file is (a dump, an image, a device, an export) and
    // refuses what it cannot read, so any existing name is handed on as it is.
    std::string file;
    if (sender == TScanSender::None) {
        file = AbsoluteFolder(GetPlainArgument(FArgs, 1));
    } else {
        const QString chosen = OpenDumpDialog();
        if (chosen.isEmpty()) return false;
        file = ToStd(chosen);
    }
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        ShowMessageDlg(Tr("文件未找到"), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    plan = PlanDumpScan(file, FMonitor->WhatToWatch);
    return true;
}

void TfrmDorvaleMain::ClearViews() {
    NotifyResult(nullptr);
    FResult.Clear();
    ShowDriveInfo();
    ShowTreeSelectionInfo();
    FFilesPage->ShowSelectionInfo();
}

// The scan's thread only posts wake-ups; what it did is taken here, on the window's thread.
// It also builds the extension statistics, so that showing the result costs the window less.
void TfrmDorvaleMain::RunScan(std::unique_ptr<TNTFS_FILES> scan) {
    FRun = std::make_unique<TScanRun>(std::move(scan), [this] {
        QMetaObject::invokeMethod(this, [this] { ScanChanged(); }, Qt::QueuedConnection);
    });
    FRunStats = TExtSizes();
    TScanSequence sequence;
    sequence.After(TScanPhase::Ordered, [this](TNTFS_FILES& finished) {
        FRunStats.Build(finished.FileList());
        return true;
    });
    FRun->Start(std::move(sequence));
}

void TfrmDorvaleMain::ScanChanged() {
    if (!FRun) return;
    const TScanSnapshot now = FRun->Take();
    switch (now.Stage) {
        case TScanStage::Reading: ScanProgress(now.Percent, now.Files, now.Folders); return;
        case TScanStage::Read: FTop->ProgressBar1->setValue(100); return;
        case TScanStage::Sorting:
            FTop->ProgressBar1->setValue(100);
            FTop->lblStatus->setText(Tr("正在排序文件列表..."));
            return;
        case TScanStage::Ended: break;
    }
    TScanEnd end = FRun->Finish();
    FRun.reset();
    // The read's buffers stay with the heaps of its ended threads; the views' data comes next.
    ReleaseFreedMemory();
    try {
        if (!end.Failure.empty()) DropResult(ErrorStatus(end.Failure));
        else if (end.Outcome == TScanOutcome::ReadFailed) DropResult(ErrorStatus(end.Scan->ErrorMEssage));
        else ShowResult(FScanCaption, end.ReadMs, std::move(end.Scan), std::move(FRunStats));
    } catch (const std::exception& e) {
        DropResult(ErrorStatus(e.what()));
    } catch (...) {
        DropResult(ErrorStatus("unknown failure"));
    }
    FScanBusy.reset();
}

void TfrmDorvaleMain::ShowResult(const QString& caption, qint64 readMs, std::unique_ptr<TNTFS_FILES> scan,
                                 TExtSizes stats) {
    // A scan over before its progress was taken ends full as well.
    FTop->ProgressBar1->setValue(100);
    FTop->lblStatus->setText(Tr("正在加载树..."));
    FTop->lblStatus->repaint();
    if (!FResult.Adopt(std::move(scan), std::move(stats))) {
        // A table without its root folder is no result.
        DropResult(ErrorStatus(Tr(TFolderTreeModel::kNoRootMessage).toStdString()));
        ShowMessageDlg(Tr(TFolderTreeModel::kNoRootMessage), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return;
    }
    FTree->ShowRows(FResult.Rows());
    const TNTFS_FILES& shown = *FResult.Scan();
    ShowDriveInfo();
    FTop->lblStatus->setText(CompletedStatus(readMs, shown.Cancelled(), shown.Warnings, FFormat.Locale));
    setWindowTitle(caption + " - Dorvale");
    KeepInHistory(shown);
    NotifyResult(&shown);
    FMonitor->Rearm(FCurrentDrive);
}

// Refresh Folder on an MFT result, or on a walk's top folder: the last target scanned again,
// without asking for it again.
void TfrmDorvaleMain::RescanWhole() {
    if (FBusy.Busy() || FLastPlan.Source.empty()) return;
    FScanNote.clear();
    StartScan(FLastPlan, FLastCaption);
}

// A refreshed result is shown as a new one is, with the same scan and the refreshed folder
// selected; it is no new scan for the history.
void TfrmDorvaleMain::ShowRefreshed(const TMFT_RECORD& folder) {
    FTree->ShowRows(FResult.Rows());
    ShowDriveInfo();
    NotifyResult(FResult.Scan());
    SelectFolderRow(*FTree, folder);
    FMonitor->Rearm(FCurrentDrive);
}

void TfrmDorvaleMain::ScanProgress(int32_t percent, int64_t files, int64_t folders) {
    if (!FProgressThrottle.Pass(percent, FTop->ProgressBar1->value(), TProgressThrottle::TClock::now())) return;
    FTop->ProgressBar1->setValue(std::clamp(percent, 0, 100));
    FTop->lblStatus->setText(ScanningStatus(folders, files, FFormat.Locale));
}

void TfrmDorvaleMain::btnCancelClick() {
    if (FReader) FReader->Cancel();
    if (FRun) FRun->Cancel();
}

void TfrmDorvaleMain::actSelectFolderExecute() {
    FTop->cbDrive->setCurrentIndex(FTop->FindFolderEntry());
    FTop->btnScan->click();
}

QString TfrmDorvaleMain::SelectFolderDialog() {
    QFileDialog dialog(this, Tr("选择文件夹"));
    dialog.setObjectName("SelectFolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, Tr("选择"));
    const QFileInfo current(FromStd(FCurrentDrive));
    dialog.setDirectory(!FCurrentDrive.empty() && current.isDir() ? current.absoluteFilePath() : FDialogFolder.Start());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    FDialogFolder.Remember(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
}

QString TfrmDorvaleMain::OpenDumpDialog() {
    QFileDialog dialog(this);
    dialog.setObjectName("OpenDialog1");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(FDumpFilters);
    dialog.setDirectory(FDialogFolder.Start());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    FDialogFolder.Remember(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
}

}  // namespace dorvale
