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
#include "window_part.h"

class QLabel;
class QSplitter;
class QStatusBar;
class QTreeView;
class QWidget;

namespace dorvale {

struct TActions;
class TTreeNavigator;
class TTreemapPanel;
class TFileTypesPanel;

class TTreePage : public QObject, public TWindowPart {
public:
    TTreePage(const TFormatContext& format, TFileTypesPanel& fileTypes, TTreemapPanel& treemap);
    ~TTreePage() override;
    QWidget* Widget() const { return tsTree; }
    QTreeView* View() const { return vst; }
    TFolderTreeModel& Model() { return *FModel; }
    const TFolderTreeModel& Model() const { return *FModel; }

    void ConnectCommands(const TActions& actions);
    void ApplyCaptions() override;
    void ResultChanged(const TNTFS_FILES* result) override;
    // False when the table has no root folder; the tree then stays empty.
    bool FillTree(TNTFS_FILES* result);
    void DisplayUnitChanged(TDisplayUnit unit);
    void ShowSelectionInfo();
    // The tree keeps a usable height however the treemap's splitter was dragged.
    void KeepTreeHeight();
    // Before the widgets go: the view lets go of the model.
    void Detach();
    // A right click on a row, after the selection was settled; the point is global.
    std::function<void(QPoint)> ContextMenuWanted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString LinkHint(TNodeId node) const;
    void BuildLayout(TFileTypesPanel& fileTypes, TTreemapPanel& treemap);
    void SetUpView(const QLocale& locale);
    void ConnectView();

    std::unique_ptr<TFolderTreeModel> FModel;
    TTreeNavigator* FNavigator = nullptr;
    QWidget* tsTree = nullptr;
    QSplitter* spTreemap = nullptr;
    QSplitter* spExt = nullptr;
    QTreeView* vst = nullptr;
    QStatusBar* sbTree = nullptr;
    QLabel* sbTreePanel0 = nullptr;
    QLabel* sbTreePanel1 = nullptr;
};

}  // namespace dorvale
