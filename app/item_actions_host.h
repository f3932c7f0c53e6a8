// TItemActionsHost: the commands on selected items (open, explore, terminal, copy path, trash,
// delete, properties, new instance) and the context menu of the tree, the file list and the
// treemap. File operations are offered only for results mounted here; Copy Path always.
// Commands do nothing without a result or while other long work holds the busy state.
// UI thread only.
#pragma once
#include <QObject>
#include <QPoint>
#include <functional>
#include <vector>

#include "format_context.h"
#include "item_menu.h"
#include "item_selection.h"
#include "window_part.h"

class QWidget;

namespace dorvale {

struct TActions;
class TBusyState;
class TFilesPage;
class TTreePage;

enum class TItemView { Tree, FileList };

class TItemActionsHost : public QObject, public TWindowPart {
public:
    // `treeShown` tells whether the tree page (not the file list) is the active view.
    TItemActionsHost(const TActions& actions, TTreePage& tree, TFilesPage& files, TBusyState& busy,
                     const TFormatContext& format, QWidget* window, std::function<bool()> treeShown);
    void ResultChanged(const TNTFS_FILES* result) override;

    std::vector<TItemRef> SelectedItems(TItemView view, const TSelectOptions& options) const;
    // The menu of the view's selection at `globalAt`, and what was chosen in it.
    void ShowSelectionContextMenu(TItemView view, QPoint globalAt);
    void RunChoice(TItemView view, const TMenuChoice& choice);

private:
    void ConnectCommands();
    TItemView ActiveView() const;
    void actOpenExecute(TItemView view);
    void actExplorerHereExecute(TItemView view);
    void actCommandPromptHereExecute(TItemView view);
    void actCopyPathExecute(TItemView view);
    void actDeleteExecute(TItemView view, bool toTrash);
    void actPropertiesExecute(TItemView view);
    void miNewInstanceExecute();
    void OpenWith(TItemView view, const std::string& appId);
    bool FileOperationsAllowed() const;

    const TActions& FActions;
    TTreePage& FTree;
    TFilesPage& FFiles;
    TBusyState& FBusy;
    const TFormatContext& FFormat;
    QWidget* FWindow;
    std::function<bool()> FTreeShown;
    const TNTFS_FILES* FResult = nullptr;
};

}  // namespace dorvale
