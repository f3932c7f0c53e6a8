// Every message box and question of the program: the program's title as window title, a
// heading for the kind, the message below, the buttons given. UI thread only; modal.
#pragma once
#include <QFlags>
#include <QString>

class QWidget;

namespace dorvale {

enum class TMsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };

enum class TMsgDlgBtn { Yes = 0x1, No = 0x2, OK = 0x4, Cancel = 0x8, Abort = 0x10, Retry = 0x20 };
using TMsgDlgButtons = QFlags<TMsgDlgBtn>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Modal results of the buttons; 0 when nothing was shown.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

int ShowTaskMessage(QWidget* owner, const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons);

}  // namespace dorvale
