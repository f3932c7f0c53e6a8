/*
 * Turns a kind of message, a text and a set of buttons into one modal Qt message box and returns
 * the button pressed as a modal result. ShowTaskMessage is the way in: it takes heading and icon
 * from LookOf, the buttons from StandardButtonsOf, and passes what exec() returns through
 * ModalResultOf. Nothing is kept between calls.
 */
#include "message_dialog.h"

#include <QLabel>
#include <QMessageBox>

#include "ui_text.h"

namespace dorvale {

namespace {

struct TKindLook {
    const char* Heading;
    QMessageBox::Icon Icon;
};

TKindLook LookOf(TMsgDlgType kind) {
    switch (kind) {
        case TMsgDlgType::Warning: return {"警告", QMessageBox::Warning};
        case TMsgDlgType::Error: return {"错误", QMessageBox::Critical};
        case TMsgDlgType::Information: return {"信息", QMessageBox::Information};
        case TMsgDlgType::Confirmation: return {"确认", QMessageBox::Question};
    }
    // Reached only by a value outside the enum, since each named kind returns inside the switch.
    return {"信息", QMessageBox::Information};
}

QMessageBox::StandardButtons StandardButtonsOf(TMsgDlgButtons buttons) {
    QMessageBox::StandardButtons result;
    if (buttons & TMsgDlgBtn::OK) result |= QMessageBox::Ok;
    if (buttons & TMsgDlgBtn::Yes) result |= QMessageBox::Yes;
    if (buttons & TMsgDlgBtn::No) result |= QMessageBox::No;
    if (buttons & TMsgDlgBtn::Cancel) result |= QMessageBox::Cancel;
    if (buttons & TMsgDlgBtn::Retry) result |= QMessageBox::Retry;
    if (buttons & TMsgDlgBtn::Abort) result |= QMessageBox::Abort;
    return result;
}

// A button without a case here, Ok among them, becomes mrOk. One added to StandardButtonsOf needs
// a case here too, or its press would be taken for OK.
int ModalResultOf(int pressed) {
    switch (pressed) {
        case QMessageBox::Cancel: return mrCancel;
        case QMessageBox::Retry: return mrRetry;
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Abort: return mrAbort;
        default: return mrOk;
    }
}

}  // namespace

int ShowTaskMessage(QWidget* owner, const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
    const TKindLook look = LookOf(kind);
    QMessageBox box(look.Icon, QStringLiteral("Dorvale"), Tr(look.Heading),
                    StandardButtonsOf(buttons), owner);
    box.setObjectName("TaskMessage");
    // Set before the loop, which reaches only the labels the box already has.
    box.setInformativeText(text);
    // Whatever a message says (an address, a path, an error) can be selected and copied.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                       Qt::TextSelectableByKeyboard);
    return ModalResultOf(box.exec());
}

}  // namespace dorvale
