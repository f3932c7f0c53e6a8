/*
 * Keeps one row of the tree, FRoot, as the top of the drawn map and moves it on commands, double
 * clicks, changes of the tree's current row and changes of the result. Each move goes through
 * Settle, which stores the row, hands it to the panel and then brings commands and caption in line
 * with it. ShowRoot also starts a drawing; ResultChanged and TotalsChanged only settle, because
 * the panel draws for those itself.
 */
#include "treemap_zoom.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>
#include <QTreeView>

#include "actions.h"
#include "part_widgets.h"
#include "tree_page.h"
#include "treemap_panel.h"
#include "ui_text.h"

namespace dorvale {

namespace {

// A long path is shortened in its middle, so the status bar never widens the window.
constexpr int kCaptionWidth = 420;

}  // namespace

TTreemapZoom::TTreemapZoom(const TActions& actions, TTreemapPanel& panel, TTreePage& tree)
    : FPanel(panel),
      FTree(tree),
      actZoomIn(actions.actZoomIn),
      actZoomOut(actions.actZoomOut),
      actZoomToRoot(actions.actZoomToRoot),
      actShowTreemap(actions.actShowTreemap) {
    // Without this status bar the label stays null and ShowCaption does nothing. The bar becomes
    // the label's parent and so owns it.
    if (auto* bar = tree.Widget()->findChild<QStatusBar*>("sbTree")) {
        sbTreemapRoot = NamedLabel("sbTreemapRoot");
        sbTreemapRoot->hide();
        bar->addPermanentWidget(sbTreemapRoot);
    }
    connect(actZoomIn, &QAction::triggered, this, [this] { ZoomInto(CurrentRow()); });
    connect(actZoomOut, &QAction::triggered, this, [this] {
        if (FShown && !FBusy && FRoot != kTopNode) ShowRoot(FolderOf(FTree.Model().Node(FRoot).Parent));
    });
    connect(actZoomToRoot, &QAction::triggered, this, [this] {
        if (FShown && !FBusy) ShowRoot(kTopNode);
    });
    connect(actShowTreemap, &QAction::toggled, this, [this] {
        UpdateCommands();
        ShowCaption();
    });
    // This listens to the selection model the view has now, so the view needs its model before
    // this constructor runs; setting another model later would replace the selection model and
    // leave this connection behind.
    connect(tree.View()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { FollowCurrentRow(current); });
    panel.RowDoubleClicked = [this](TNodeId row) { ZoomInto(row); };
}

void TTreemapZoom::ApplyCaptions() { ShowCaption(); }

void TTreemapZoom::BusyChanged(bool busy) {
    FBusy = busy;
    UpdateCommands();
}

void TTreemapZoom::ResultChanged(const TNTFS_FILES* result) {
    // Set before Settle, whose updates of commands and caption read it.
    FShown = result != nullptr;
    Settle(kTopNode);
}

void TTreemapZoom::TotalsChanged() {
    if (FShown) Settle(SurvivingRoot());
}

void TTreemapZoom::ZoomInto(TNodeId row) {
    if (!FShown || FBusy || row == kNoNode) return;
    const TNodeId folder = FolderOf(row);
    if (!CanZoomInto(folder)) return;
    ShowRoot(folder);
    QTreeView& view = *FTree.View();
    const QModelIndex index = FTree.Model().IndexOf(folder);
    if (view.currentIndex() == index) return;
    // FRoot is already this folder, so the currentChanged raised here finds the row inside the map
    // and FollowCurrentRow only refreshes the commands.
    view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index, QAbstractItemView::EnsureVisible);
}

// Files and file-group rows are shown in their folder's map.
TNodeId TTreemapZoom::FolderOf(TNodeId row) const {
    const TFolderTreeModel& model = FTree.Model();
    while (row != kNoNode && (model.Kind(row) == TRowKind::File || model.Kind(row) == TRowKind::FileGroup))
        row = model.Node(row).Parent;
    return row;
}

TNodeId TTreemapZoom::CurrentRow() const {
    if (!FTree.Model().HasTree()) return kNoNode;
    return FTree.Model().NodeOf(FTree.View()->currentIndex());
}

// The row is the folder or lies below it.
bool TTreemapZoom::IsWithin(TNodeId row, TNodeId folder) const {
    for (TNodeId p = row; p != kNoNode; p = FTree.Model().Node(p).Parent)
        if (p == folder) return true;
    return false;
}

// Only a folder below the root with something to draw.
bool TTreemapZoom::CanZoomInto(TNodeId folder) const {
    // The present root is refused, so zooming into it again starts no drawing. kNoNode is ruled
    // out here because the row is looked up below.
    if (!actShowTreemap->isChecked() || folder == kNoNode || folder == FRoot || !IsWithin(folder, FRoot)) return false;
    const TFolderTreeModel& model = FTree.Model();
    return !model.Node(folder).Rec->Deleted && model.Rows().RowSize(folder) > 0;
}

// Above the highest removed folder on the way to the top.
TNodeId TTreemapZoom::SurvivingRoot() const {
    const TFolderTreeModel& model = FTree.Model();
    TNodeId root = FRoot;
    // The walk goes on past the first removed folder, and the last one found wins. With top/A/B/C,
    // C as the root and both A and C removed, it first takes B, then the top row.
    for (TNodeId p = FRoot; p != kNoNode; p = model.Node(p).Parent)
        if (model.Node(p).Rec->Deleted) root = model.Node(p).Parent;
    return root == kNoNode ? kTopNode : root;
}

void TTreemapZoom::FollowCurrentRow(const QModelIndex& current) {
    const TNodeId row = FShown ? FTree.Model().NodeOf(current) : kNoNode;
    // Losing the current row keeps the zoom; only a real row outside the map moves the root.
    if (row == kNoNode || IsWithin(row, FRoot)) {
        UpdateCommands();
        return;
    }
    ShowRoot(SharedFolder(row, FRoot));
}

// The deepest row that both rows are or lie below; walks each chain once, however deep.
TNodeId TTreemapZoom::SharedFolder(TNodeId one, TNodeId other) const {
    const TFolderTreeModel& model = FTree.Model();
    const auto depth = [&](TNodeId n) {
        size_t d = 0;
        for (TNodeId p = model.Node(n).Parent; p != kNoNode; p = model.Node(p).Parent) ++d;
        return d;
    };
    // Both must be real rows of the same tree. For top/A/B (depth 2) and top/D (depth 1), the
    // first is lifted once to A; then both step up together and meet at the top row. A row that is
    // an ancestor of the other is itself the answer.
    size_t a = depth(one), b = depth(other);
    for (; a > b; --a) one = model.Node(one).Parent;
    for (; b > a; --b) other = model.Node(other).Parent;
    while (one != other) {
        one = model.Node(one).Parent;
        other = model.Node(other).Parent;
    }
    return one;
}

void TTreemapZoom::ShowRoot(TNodeId root) {
    Settle(root);
    // A new root leaves the widget's size as it was, so the drawing has to be forced with true.
    FPanel.DrawTreemap(true);
}

void TTreemapZoom::Settle(TNodeId root) {
    FRoot = root;
    FPanel.SetMapRoot(root);
    UpdateCommands();
    ShowCaption();
}

void TTreemapZoom::UpdateCommands() {
    const bool usable = FShown && !FBusy && actShowTreemap->isChecked() && FTree.Model().HasTree();
    // The same test as in ZoomInto: a file lying directly in the shown folder leads back to FRoot,
    // so Zoom In stays disabled for it. `usable` comes first, which keeps the row lookups from
    // running without a tree.
    actZoomIn->setEnabled(usable && CanZoomInto(FolderOf(CurrentRow())));
    actZoomOut->setEnabled(usable && FRoot != kTopNode);
    actZoomToRoot->setEnabled(usable && FRoot != kTopNode);
}

void TTreemapZoom::ShowCaption() {
    if (!sbTreemapRoot) return;
    if (!FShown || !actShowTreemap->isChecked() || !FTree.Model().HasTree()) {
        sbTreemapRoot->hide();
        return;
    }
    const QString text = Tr("Treemap of %1").arg(FTree.Model().FullPath(FRoot));
    sbTreemapRoot->setText(sbTreemapRoot->fontMetrics().elidedText(text, Qt::ElideMiddle, kCaptionWidth));
    // The tooltip keeps the whole path when the label's text is shortened.
    sbTreemapRoot->setToolTip(text);
    sbTreemapRoot->show();
}

}  // namespace dorvale
