// ApplyCaptions: every caption of the window from its translation key. The keys are the
// Chinese captions; the English ones come from the "en" catalog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include "header_model.h"
#include "main_window.h"
#include "ui_text.h"

namespace dorvale {

void TfrmDorvaleMain::ApplyCaptions() {
    A.ApplyCaptions(FStart.LanguageCode);
    mnuFile->setTitle(Tr("文件(&F)"));
    mnuOptions->setTitle(Tr("选项(&O)"));


    btnRestart->setText(Tr("以管理员身份重新启动"));
    lblWarning->setText(Tr("Dorvale 需要 \"管理员\" 权限才能高速扫描 NTFS 硬盘并访问所有系统文件和文件夹。"
                           "单击 \"以管理员身份重新启动\" 按钮以启用管理员权限。"));
    cbDontShowWarning->setText(Tr("不再显示"));
    btnViewUpdate->setText(Tr("查看更新"));
    btnDismiss->setText(Tr("忽略"));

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

    PageControl1->setTabText(PageControl1->indexOf(tsFiles), Tr("文件视图"));
    lblFileSearchFilter->setText(Tr("搜索过滤:"));
    btnClear->setText(Tr("清除"));
    rbMatchFilename->setText(Tr("匹配文件名"));
    rbMatchFilename->setToolTip(Tr("(快速)"));
    rbMatchPath->setText(Tr("匹配路径"));
    rbMatchPath->setToolTip(Tr("(警告: 可能很慢!)"));
    lblMaxFilesToDisplay->setText(Tr("最多显示文件数:"));
    cbMaxFiles->setToolTip(Tr("(选择全部可能非常慢!)"));
    if (cbMaxFiles->count() > 0) cbMaxFiles->setItemText(0, Tr("全部"));
    FFilesHeader->SetCaptions({Tr("文件名"), Tr("占驱动器百分比"), Tr("大小"), Tr("修改时间"), Tr("属性"),
                               Tr("已分配")});

    PageControl1->setTabText(PageControl1->indexOf(tsAbout), Tr("关于"));
    lblAboutHeading1->setText(Tr("什么是 Dorvale?"));
    lblPara1->setText(Tr("Dorvale 可以找出磁盘上占用空间最多的文件和文件夹。") + " " +
                      Tr("即使驱动器上有数百万个文件, 也只需几秒钟。"));
    lblPara2->setText(Tr("请注意: 不要删除计算机运行所需的文件或文件夹, 例如操作系统或已安装程序的文件。"));
    lblAboutHeading2->setText(Tr("为什么 Dorvale 这么快?"));
    lblPara3->setText(Tr("在 NTFS 驱动器上, Dorvale 直接从磁盘读取主文件表 (MFT)。") + " " +
                      Tr("它绕过了操作系统的文件夹列表, 这就是它如此之快的原因。"));
    lblPara4->setText(Tr("也可以扫描其他文件系统的驱动器、网络驱动器、USB 驱动器和单个文件夹; 它们会逐个文件夹读取。"));

    FExtHeader->SetCaptions({Tr("文件类型"), Tr("大小"), Tr("文件"), Tr("百分比"), Tr("扩展名"), QString()});
    FDumpFilters = {Tr("MFT 转储") + " (*.MFT *.mft)", Tr("所有文件") + " (*)"};

}

}  // namespace dorvale
