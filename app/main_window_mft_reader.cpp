// An NTFS drive this process may not open, read through the one-shot MFT reader started with
// administrator rights: its dump is spooled with progress and Cancel, then opened as a dump.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "main_window.h"
#include "mft_reader.h"
#include "ui_text.h"
#include "work_while_events_run.h"

namespace dorvale {

bool TfrmDorvaleMain::AcceptMftReader() {
    return ShowMessageDlg(Tr("Read the MFT with administrator rights") + "?", TMsgDlgType::Confirmation,
                          TMsgDlgBtn::Yes | TMsgDlgBtn::No) == mrYes;
}

std::unique_ptr<TNTFS_FILES> TfrmDorvaleMain::ReadThroughMftReader(const std::string& device, std::string& error) {
    TMftReaderStream reader;
    if (!reader.Start(FServices.MftReaderCommand(device), error)) return nullptr;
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
    if (step == TMftReaderStream::TStep::Failed) return error = reader.Error(), nullptr;
    auto dump = reader.TakeDump(error);
    return dump ? TNTFS_FILES::CreateDump(std::move(dump), device, error) : nullptr;
}

}  // namespace dorvale
