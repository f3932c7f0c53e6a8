// ApplyCaptions: the window's own captions and then every part's, each from its translation
// key. The keys are the Chinese captions; the English ones come from the "en" catalog.
#include <QMenu>

#include "main_window.h"
#include "ui_text.h"

namespace dorvale {

void TfrmDorvaleMain::ApplyCaptions() {
    A.ApplyCaptions(FStart.LanguageCode);
    mnuFile->setTitle(Tr("文件(&F)"));
    mnuOptions->setTitle(Tr("选项(&O)"));
    PageControl1->setTabText(PageControl1->indexOf(FTree->Widget()), Tr("树视图"));
    PageControl1->setTabText(PageControl1->indexOf(FFilesPage->Widget()), Tr("文件视图"));
    PageControl1->setTabText(PageControl1->indexOf(FAboutPage->Widget()), Tr("关于"));
    FParts.ApplyCaptions();
    FDumpFilters = {Tr("MFT 转储") + " (*.MFT *.mft)", Tr("ncdu 或 gdu 导出") + " (*.json)",
                    Tr("Dorvale 扫描快照") + " (*.dvsnap)", Tr("所有文件") + " (*)"};
}

}  // namespace dorvale
