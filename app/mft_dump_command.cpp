/*
 * Takes the user from the menu action to a finished MFT dump and its closing message.
 * DumpMFTFile1Click checks rights and drive, asks for a name through SaveDialog and for consent
 * through MayWrite, then hands over to Dump. Dump takes a TMftDumpJob through Prepare, Copy and
 * Publish while the window is busy; during Copy, ShowProgress reads the state from the shared
 * TDumpProgress. Cancel sets a flag there, which the copy sees at its next write.
 */
#include "mft_dump_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "actions.h"
#include "mft_dump_job.h"
#include "top_panel.h"
#include "ui_text.h"
#include "work_while_events_run.h"

namespace dorvale {

namespace {

// lstat does not follow links, so a link counts as existing even when its target is gone, and the
// overwrite question is still asked.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

QString Megabytes(int64_t bytes, const QLocale& locale) {
    // The divisor is 1024 * 1024: 1572864 bytes come out as 1.5 in a locale with a decimal point.
    return locale.toString(static_cast<double>(bytes) / 1048576.0, 'f', 1);
}

}  // namespace

QString DumpProgressStatus(int percent, int64_t done, int64_t total, const QLocale& locale) {
    return Tr("正在转储文件") + " " + QString::number(percent) + "% (" + Megabytes(done, locale) + "/" +
           Megabytes(total, locale) + " MB)";
}

TMftDumpCommand::TMftDumpCommand(const TActions& actions, TTopPanel& top, TBusyState& busy,
                                 TWindowServices& services, const TFormatContext& format, TShowMessage showMessage,
                                 QWidget* dialogOwner)
    : FTop(top),
      FBusy(busy),
      FServices(services),
      FFormat(format),
      FShowMessage(std::move(showMessage)),
      FDialogOwner(dialogOwner) {
    // dialogOwner is the connection's context, so the connection ends with that widget and not
    // with this object; this object must still exist whenever the action can fire.
    QObject::connect(actions.miDumpMFT, &QAction::triggered, dialogOwner, [this] { DumpMFTFile1Click(); });
}

void TMftDumpCommand::DumpMFTFile1Click() {
    if (!FServices.IsAdministrator(true)) {
        FShowMessage(Tr("请以管理员身份重新启动 Dorvale 转储 MFT 文件"), TMsgDlgType::Warning, TMsgDlgBtn::OK);
        return;
    }
    const int index = FTop.cbDrive->currentIndex();
    if (FTop.DriveKindAt(index) != kDriveMft) {
        FShowMessage(Tr("请选择 NTFS 格式化的驱动器."), TMsgDlgType::Warning, TMsgDlgBtn::OK);
        return;
    }
    const QString file = SaveDialog();
    const std::string mountPoint = FTop.MountPointAt(index);
    if (file.isEmpty() || mountPoint.empty()) return;
    const std::string output = QFile::encodeName(file).toStdString();
    bool replace = false;
    if (!MayWrite(output, replace)) return;
    Dump(mountPoint, output, file, replace);
}

QString TMftDumpCommand::SaveDialog() const {
    QFileDialog dialog(FDialogOwner);
    dialog.setObjectName("SaveDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({Tr("MFT Files") + " (*.MFT)", Tr("All Files") + " (*)"});
    dialog.setDefaultSuffix("MFT");
    // The command asks its own question before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (DialogFolder) dialog.setDirectory(DialogFolder->Start());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (DialogFolder) DialogFolder->Remember(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
}

// replace turns true only after a Yes to the question. For a name that was free it stays false, so
// Publish is not allowed to overwrite a file that appeared under that name during the copy.
bool TMftDumpCommand::MayWrite(const std::string& output, bool& replace) {
    const std::string refusal = OutputRefusal(output, ::geteuid() == 0);
    if (!refusal.empty()) {
        const QString text = Tr("不写入链接或设备文件:") + " " + FromStd(refusal);
        FTop.lblStatus->setText(text);
        FShowMessage(text, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    if (!Exists(output)) return true;
    if (FShowMessage(Tr("文件已存在 - 覆盖?"), TMsgDlgType::Warning, TMsgDlgBtn::Yes | TMsgDlgBtn::No) != mrYes) {
        FTop.lblStatus->setText(Tr("MFT 转储已取消..."));
        return false;
    }
    replace = true;
    return true;
}

// The dump is written beside the output and takes its name only when whole, so a failure
// leaves the old file as it was and nothing half-written behind.
void TMftDumpCommand::Dump(const std::string& mountPoint, const std::string& output, const QString& shownName,
                           bool replace) {
    // Declared outside the block because the busy guard's cancel callback refers to it and the
    // flag is read after the guard is gone.
    TDumpProgress progress;
    std::string error;
    bool done = false;
    {
        const TBusyState::TGuard busy(FBusy, [&progress] { progress.Cancel = true; }, TBusyWork::Dump);
        FTop.Widget()->setEnabled(false);
        FTop.lblStatus->setText(Tr("正在转储 MFT 文件, 请稍候..."));
        FTop.ProgressBar1->setMaximum(100);
        FTop.ProgressBar1->setValue(0);
        LetWindowEventsRun();
        TMftDumpJob job;
        // Each step runs only if the one before it succeeded, so error holds the reason of the
        // first that failed and Publish is not reached after an incomplete copy.
        done = job.Prepare(mountPoint, output, error) && CopyWhileEventsRun(job, progress, error) &&
               job.Publish(replace, error);
    }
    // Tested before done, since a cancelled copy also ends with false and would otherwise be
    // reported as a failure.
    if (progress.Cancel) {
        FTop.lblStatus->setText(Tr("MFT 转储已取消..."));
        return;
    }
    if (!done) {
        const QString text = Tr("MFT 转储失败:") + " " + FromStd(error);
        FTop.lblStatus->setText(text);
        FShowMessage(text, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return;
    }
    FTop.ProgressBar1->setValue(100);
    FTop.lblStatus->setText(Tr("MFT 数据转储完成."));
    FShowMessage(Tr("MFT 数据转储到文件") + " " + shownName, TMsgDlgType::Information, TMsgDlgBtn::OK);
}

bool TMftDumpCommand::CopyWhileEventsRun(TMftDumpJob& job, TDumpProgress& progress, std::string& error) {
    return RunWhileEventsRun([&] { return job.Copy(progress, error); }, [&] { ShowProgress(progress); });
}

void TMftDumpCommand::ShowProgress(const TDumpProgress& progress) {
    // Percent is read first and Copy stores it last, so the byte counts shown are at least as new
    // as the percentage.
    const int percent = progress.Percent;
    if (!FThrottle.Pass(percent, FTop.ProgressBar1->value(), TProgressThrottle::TClock::now())) return;
    FTop.ProgressBar1->setValue(std::clamp(percent, 0, 100));
    FTop.lblStatus->setText(DumpProgressStatus(percent, progress.Done, progress.Total, FFormat.Locale));
}

}  // namespace dorvale
