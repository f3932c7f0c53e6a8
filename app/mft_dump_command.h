// File > "Dump MFT File": the checks, the save dialog, the overwrite question, the copy with
// its progress texts and the closing message. The copy runs on a worker thread while window
// events run, under the window's busy state; the result of the current scan is not touched.
// UI thread.
#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "busy_state.h"
#include "dialog_folder.h"
#include "format_context.h"
#include "message_dialog.h"
#include "scan_status.h"
#include "window_part.h"
#include "window_services.h"

class QWidget;

namespace dorvale {

struct TActions;
struct TDumpProgress;
class TMftDumpJob;
class TTopPanel;

// "Dumping file 45% (123.4/274.0 MB)", the megabytes with one decimal and grouped digits.
QString DumpProgressStatus(int percent, int64_t done, int64_t total, const QLocale& locale);

class TMftDumpCommand : public TWindowPart {
public:
    using TShowMessage = std::function<int(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)>;
    TMftDumpCommand(const TActions& actions, TTopPanel& top, TBusyState& busy, TWindowServices& services,
                    const TFormatContext& format, TShowMessage showMessage,
                    QWidget* dialogOwner);

    void DumpMFTFile1Click();
    // Set by the window: where its file dialogs open.
    TDialogFolder* DialogFolder = nullptr;

private:
    QString SaveDialog() const;
    // Whether `output` may be written; asks before an existing file is replaced.
    bool MayWrite(const std::string& output, bool& replace);
    void Dump(const std::string& mountPoint, const std::string& output, const QString& shownName, bool replace);
    bool CopyWhileEventsRun(TMftDumpJob& job, TDumpProgress& progress, std::string& error);
    void ShowProgress(const TDumpProgress& progress);

    TTopPanel& FTop;
    TBusyState& FBusy;
    TWindowServices& FServices;
    const TFormatContext& FFormat;
    TShowMessage FShowMessage;
    QWidget* FDialogOwner;
    TProgressThrottle FThrottle;
};

}  // namespace dorvale
