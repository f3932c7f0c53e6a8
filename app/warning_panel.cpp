/*
 * Builds the warning row and keeps it hidden from an administrator. The labels and buttons have no
 * text until ApplyCaptions runs, which also puts the device's name into the notice. The check box
 * is the state from which ApplyVisibility works out what is shown, while the restart button
 * triggers the shared action and follows the busy state.
 */
#include "warning_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <utility>

#include "actions.h"
#include "part_widgets.h"
#include "ui_text.h"

namespace dorvale {

TWarningPanel::TWarningPanel(const TActions& actions, bool administrator, std::string device)
    : FDevice(std::move(device)) {
    panWarning = NamedPanel("panWarning");
    auto* row = new QHBoxLayout(panWarning);
    imWarning = NamedLabel("imWarning");
    imWarning->setPixmap(panWarning->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lblWarning = Paragraph("lblWarning");
    // The device's name comes from the mount table and is shown as it is.
    lblWarning->setTextFormat(Qt::PlainText);
    btnRestart = Named(new QPushButton, "btnRestart");
    cbDontShowWarning = Named(new QCheckBox, "cbDontShowWarning");
    row->addWidget(imWarning);
    row->addWidget(lblWarning, 1);
    row->addWidget(btnRestart);
    row->addWidget(cbDontShowWarning);
    panWarning->setVisible(!administrator);
    // The clicked signal comes from the user and not from setChecked, so code that restores the
    // box must call ApplyVisibility itself.
    QObject::connect(cbDontShowWarning, &QCheckBox::clicked, panWarning, [this] { ApplyVisibility(); });
    QObject::connect(btnRestart, &QPushButton::clicked, actions.actRestartAsAdmin, &QAction::trigger);
}

void TWarningPanel::ApplyCaptions() {
    btnRestart->setText(Tr("以管理员身份重新启动"));
    QString notice = Tr("Dorvale 需要 \"管理员\" 权限才能高速扫描 NTFS 硬盘并访问所有系统文件和文件夹。"
                        "单击 \"以管理员身份重新启动\" 按钮以启用管理员权限。");
    // A catalog whose text does not name the device is shown as it is.
    if (notice.contains("%1")) notice = notice.arg(FDevice.empty() ? Tr("n/a") : FromStd(FDevice));
    lblWarning->setText(notice);
    cbDontShowWarning->setText(Tr("不再显示"));
}

void TWarningPanel::BusyChanged(bool busy) { btnRestart->setEnabled(!busy); }

// The box hides itself along with the text, so once ticked it cannot be cleared from this panel.
// The panel and its restart button are left as they are.
void TWarningPanel::ApplyVisibility() {
    const bool shown = !cbDontShowWarning->isChecked();
    lblWarning->setVisible(shown);
    imWarning->setVisible(shown);
    cbDontShowWarning->setVisible(shown);
}

}  // namespace dorvale
