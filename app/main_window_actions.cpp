// The window's commands and menus. Commands of features still to come are present with their
// captions, shortcuts and check marks and do nothing else yet.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

#include "main_window.h"
#include "tree_navigation.h"

namespace dorvale {

namespace {

QAction* NewAction(QObject* owner, const char* name, const QKeySequence& shortcut = {}) {
    auto* action = new QAction(owner);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

QAction* NewCheckAction(QObject* owner, const char* name, bool checked, const QKeySequence& shortcut = {}) {
    QAction* action = NewAction(owner, name, shortcut);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

}  // namespace

void TfrmDorvaleMain::CreateActions() {
    actSelectFolder = NewAction(this, "actSelectFolder", Qt::Key_F3);
    actScan = NewAction(this, "actScan", Qt::Key_F5);
    actResetTreeExpansion = NewAction(this, "actResetTreeExpansion", Qt::Key_F4);
    actSelectParent = NewAction(this, "actSelectParent", Qt::Key_F6);
    actReselectChild = NewAction(this, "actReselectChild", Qt::Key_F7);
    actReselectChild->setEnabled(false);
    actOpen = NewAction(this, "actOpen", Qt::Key_Return);
    actOpen->setText("Open file or folder");
    actExplorerHere = NewAction(this, "actExplorerHere", QKeyCombination(Qt::ControlModifier, Qt::Key_E));
    actCommandPromptHere = NewAction(this, "actCommandPromptHere", QKeyCombination(Qt::ControlModifier, Qt::Key_P));
    actCopyPath = NewAction(this, "actCopyPath", QKeyCombination(Qt::ControlModifier, Qt::Key_C));
    actDeleteRecycle = NewAction(this, "actDeleteRecycle", Qt::Key_Delete);
    actDeleteNoRecycle = NewAction(this, "actDeleteNoRecycle", QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete));
    for (QAction* item : {actExplorerHere, actCommandPromptHere, actCopyPath, actDeleteRecycle, actDeleteNoRecycle})
        item->setEnabled(false);
    actProperties = NewAction(this, "actProperties");
    actProperties->setText("Properties");

    FDisplayGroup = new QActionGroup(this);
    FDisplayGroup->setExclusive(true);
    actDisplayDynamic = NewCheckAction(FDisplayGroup, "actDisplayDynamic", true);
    actDisplayBytes = NewCheckAction(FDisplayGroup, "actDisplayBytes", false);
    actDisplayKB = NewCheckAction(FDisplayGroup, "actDisplayKB", false);
    actDisplayMB = NewCheckAction(FDisplayGroup, "actDisplayMB", false);
    actDisplayGB = NewCheckAction(FDisplayGroup, "actDisplayGB", false);

    actWindowsContextMenu = NewCheckAction(this, "actWindowsContextMenu", true);
    actRunAsAdmin = NewCheckAction(this, "actRunAsAdmin", FStart.RunAsAdminAtStart);
    actRestartAsAdmin = NewAction(this, "actRestartAsAdmin");
    actRestartAsAdmin->setText("Restart as Administrator");
    actCheckForUpdates = NewCheckAction(this, "actCheckForUpdates", true);
    actCheckForUpdatesNow = NewAction(this, "actCheckForUpdatesNow");
    actShowFileTypes = NewCheckAction(this, "actShowFileTypes", true, Qt::Key_F8);
    actShowTreemap = NewCheckAction(this, "actShowTreemap", true, Qt::Key_F9);
    actLanguage = NewAction(this, "actLanguage");

    miNewInstance = NewAction(this, "miNewInstance", QKeyCombination(Qt::ControlModifier, Qt::Key_N));
    miSaveFileList = NewAction(this, "miSaveFileList");
    miSaveFileList->setText("Save File List");
    miSaveFileList->setVisible(false);
    miDumpMFT = NewAction(this, "miDumpMFT");
    miExit = NewAction(this, "miExit", QKeyCombination(Qt::AltModifier, Qt::Key_F4));
}

void TfrmDorvaleMain::CreateMenus() {
    mnuFile = menuBar()->addMenu(QString());
    mnuFile->setObjectName("mnuFile");
    mnuFile->addActions({actSelectFolder, actScan, miNewInstance, miSaveFileList});
    mnuFile->addSeparator();
    mnuFile->addActions({actResetTreeExpansion, actSelectParent, actReselectChild});
    mnuFile->addSeparator();
    mnuFile->addActions({actExplorerHere, actCommandPromptHere, actCopyPath});
    mnuFile->addSeparator();
    mnuFile->addActions({actDeleteRecycle, actDeleteNoRecycle});
    mnuFile->addSeparator();
    mnuFile->addAction(miDumpMFT);
    mnuFile->addSeparator();
    mnuFile->addAction(actCheckForUpdatesNow);
    mnuFile->addSeparator();
    mnuFile->addAction(miExit);

    mnuOptions = menuBar()->addMenu(QString());
    mnuOptions->setObjectName("mnuOptions");
    mnuOptions->addActions(FDisplayGroup->actions());
    mnuOptions->addSeparator();
    mnuOptions->addActions({actWindowsContextMenu, actRunAsAdmin, actCheckForUpdates});
    mnuOptions->addSeparator();
    mnuOptions->addActions({actShowFileTypes, actShowTreemap});
    mnuOptions->addSeparator();
    mnuOptions->addAction(actLanguage);

    // Enter opens the row under the focus, not whatever has the keyboard elsewhere.
    actOpen->setShortcutContext(Qt::WidgetShortcut);
    vst->addAction(actOpen);
    vstFiles->addAction(actOpen);
    addAction(actProperties);
    addAction(actRestartAsAdmin);
}

void TfrmDorvaleMain::ConnectCommands() {
    connect(actSelectFolder, &QAction::triggered, this, [this] { actSelectFolderExecute(); });
    connect(actScan, &QAction::triggered, this, [this] { actScanExecute(TScanSender::Other); });
    connect(btnScan, &QPushButton::clicked, this, [this] { actScanExecute(TScanSender::ScanButton); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(cbDrive, &QComboBox::activated, this, [this](int index) { cbDriveSelect(index); });
    connect(FDisplayGroup, &QActionGroup::triggered, this, [this] { actDisplayUnitExecute(); });
    connect(miExit, &QAction::triggered, this, &QWidget::close);
    connect(cbDontShowWarning, &QCheckBox::clicked, this, [this] { ApplyWarningVisibility(); });
    connect(btnRestart, &QPushButton::clicked, actRestartAsAdmin, &QAction::trigger);
    connect(btnDismiss, &QPushButton::clicked, panUpdateAvailable, &QWidget::hide);
    connect(btnViewUpdate, &QPushButton::clicked, this, [this] {
        if (!btnViewUpdate->toolTip().isEmpty()) QDesktopServices::openUrl(QUrl(btnViewUpdate->toolTip()));
    });

    connect(actSelectParent, &QAction::triggered, this, [this] {
        const QModelIndex parent = FNavigator->SelectParent();
        if (parent.isValid()) vst->scrollTo(parent);
    });
    connect(actReselectChild, &QAction::triggered, this, [this] { FNavigator->ReselectChild(); });
    connect(FNavigator, &TTreeNavigator::ReselectChildEnabledChanged, actReselectChild, &QAction::setEnabled);
    connect(actResetTreeExpansion, &QAction::triggered, this, [this] {
        FNavigator->ResetTreeExpansion();
        vst->collapseAll();
        if (FTreeModel->HasTree()) vst->expand(FTreeModel->TopIndex());
    });
}

}  // namespace dorvale
