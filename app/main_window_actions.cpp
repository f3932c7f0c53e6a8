// The window's menus and the commands the window carries out itself.
#include <QActionGroup>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>

#include "main_window.h"

namespace dorvale {

// Fills two menus from the shared actions in A and routes the window's own commands to its
// methods. The titles start empty and are set by ApplyCaptions, which dereferences mnuFile and
// mnuOptions and so must run after CreateMenus. The parts must exist before either method runs:
// CreateMenus reaches into FFilesPage, ConnectCommands into FTop, FTree, FSettings and FUpdate.
void TfrmDorvaleMain::CreateMenus() {
    mnuFile = menuBar()->addMenu(QString());
    mnuFile->setObjectName("mnuFile");
    mnuFile->addActions({A.actSelectFolder, A.actScan, A.actCompareWith, A.miNewInstance, A.miSaveFileList});
    mnuFile->addSeparator();
    mnuFile->addActions({A.actResetTreeExpansion, A.actSelectParent, A.actReselectChild});
    mnuFile->addSeparator();
    mnuFile->addActions({A.actExplorerHere, A.actCommandPromptHere, A.actCopyPath});
    mnuFile->addSeparator();
    mnuFile->addActions({A.actDeleteRecycle, A.actDeleteNoRecycle});
    mnuFile->addSeparator();
    mnuFile->addAction(A.miDumpMFT);
    mnuFile->addSeparator();
    mnuFile->addAction(A.actCheckForUpdatesNow);
    mnuFile->addSeparator();
    mnuFile->addAction(A.miExit);

    mnuOptions = menuBar()->addMenu(QString());
    mnuOptions->setObjectName("mnuOptions");
    // Takes the group's actions as they are now; one added to DisplayGroup later would not appear
    // in the menu.
    mnuOptions->addActions(A.DisplayGroup->actions());
    mnuOptions->addSeparator();
    mnuOptions->addActions({A.actWindowsContextMenu, A.actRunAsAdmin, A.actCheckForUpdates});
    mnuOptions->addSeparator();
    mnuOptions->addActions({A.actShowFileTypes, A.actShowTreemap, A.actGrowthMap});
    mnuOptions->addActions({A.actZoomIn, A.actZoomOut, A.actZoomToRoot});
    mnuOptions->addSeparator();
    mnuOptions->addAction(A.actSizeOnDisk);
    mnuOptions->addSeparator();
    mnuOptions->addAction(A.actExcludeFolders);
    mnuOptions->addSeparator();
    mnuOptions->addAction(A.actLanguage);

    // Enter opens the row under the focus, not whatever has the keyboard elsewhere.
    A.actOpen->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut fires only in a widget that holds the action, so without this line Enter
    // would do nothing in the list.
    FFilesPage->List()->addAction(A.actOpen);
    // These two are in neither menu; adding them to the window itself is what lets their shortcuts
    // work here.
    addAction(A.actProperties);
    addAction(A.actRestartAsAdmin);
}

void TfrmDorvaleMain::ConnectCommands() {
    connect(A.actSelectFolder, &QAction::triggered, this, [this] { actSelectFolderExecute(); });
    connect(A.actScan, &QAction::triggered, this, [this] { actScanExecute(TScanSender::Other); });
    connect(FTop->btnScan, &QPushButton::clicked, this, [this] { actScanExecute(TScanSender::ScanButton); });
    connect(FTop->btnCancel, &QPushButton::clicked, this, [this] { FBusy.Cancel(); });
    // The activated signal comes only from a user's choice, so setCurrentIndex in code starts no
    // scan. Going through click() also means a disabled Scan button blocks it.
    connect(FTop->cbDrive, &QComboBox::activated, this, [this] { FTop->btnScan->click(); });
    // One connection to the group serves each display unit action in it.
    connect(A.DisplayGroup, &QActionGroup::triggered, this, [this] { actDisplayUnitExecute(); });
    connect(A.actSizeOnDisk, &QAction::triggered, this, [this] { actSizeOnDiskExecute(); });
    connect(A.miExit, &QAction::triggered, this, &QWidget::close);
    connect(A.actLanguage, &QAction::triggered, this, [this] { actLanguageExecute(); });

    FTree->ConnectCommands(A);
    FSettings->ConnectSaves(A);
    // The day of the check is stored as the request leaves, so no later start repeats it that day.
    connect(FUpdate.get(), &TUpdateHost::RequestSent, this, [this] { SaveSettingsNow(); });
}

}  // namespace dorvale
