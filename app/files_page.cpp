#include "files_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "header_model.h"
#include "part_widgets.h"
#include "ui_text.h"

namespace dorvale {

TFilesPage::TFilesPage(const QLocale& locale) {
    tsFiles = Named(new QWidget, "tsFiles");
    auto* column = new QVBoxLayout(tsFiles);
    column->setContentsMargins(0, 0, 0, 0);
    panSearch = Named(new QWidget, "panSearch");
    auto* row = new QHBoxLayout(panSearch);
    lblFileSearchFilter = NamedLabel("lblFileSearchFilter");
    edFileSearch = Named(new QLineEdit, "edFileSearch");
    edFileSearch->installEventFilter(this);
    btnClear = Named(new QPushButton, "btnClear");
    rbMatchFilename = Named(new QRadioButton, "rbMatchFilename");
    rbMatchFilename->setChecked(true);
    rbMatchPath = Named(new QRadioButton, "rbMatchPath");
    lblMaxFilesToDisplay = NamedLabel("lblMaxFilesToDisplay");
    cbMaxFiles = Named(new QComboBox, "cbMaxFiles");
    row->addWidget(lblFileSearchFilter);
    row->addWidget(edFileSearch, 1);
    row->addWidget(btnClear);
    row->addWidget(rbMatchFilename);
    row->addWidget(rbMatchPath);
    row->addSpacing(20);
    row->addWidget(lblMaxFilesToDisplay);
    row->addWidget(cbMaxFiles);
    vstFiles = Named(new QTreeView, "vstFiles");
    FHeader = new THeaderModel(vstFiles);
    vstFiles->setModel(FHeader);
    vstFiles->setRootIsDecorated(false);
    sbFiles = Named(new QStatusBar, "sbFiles");
    sbFiles->setSizeGripEnabled(false);
    const int widths[3] = {400, 400, 200};
    for (int i = 0; i < 3; ++i) {
        sbFilesPanel[i] = new QLabel;
        sbFilesPanel[i]->setObjectName(QStringLiteral("sbFilesPanel%1").arg(i));
        sbFilesPanel[i]->setFixedWidth(widths[i]);
        sbFiles->addWidget(sbFilesPanel[i]);
    }
    column->addWidget(panSearch);
    column->addWidget(vstFiles, 1);
    column->addWidget(sbFiles);
    PrepareMaxFiles(locale);
}

void TFilesPage::PrepareMaxFiles(const QLocale& locale) {
    cbMaxFiles->clear();
    cbMaxFiles->addItem(Tr("全部"), 0);
    for (int n : {100, 1000, 10000, 100000}) cbMaxFiles->addItem(locale.toString(n), n);
    cbMaxFiles->setCurrentIndex(cbMaxFiles->findData(1000));
}

void TFilesPage::ApplyCaptions() {
    lblFileSearchFilter->setText(Tr("搜索过滤:"));
    btnClear->setText(Tr("清除"));
    rbMatchFilename->setText(Tr("匹配文件名"));
    rbMatchFilename->setToolTip(Tr("(快速)"));
    rbMatchPath->setText(Tr("匹配路径"));
    rbMatchPath->setToolTip(Tr("(警告: 可能很慢!)"));
    lblMaxFilesToDisplay->setText(Tr("最多显示文件数:"));
    cbMaxFiles->setToolTip(Tr("(选择全部可能非常慢!)"));
    if (cbMaxFiles->count() > 0) cbMaxFiles->setItemText(0, Tr("全部"));
    FHeader->SetCaptions({Tr("文件名"), Tr("占驱动器百分比"), Tr("大小"), Tr("修改时间"), Tr("属性"), Tr("已分配")});
}

void TFilesPage::BusyChanged(bool busy) { panSearch->setEnabled(!busy); }

void TFilesPage::ResultChanged(const TNTFS_FILES* result) {
    if (result && tsFiles->isVisible()) edFileSearch->setFocus();
}

void TFilesPage::ShowSelectionInfo() { sbFilesPanel[0]->clear(); }

void TFilesPage::FitStatusPanels(int windowWidth) {
    sbFilesPanel[0]->setFixedWidth(400);
    sbFilesPanel[1]->setFixedWidth(std::max(0, windowWidth - 700));
    sbFilesPanel[2]->setFixedWidth(300);
}

bool TFilesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edFileSearch || event->type() != QEvent::ShortcutOverride) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
    event->accept();
    return true;
}

}  // namespace dorvale
