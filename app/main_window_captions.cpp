// ApplyCaptions: every caption of the window from its translation key. The keys are the
// Chinese captions; the English ones come from the "en" catalog.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include "main_window.h"
#include "ui_text.h"

namespace dorvale {

void TfrmDorvaleMain::ApplyCaptions() {
    A.ApplyCaptions(FStart.LanguageCode);
    mnuFile->setTitle(Tr("文件(&F)"));
    mnuOptions->setTitle(Tr("选项(&O)"));



    lblSelect->setText(Tr("选择驱动器:"));
    btnScan->setText(Tr("扫描"));
    btnCancel->setText(Tr("取消"));
    lblStatus->setText(FStart.ElevationFailed ? Tr("未能以管理员身份重新启动; 以普通权限继续运行") : Tr("就绪..."));
    lblSelection->setText(Tr("当前选择:"));
    lblTotal_Space->setText(Tr("总空间:"));
    lblSpace_Used->setText(Tr("已用空间:"));
    lblSpace_Free->setText(Tr("可用空间:"));
    for (QLabel* value : {lblDrive, lblDriveSerial, lblTotalSpace, lblSpaceUsed, lblSpaceUsedPerc, lblSpaceFree,
                          lblSpaceFreePerc})
        value->setText(Tr("n/a"));

    PageControl1->setTabText(PageControl1->indexOf(tsTree), Tr("树视图"));
    vst->header()->viewport()->update();

    PageControl1->setTabText(PageControl1->indexOf(FFilesPage->Widget()), Tr("文件视图"));
    PageControl1->setTabText(PageControl1->indexOf(FAboutPage->Widget()), Tr("关于"));
    for (TWindowPart* part : FParts) part->ApplyCaptions();
    FDumpFilters = {Tr("MFT 转储") + " (*.MFT *.mft)", Tr("所有文件") + " (*)"};
}

}  // namespace dorvale
