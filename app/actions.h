// TActions: every command of the main window, in one object the parts share. The window
// creates them (owned by the window as QObjects), puts them in its menus and connects the
// commands it carries out itself; a part connects the commands it carries out. UI thread.
#pragma once
#include <string>

class QAction;
class QActionGroup;
class QObject;

namespace dorvale {

struct TActions {
    // Object names, shortcuts and initial states as the window has always had them; the
    // file-manager entry is on at first only where `fileManagerEntry` says so.
    static TActions Create(QObject* owner, bool runAsAdmin, bool fileManagerEntry = true);
    void ApplyCaptions(const std::string& languageCode);

    QAction* actSelectFolder = nullptr;
    QAction* actScan = nullptr;
    QAction* actResetTreeExpansion = nullptr;
    QAction* actSelectParent = nullptr;
    QAction* actReselectChild = nullptr;
    QAction* actOpen = nullptr;
    QAction* actExplorerHere = nullptr;
    QAction* actCommandPromptHere = nullptr;
    QAction* actCopyPath = nullptr;
    QAction* actDeleteRecycle = nullptr;
    QAction* actDeleteNoRecycle = nullptr;
    QAction* actProperties = nullptr;
    QAction* actDisplayDynamic = nullptr;
    QAction* actDisplayBytes = nullptr;
    QAction* actDisplayKB = nullptr;
    QAction* actDisplayMB = nullptr;
    QAction* actDisplayGB = nullptr;
    QActionGroup* DisplayGroup = nullptr;
    QAction* actWindowsContextMenu = nullptr;
    QAction* actRunAsAdmin = nullptr;
    QAction* actRestartAsAdmin = nullptr;
    QAction* actCheckForUpdates = nullptr;
    QAction* actCheckForUpdatesNow = nullptr;
    QAction* actShowFileTypes = nullptr;
    QAction* actShowTreemap = nullptr;
    QAction* actSizeOnDisk = nullptr;
    QAction* actGrowthMap = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;
    QAction* actZoomToRoot = nullptr;
    QAction* actLanguage = nullptr;
    QAction* miNewInstance = nullptr;
    QAction* miSaveFileList = nullptr;
    QAction* miDumpMFT = nullptr;
    QAction* actCompareWith = nullptr;
    QAction* actExcludeFolders = nullptr;
    QAction* actRefreshFolder = nullptr;
    QAction* miExit = nullptr;
};

}  // namespace dorvale
