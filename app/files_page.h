// The "File View" page: the search row, the file list and its status bar. The list is built
// from the result's size-order index (made on the first load after each scan or recount),
// by name on this thread or by whole path on the search's workers, 500 ms after the last change
// of the search row, and again once removals reached the totals. After a comparison it can
// list the largest changes instead (cbLargestChanges), searched alike. A load holds the window's
// busy state and never nests. Delete typed into
// the search box edits the text; it never reaches the delete command. UI thread only.
#pragma once
#include <QObject>
#include <QPoint>
#include <functional>

#include "file_list_model.h"
#include "format_context.h"
#include "item_source.h"
#include "window_part.h"

class QCheckBox;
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
class TScanResult;
class TSizeOrderIndex;

class TFilesPage : public QObject, public TWindowPart, public TItemSource {
public:
    TFilesPage(const TFormatContext& format, TBusyState& busy, TScanResult& result);
    ~TFilesPage() override;
    QWidget* Widget() const { return tsFiles; }
    QTreeView* List() const { return vstFiles; }
    TFileListModel& Model() { return *FModel; }
    void ApplyCaptions() override;
    void BusyChanged(bool busy) override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void ItemsRemoved() override;
    void TotalsChanged() override;
    void DisplayUnitChanged(TDisplayUnit unit) override;
    // The result's comparison came or went: the list of changes is offered only with one.
    void ComparisonChanged();
    // The result's size measure changed: the list is built again by it.
    void MeasureChanged();
    std::vector<TItemRef> SelectedItems(const TSelectOptions& options) const override;
    void ShowSelectionInfo();
    void ShowFileListTotal();
    void FitStatusPanels(int windowWidth);
    // Rebuilds the list from the search row; does nothing without a result, during a scan
    // or while a load runs.
    void LoadFileList();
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
    void cbLargestChangesClick();
    bool ChangesListed() const;
    void BuildAgain();
    std::vector<const TMFT_RECORD*> SearchRows(const TSizeOrderIndex& index, int32_t max);
    std::vector<const TMFT_RECORD*> SearchFileTableThreaded(const TSizeOrderIndex& index,
                                                            const std::u16string& pattern, int32_t max);

    const TFormatContext& FFormat;
    TBusyState& FBusy;
    TScanResult& FResult;
    const TNTFS_FILES* FScan = nullptr;  // the result shown
    bool FListBuilt = false;
    bool FLoading = false;
    bool FCancelLoad = false;
    int32_t TotFilesNum = 0;
    uint64_t TotFilesSize = 0;

    QWidget* tsFiles = nullptr;
    QWidget* panSearch = nullptr;
    QLabel* lblFileSearchFilter = nullptr;
    QLineEdit* edFileSearch = nullptr;
    QPushButton* btnClear = nullptr;
    QRadioButton* rbMatchFilename = nullptr;
    QRadioButton* rbMatchPath = nullptr;
    QCheckBox* cbLargestChanges = nullptr;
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
