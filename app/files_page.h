// The "File View" page: the search row, the file list and its status bar. The list is built
// from the page's own size-order index of the result (made on the first load of each result),
// by name on this thread or by whole path on the search's workers, 500 ms after the last change
// of the search row. A load holds the window's busy state and never nests. Delete typed into
// the search box edits the text; it never reaches the delete command. UI thread only.
#pragma once
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <functional>
#include <memory>

#include "file_list_model.h"
#include "format_context.h"
#include "window_part.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QTreeView;
class QWidget;

namespace dorvale {

class TBusyState;
class TSizeOrderIndex;

// The picture of a file type by its upper-cased extension; a generic file icon for now.
QPixmap FileListIcon(const QString& extension);

class TFilesPage : public QObject, public TWindowPart {
public:
    TFilesPage(const TFormatContext& format, TBusyState& busy);
    ~TFilesPage() override;
    QWidget* Widget() const { return tsFiles; }
    QTreeView* List() const { return vstFiles; }
    TFileListModel& Model() { return *FModel; }
    void ApplyCaptions() override;
    void BusyChanged(bool busy) override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void ShowSelectionInfo();
    void ShowFileListTotal();
    void DisplayUnitChanged();
    void FitStatusPanels(int windowWidth);
    // Rebuilds the list from the search row; does nothing without a result, during a scan
    // or while a load runs.
    void LoadFileList();
    bool Loading() const { return Get100Busy; }
    bool Built() const { return Got100Files; }
    // A right click on a row, after the selection was settled; the point is global.
    std::function<void(QPoint)> ContextMenuWanted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSearchRow();
    void SetUpList();
    void ConnectHandlers();
    void PrepareMaxFiles(const QLocale& locale);
    void edFileSearchChange();
    void timFilterTimer();
    void PageShown();
    void PageHidden();
    void ListKeyPressed(const QString& text);
    void ListContextMenu(QPoint at);
    std::vector<const TMFT_RECORD*> SearchRows(const TSizeOrderIndex& index, int32_t max);
    std::vector<const TMFT_RECORD*> SearchFileTableThreaded(const TSizeOrderIndex& index,
                                                            const std::u16string& pattern, int32_t max);
    void LetEventsRun();

    const TFormatContext& FFormat;
    TBusyState& FBusy;
    const TNTFS_FILES* FScan = nullptr;
    std::shared_ptr<const TSizeOrderIndex> FIndex;  // a running load keeps its own reference
    bool Got100Files = false;
    bool Get100Busy = false;
    bool CancelGet100 = false;
    int32_t TotFilesNum = 0;
    uint64_t TotFilesSize = 0;

    QWidget* tsFiles = nullptr;
    QWidget* panSearch = nullptr;
    QLabel* lblFileSearchFilter = nullptr;
    QLineEdit* edFileSearch = nullptr;
    QPushButton* btnClear = nullptr;
    QRadioButton* rbMatchFilename = nullptr;
    QRadioButton* rbMatchPath = nullptr;
    QLabel* lblMaxFilesToDisplay = nullptr;
    QComboBox* cbMaxFiles = nullptr;
    QTreeView* vstFiles = nullptr;
    TFileListModel* FModel = nullptr;
    QTimer* timFilter = nullptr;
    QTimer* FSelectionDelay = nullptr;
    QStatusBar* sbFiles = nullptr;
    QLabel* sbFilesPanel[3] = {};
};

}  // namespace dorvale
