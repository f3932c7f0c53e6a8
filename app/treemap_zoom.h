// TTreemapZoom: which folder's subtree the treemap shows, and the commands that change it: Zoom
// In (to the folder of the tree's current row, or of the row double-clicked in the map), Zoom
// Out one level, Zoom to Root. The tree's current row stays inside the map: zooming in makes
// the zoomed folder current, and a current row chosen in the tree outside the map zooms out to
// the nearest folder that holds both, so as much of the zoom as possible is kept. A new result
// starts at the top; a removal of the zoomed folder zooms out to its nearest surviving
// ancestor. The tree's status bar names the folder the map shows.
//
// Call order: construct after the tree page and the treemap panel; among the window's parts it
// comes before the panel, so the root is settled before the panel draws a result or a recount.
// UI thread only.
#pragma once
#include <QModelIndex>
#include <QObject>

#include "node_data.h"
#include "window_part.h"

class QAction;
class QLabel;

namespace dorvale {

struct TActions;
class TTreePage;
class TTreemapPanel;

class TTreemapZoom : public QObject, public TWindowPart {
public:
    TTreemapZoom(const TActions& actions, TTreemapPanel& panel, TTreePage& tree);

    void ApplyCaptions() override;
    void BusyChanged(bool busy) override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void TotalsChanged() override;

    // The row whose subtree the map shows; the top row when not zoomed.
    TNodeId Root() const { return FRoot; }
    // Zooms to the folder of `row` (itself, or the folder holding it) when that lies below the root.
    void ZoomInto(TNodeId row);

private:
    TNodeId FolderOf(TNodeId row) const;
    TNodeId CurrentRow() const;
    bool IsWithin(TNodeId row, TNodeId folder) const;
    TNodeId SharedFolder(TNodeId one, TNodeId other) const;
    bool CanZoomInto(TNodeId folder) const;
    TNodeId SurvivingRoot() const;
    void FollowCurrentRow(const QModelIndex& current);
    void ShowRoot(TNodeId root);
    void Settle(TNodeId root);
    void UpdateCommands();
    void ShowCaption();

    TTreemapPanel& FPanel;
    TTreePage& FTree;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actZoomToRoot;
    QAction* actShowTreemap;
    QLabel* sbTreemapRoot = nullptr;
    TNodeId FRoot = kTopNode;
    bool FShown = false;
    bool FBusy = false;
};

}  // namespace dorvale
