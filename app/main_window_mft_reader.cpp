// An NTFS drive this process may not open, read through the one-shot MFT reader started with
// administrator rights: its dump is spooled with progress and Cancel, then opened as a dump.
// Refused, or without pkexec, the drive is walked and the status says why.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "main_window.h"
#include "mft_reader.h"
#include "program_dir.h"
#include "ui_text.h"
#include "work_while_events_run.h"

namespace dorvale {

namespace {

QString NotAuthorisedNote() { return Tr("Reading the MFT was not authorised; the drive was walked instead"); }

}  // namespace

void TfrmDorvaleMain::ChooseDriveScan(const std::string& mountPoint, const std::string& device, bool mft,
                                      TScanSender sender, TScanPlan& plan) {
    const bool admin = mft && FServices.IsAdministrator(false);
    plan = PlanDriveScan(mountPoint, mft, admin);
    switch (ChooseMftReader(mft, admin, IsProgramFile(FServices.MftReaderProgram),
                            IsProgramFile(FServices.PkexecPath), device == FReaderRefused,
                            sender != TScanSender::None)) {
        case TReaderChoice::None: return;
        case TReaderChoice::WalkNoPkexec:
            FScanNote = Tr("Reading the MFT needs pkexec, which is not installed; the drive was walked instead");
            return;
        case TReaderChoice::WalkRefused: FScanNote = NotAuthorisedNote(); return;
        case TReaderChoice::Ask: break;
    }
    const QString question = Tr("Read the MFT with administrator rights") + "?\n\n" +
                             Tr("The MFT read this way also holds the contents of small files, "
                                "which NTFS stores inside the MFT.");
    const bool accepted =
        ShowMessageDlg(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No) == mrYes;
    FReaderRefused = accepted ? std::string() : device;
    if (accepted) plan = PlanMftReaderScan(device, mountPoint, FMonitor->WhatToWatch);
}

std::unique_ptr<TNTFS_FILES> TfrmDorvaleMain::ReadThroughMftReader(const TScanPlan& plan, std::string& error) {
    TMftReaderStream reader;
    if (!reader.Start(MftReaderCommand(FServices.PkexecPath, FServices.MftReaderProgram, plan.Source), error))
        return nullptr;
    TMftReaderStream::TStep step = TMftReaderStream::TStep::Reading;
    {
        const TBusyState::TGuard busy(FBusy, [this] { btnCancelClick(); }, TBusyWork::MftReader);
        FReader = &reader;
        FTop->ProgressBar1->setRange(0, 0);  // the dump's size is known only at its end
        FTop->lblStatus->setText(ReaderStatus(0, FFormat.Locale));
        TProgressThrottle throttle;
        while ((step = reader.Pump(50)) == TMftReaderStream::TStep::Reading) {
            if (throttle.Pass(0, 0, TProgressThrottle::TClock::now()))
                FTop->lblStatus->setText(ReaderStatus(reader.Received(), FFormat.Locale));
            LetWindowEventsRun();
        }
        FTop->ProgressBar1->setRange(0, 100);
        FReader = nullptr;
    }
    if (reader.Cancelled()) {
        FTop->lblStatus->setText(Tr("已取消"));
        return nullptr;
    }
    if (step == TMftReaderStream::TStep::Refused) return WalkInsteadOfReader(plan, error);
    if (step == TMftReaderStream::TStep::Failed) return error = reader.Error(), nullptr;
    auto dump = reader.TakeDump(error);
    return dump ? TNTFS_FILES::CreateDump(std::move(dump), plan.Source, error) : nullptr;
}

// Not asked again for this drive until the user asks for a scan of it.
std::unique_ptr<TNTFS_FILES> TfrmDorvaleMain::WalkInsteadOfReader(const TScanPlan& plan, std::string& error) {
    FReaderRefused = plan.Source;
    FScanNote = NotAuthorisedNote();
    const TScanPlan walk = PlanDriveScan(plan.MountPoint, true, false);
    FCurrentDrive = walk.CurrentDrive;
    FMonitor->WhatToWatch = walk.WhatToWatch;
    return CreateScanner(walk, error);
}

}  // namespace dorvale
