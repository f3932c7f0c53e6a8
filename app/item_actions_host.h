// TItemActionsHost: the commands on selected items (open, explore, terminal, copy path, trash,
// delete, properties, new instance) and the context menu of the tree, the file list and the
// treemap, each acting on the selection of the view it came from (TItemSource). File operations
// are offered only for results mounted here; Copy Path always.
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
#include "item_source.h"
#include "window_part.h"

class QWidget;

namespace dorvale {

struct TActions;
class TBusyState;

class TItemActionsHost : public QObject, public TWindowPart {
public:
    // `activeView` gives the view whose selection the commands act on (the tree or the file list).
    TItemActionsHost(const TActions& actions, TBusyState& busy, const TFormatContext& format, QWidget* window,
                     std::function<const TItemSource&()> activeView);
    void ResultChanged(const TNTFS_FILES* result) override;

    std::vector<TItemRef> SelectedItems(const TItemSource& view, const TSelectOptions& options) const;
    // The menu of the view's selection at `globalAt`, and what was chosen in it.
    void ShowSelectionContextMenu(const TItemSource& view, QPoint globalAt, bool folderView = false,
                                  const QList<QAction*>& viewCommands = {});
    void RunChoice(const TItemSource& view, const TMenuChoice& choice);

private:
    void ConnectCommands();
    void actOpenExecute(const TItemSource& view);
    void actExplorerHereExecute(const TItemSource& view);
    void actCommandPromptHereExecute(const TItemSource& view);
    void actCopyPathExecute(const TItemSource& view);
    void actDeleteExecute(const TItemSource& view, bool toTrash);
    void actPropertiesExecute(const TItemSource& view);
    void miNewInstanceExecute();
    void OpenWith(const TItemSource& view, const std::string& appId);
    bool FileOperationsAllowed() const;

    const TActions& FActions;
    TBusyState& FBusy;
    const TFormatContext& FFormat;
    QWidget* FWindow;
    std::function<const TItemSource&()> FActiveView;
    const TNTFS_FILES* FResult = nullptr;
};

}  // namespace dorvale
