// The scan command: from the chosen entry to the filled tree, with progress and Cancel.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "main_window.h"
#include "mft_reader.h"
#include "scan_sequence.h"
#include "ui_text.h"

namespace dorvale {

namespace {

void LetEventsRun() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

void TfrmDorvaleMain::actScanExecute(TScanSender sender) {
    if (FBusy.Busy()) return;
    TScanPlan plan;
    QString caption;
    FScanNote.clear();
    if (!ChooseTarget(sender, plan, caption)) return;
    ClearViews();
    FCurrentDrive = plan.CurrentDrive;
    FMonitor->WhatToWatch = plan.WhatToWatch;
    if (plan.Mode == TScanMode::FolderWalk) ShowDriveInfo();
    std::string error;
    m = plan.Mode == TScanMode::MftReader ? ReadThroughMftReader(plan, error)
                                          : CreateScanner(plan, error, ScanOptions());
    if (!m) {
        if (!error.empty()) FTop->lblStatus->setText(ErrorStatus(error));
        return;
    }
    if (!FScanNote.isEmpty()) m->Warnings.push_back(FScanNote.toStdString());
    setWindowTitle(caption + " - Dorvale");
    m->OnProgress = [this](int32_t percent, int64_t files, int64_t folders) { ScanProgress(percent, files, folders); };
    FTop->ProgressBar1->setMaximum(100);
    FTop->ProgressBar1->setValue(0);
    FTop->ProgressBar1->repaint();
    QElapsedTimer clock;
    clock.start();
    {
        const TBusyState::TGuard busy(FBusy, [this] { btnCancelClick(); });
        SetScanning(true);
        LetEventsRun();
        try {
            RunScan(caption, clock.elapsed());
        } catch (const std::exception& e) {
            DropResult(ErrorStatus(e.what()));
        } catch (...) {
            DropResult(ErrorStatus("unknown failure"));
        }
        SetScanning(false);
    }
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
    rootmft = nullptr;
    m.reset();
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
    rootmft = nullptr;
    ShowDriveInfo();
    ShowTreeSelectionInfo();
    FFilesPage->ShowSelectionInfo();
    m.reset();
}

void TfrmDorvaleMain::SetScanning(bool scanning) { NotifyBusy(scanning); }

void TfrmDorvaleMain::RunScan(const QString& caption, qint64 startMs) {
    QElapsedTimer clock;
    clock.start();
    qint64 readMs = 0;
    TScanSequence sequence;
    sequence.After(TScanPhase::Read, [&](TNTFS_FILES&) {
        readMs = startMs + clock.elapsed();
        FTop->ProgressBar1->setValue(100);
        FTop->ProgressBar1->repaint();
        LetEventsRun();
        return true;
    });
    sequence.After(TScanPhase::Totals, [&](TNTFS_FILES&) {
        FTop->lblStatus->setText(Tr("正在排序文件列表..."));
        LetEventsRun();
        return true;
    });
    if (sequence.Run(*m) == TScanOutcome::ReadFailed) {
        DropResult(ErrorStatus(m->ErrorMEssage));
        return;
    }
    ShowResult(caption, readMs);
}

void TfrmDorvaleMain::ShowResult(const QString& caption, qint64 readMs) {
    LetEventsRun();
    FTop->lblStatus->setText(Tr("正在加载树..."));
    LetEventsRun();
    if (!m->Root() || !FTree->FillTree(m.get())) {
        // A table without its root folder is no result.
        DropResult(ErrorStatus(Tr(TFolderTreeModel::kNoRootMessage).toStdString()));
        ShowMessageDlg(Tr(TFolderTreeModel::kNoRootMessage), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return;
    }
    rootmft = m->FileList().empty() ? nullptr : m->FileList().front();
    ShowDriveInfo();
    FTop->lblStatus->setText(CompletedStatus(readMs, m->Cancelled(), m->Warnings, FFormat.Locale));
    setWindowTitle(caption + " - Dorvale");
    KeepInHistory();
    NotifyResult(m.get());
    FMonitor->Rearm(*m, FCurrentDrive);
}

void TfrmDorvaleMain::ScanProgress(int32_t percent, int64_t files, int64_t folders) {
    if (!FProgressThrottle.Pass(percent, FTop->ProgressBar1->value(), TProgressThrottle::TClock::now())) return;
    FTop->ProgressBar1->setValue(std::clamp(percent, 0, 100));
    FTop->lblStatus->setText(ScanningStatus(folders, files, FFormat.Locale));
    // The only place where the window answers during a scan: Cancel works through here.
    LetEventsRun();
}

void TfrmDorvaleMain::btnCancelClick() {
    if (FReader) FReader->Cancel();
    if (m) m->CancelProcess();
}

void TfrmDorvaleMain::actSelectFolderExecute() {
    if (FBusy.Busy()) return;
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
