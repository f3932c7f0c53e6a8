// The window's commands: names, shortcuts, check marks and captions. "Save File List" is in
// the menu without a handler.
#include "actions.h"

#include <QAction>
#include <QActionGroup>

#include "font_coverage.h"
#include "language_table.h"
#include "ui_text.h"

namespace dorvale {

namespace {

// The code and the language's own name, or the code alone where the fonts cannot draw the name,
// so that the entry can be found even in a window of boxes.
QString LanguageShown(const std::string& code, const QFont& font) {
    const QString name = FromStd(NativeLanguageName(code)).trimmed();
    // The blank test comes first: without it, a language with no name would show its code with a
    // trailing space.
    if (name.isEmpty() || !FontDrawsText(font, name)) return FromStd(code);
    return FromStd(code) + " " + name;
}

// The owner becomes the Qt parent and deletes the action. Without a shortcut argument the key
// sequence is empty, so no key triggers it. No text is set here; captions come later.
QAction* NewAction(QObject* owner, const char* name, const QKeySequence& shortcut = {}) {
    auto* action = new QAction(owner);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

// The mark is set before the caller gets the action, so no handler connected afterwards hears of
// the starting state.
QAction* NewCheckAction(QObject* owner, const char* name, bool checked, const QKeySequence& shortcut = {}) {
    QAction* action = NewAction(owner, name, shortcut);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

}  // namespace

// Fills a plain struct of pointers and returns it by value; a copy points to the same actions,
// since the Qt objects belong to the owner and not to the struct. The result has shortcuts and
// states but still needs ApplyCaptions.
TActions TActions::Create(QObject* owner, bool runAsAdmin, bool fileManagerEntry) {
    TActions A;
    A.actSelectFolder = NewAction(owner, "actSelectFolder", Qt::Key_F3);
    A.actScan = NewAction(owner, "actScan", Qt::Key_F5);
    A.actResetTreeExpansion = NewAction(owner, "actResetTreeExpansion", Qt::Key_F4);
    A.actSelectParent = NewAction(owner, "actSelectParent", Qt::Key_F6);
    A.actReselectChild = NewAction(owner, "actReselectChild", Qt::Key_F7);
    A.actReselectChild->setEnabled(false);
    // Key_Return is the main Enter key; Qt reports the keypad's as Key_Enter, which is not bound
    // here.
    A.actOpen = NewAction(owner, "actOpen", Qt::Key_Return);
    A.actExplorerHere = NewAction(owner, "actExplorerHere", QKeyCombination(Qt::ControlModifier, Qt::Key_E));
    A.actCommandPromptHere = NewAction(owner, "actCommandPromptHere", QKeyCombination(Qt::ControlModifier, Qt::Key_P));
    A.actCopyPath = NewAction(owner, "actCopyPath", QKeyCombination(Qt::ControlModifier, Qt::Key_C));
    A.actDeleteRecycle = NewAction(owner, "actDeleteRecycle", Qt::Key_Delete);
    A.actDeleteNoRecycle = NewAction(owner, "actDeleteNoRecycle", QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete));
    // A disabled action ignores its shortcut too, so Delete and Shift+Delete do nothing until a
    // part enables these. actOpen and actProperties are not in the list and start enabled.
    for (QAction* item : {A.actExplorerHere, A.actCommandPromptHere, A.actCopyPath, A.actDeleteRecycle, A.actDeleteNoRecycle})
        item->setEnabled(false);
    A.actProperties = NewAction(owner, "actProperties");

    A.DisplayGroup = new QActionGroup(owner);
    A.DisplayGroup->setExclusive(true);
    // The group is passed as the owner: an action whose parent is a QActionGroup joins that group
    // by itself. As the group is exclusive, checking one unit unchecks the one before, and just
    // this first one starts checked. With the window as owner the five would be independent check
    // marks.
    A.actDisplayDynamic = NewCheckAction(A.DisplayGroup, "actDisplayDynamic", true);
    A.actDisplayBytes = NewCheckAction(A.DisplayGroup, "actDisplayBytes", false);
    A.actDisplayKB = NewCheckAction(A.DisplayGroup, "actDisplayKB", false);
    A.actDisplayMB = NewCheckAction(A.DisplayGroup, "actDisplayMB", false);
    A.actDisplayGB = NewCheckAction(A.DisplayGroup, "actDisplayGB", false);

    // This mark and the next come from the caller; the other check actions start from fixed
    // values.
    A.actWindowsContextMenu = NewCheckAction(owner, "actWindowsContextMenu", fileManagerEntry);
    A.actRunAsAdmin = NewCheckAction(owner, "actRunAsAdmin", runAsAdmin);
    A.actRestartAsAdmin = NewAction(owner, "actRestartAsAdmin");
    A.actCheckForUpdates = NewCheckAction(owner, "actCheckForUpdates", true);
    A.actCheckForUpdatesNow = NewAction(owner, "actCheckForUpdatesNow");
    A.actShowFileTypes = NewCheckAction(owner, "actShowFileTypes", true, Qt::Key_F8);
    A.actShowTreemap = NewCheckAction(owner, "actShowTreemap", true, Qt::Key_F9);
    A.actSizeOnDisk = NewCheckAction(owner, "actSizeOnDisk", false);
    A.actGrowthMap = NewCheckAction(owner, "actGrowthMap", false);
    A.actGrowthMap->setEnabled(false);
    A.actZoomIn = NewAction(owner, "actZoomIn");
    // Plus lies on the shifted = key of many layouts.
    A.actZoomIn->setShortcuts({QKeyCombination(Qt::ControlModifier, Qt::Key_Plus),
                               QKeyCombination(Qt::ControlModifier, Qt::Key_Equal)});
    A.actZoomOut = NewAction(owner, "actZoomOut", QKeyCombination(Qt::ControlModifier, Qt::Key_Minus));
    A.actZoomToRoot = NewAction(owner, "actZoomToRoot", QKeyCombination(Qt::ControlModifier, Qt::Key_0));
    // Their shortcuts are off as well until the actions are enabled.
    for (QAction* zoom : {A.actZoomIn, A.actZoomOut, A.actZoomToRoot}) zoom->setEnabled(false);
    A.actLanguage = NewAction(owner, "actLanguage");

    A.miNewInstance = NewAction(owner, "miNewInstance", QKeyCombination(Qt::ControlModifier, Qt::Key_N));
    A.miSaveFileList = NewAction(owner, "miSaveFileList");
    A.miSaveFileList->setText("Save File List");
    A.miSaveFileList->setVisible(false);
    A.miDumpMFT = NewAction(owner, "miDumpMFT");
    // Its caption and enabled state are kept by TComparePart, in ApplyCaptions and UpdateEnabled,
    // so it is missing from the captions below.
    A.actCompareWith = NewAction(owner, "actCompareWith");
    A.actExcludeFolders = NewAction(owner, "actExcludeFolders");
    A.actRefreshFolder = NewAction(owner, "actRefreshFolder");
    A.actRefreshFolder->setEnabled(false);
    A.miExit = NewAction(owner, "miExit", QKeyCombination(Qt::AltModifier, Qt::Key_F4));
    return A;
}

// Needs the actions from Create, as the pointers of a default-made TActions are null. It changes
// only texts; shortcuts, marks and enabled states stay, so it can be repeated for another
// language.
void TActions::ApplyCaptions(const std::string& languageCode) {
    miNewInstance->setText(Tr("新实例"));
    miDumpMFT->setText(Tr("转储 MFT 文件"));
    miExit->setText(Tr("退出"));
    actScan->setText(Tr("扫描"));
    actOpen->setText(Tr("打开文件或文件夹"));
    actProperties->setText(Tr("文件属性"));
    actExplorerHere->setText(Tr("浏览文件夹"));
    actCommandPromptHere->setText(Tr("在此处打开命令提示符"));
    actCopyPath->setText(Tr("复制路径"));
    actDeleteRecycle->setText(Tr("删除 (到回收站)"));
    actDeleteNoRecycle->setText(Tr("删除 (无法恢复)"));
    actDisplayDynamic->setText(Tr("显示动态值"));
    actDisplayBytes->setText(Tr("显示字节值"));
    actDisplayKB->setText(Tr("显示 KB 值"));
    actDisplayMB->setText(Tr("显示 MB 值"));
    actDisplayGB->setText(Tr("显示 GB 值"));
    actWindowsContextMenu->setText(Tr("Windows 资源管理器上下文菜单"));
    actRunAsAdmin->setText(Tr("始终以管理员身份运行"));
    actRestartAsAdmin->setText(Tr("以管理员身份重新启动"));
    // The font asked about is the action's own, the one the entry is drawn with. For code "de" and
    // name "Deutsch" the caption ends in "... (de Deutsch)", or in "... (de)" if that font lacks
    // the letters.
    actLanguage->setText(Tr("语言") + "... (" + LanguageShown(languageCode, actLanguage->font()) + ")");
    actCheckForUpdates->setText(Tr("检查更新"));
    actCheckForUpdatesNow->setText(Tr("立即检查更新"));
    actShowTreemap->setText(Tr("显示树图"));
    actShowFileTypes->setText(Tr("显示文件类型"));
    actSizeOnDisk->setText(Tr("Size on Disk"));
    actGrowthMap->setText(Tr("Treemap of Growth"));
    actZoomIn->setText(Tr("Zoom In"));
    actZoomOut->setText(Tr("Zoom Out"));
    actZoomToRoot->setText(Tr("Zoom to Root"));
    actResetTreeExpansion->setText(Tr("重置树展开"));
    actSelectParent->setText(Tr("选择父级"));
    actReselectChild->setText(Tr("重新选择子级"));
    actSelectFolder->setText(Tr("选择文件夹") + "...");
}

}  // namespace dorvale
