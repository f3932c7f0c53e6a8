// The "Tree View" page: the folder tree over the scan result, its status bar, and the places
// of the file-types panel (beside the tree) and the treemap panel (below it). It owns the tree
// model and the navigator, and carries out the tree's commands.
#pragma once
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>

#include "folder_tree_model.h"
#include "format_context.h"
#include "item_source.h"
#include "window_part.h"

class QLabel;
class QStatusBar;
class QTreeView;
class QWidget;

namespace dorvale {

struct TActions;
class TTreeNavigator;

class TTreePage : public QObject, public TWindowPart, public TItemSource {
public:
    static constexpr int kMinTreeHeight = 60;

    explicit TTreePage(const TFormatContext& format);
    ~TTreePage() override;
    QWidget* Widget() const { return tsTree; }
    QTreeView* View() const { return vst; }
    TFolderTreeModel& Model() { return *FModel; }
    const TFolderTreeModel& Model() const { return *FModel; }

    void ConnectCommands(const TActions& actions);
    void ApplyCaptions() override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void ItemsRemoved() override;
    void TotalsChanged() override;
    void DisplayUnitChanged(TDisplayUnit unit) override;
    // Shows the result's rows, filled by their owner, with the top folder open.
    void ShowRows(TTreeRows& rows);
    // The changes against a compared scan (none: not compared), shown in the rows and sorted
    // by when the tree is.
    void ShowChanges(TTreeChanges changes);
    // The rows' size measure is new: shown, and sorted by when the tree is.
    void MeasureShown();
    std::vector<TItemRef> SelectedItems(const TSelectOptions& options) const override;
    void ShowSelectionInfo();
    // The window's splitters around the tree view go above the status bar.
    void PlaceBody(QWidget* body);
    // Before the widgets go: the view lets go of the model.
    void Detach();
    // A right click on a row, after the selection was settled; the point is global.
    std::function<void(QPoint)> ContextMenuWanted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString LinkHint(TNodeId node) const;
    void BuildLayout();
    void SetUpView(const QLocale& locale);
    void ConnectView();

    std::unique_ptr<TFolderTreeModel> FModel;
    TTreeNavigator* FNavigator = nullptr;
    QWidget* tsTree = nullptr;
    QTreeView* vst = nullptr;
    QStatusBar* sbTree = nullptr;
    QLabel* sbTreePanel0 = nullptr;
    QLabel* sbTreePanel1 = nullptr;
};

}  // namespace dorvale
