/*
 * Builds the update notice, which starts hidden; one button hides it again, the other opens the
 * address kept as that button's tooltip.
 */
#include "feature_hosts.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

#include "actions.h"
#include "part_widgets.h"
#include "ui_text.h"

namespace dorvale {

TUpdateHost::TUpdateHost() {
    panUpdateAvailable = NamedPanel("panUpdateAvailable");
    auto* row = new QHBoxLayout(panUpdateAvailable);
    lblUpdateAvailable = NamedLabel("lblUpdateAvailable");
    btnViewUpdate = Named(new QPushButton, "btnViewUpdate");
    btnDismiss = Named(new QPushButton, "btnDismiss");
    row->addWidget(lblUpdateAvailable, 1);
    row->addWidget(btnViewUpdate);
    row->addWidget(btnDismiss);
    panUpdateAvailable->hide();
    QObject::connect(btnDismiss, &QPushButton::clicked, panUpdateAvailable, &QWidget::hide);
    // The tooltip is the only store for the address: whoever sets it decides what opens, and a
    // click does nothing while it is empty. Capturing the button keeps the handler independent of
    // the host.
    QObject::connect(btnViewUpdate, &QPushButton::clicked, btnViewUpdate, [button = btnViewUpdate] {
        if (!button->toolTip().isEmpty()) QDesktopServices::openUrl(QUrl(button->toolTip()));
    });
}

void TUpdateHost::ApplyCaptions() {
    btnViewUpdate->setText(Tr("查看更新"));
    btnDismiss->setText(Tr("忽略"));
}

}  // namespace dorvale
