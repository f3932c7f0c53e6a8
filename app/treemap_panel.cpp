#include "treemap_panel.h"

#include <QAction>
#include <QCursor>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include "actions.h"
#include "part_widgets.h"
#include "scan_result.h"
#include "tree_page.h"
#include "treemap_view.h"
#include "value_format.h"

namespace dorvale {

namespace {

constexpr int kHintDelayMs = 100;
constexpr int kHintShowMs = 30000;

QRect FrameOf(const TMapRect& r) {
    const int x1 = static_cast<int>(TruncPixel(r.X)), y1 = static_cast<int>(TruncPixel(r.Y));
    const int x2 = static_cast<int>(TruncPixel(static_cast<double>(r.X) + r.W));
    const int y2 = static_cast<int>(TruncPixel(static_cast<double>(r.Y) + r.H));
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

}  // namespace

TTreemapPanel::TTreemapPanel(const TActions& actions, const TFormatContext& format, TScanResult& result)
    : FFormat(format), FResult(result) {
    panTreemap = NamedPanel("panTreemap");
    panTreemap->setFrameShape(QFrame::NoFrame);
    panTreemap->setMinimumHeight(kMinHeight);
    auto* column = new QVBoxLayout(panTreemap);
    column->setContentsMargins(0, 0, 0, 0);
    pbTreemap = new TTreemapView;
    column->addWidget(pbTreemap);
    timMapHint = Named(new QTimer(this), "timMapHint");
    timMapHint->setInterval(kHintDelayMs);
    timMapHint->setSingleShot(true);
    connect(timMapHint, &QTimer::timeout, this, [this] { timMapHintTimer(); });
    pbTreemap->Outlines = [this] { return SelectionOutlines(); };
    pbTreemap->MouseMoved = [this](QPoint at) { imTreeMapMouseMove(at); };
    pbTreemap->MousePressed = [this](QPoint at, Qt::MouseButton b, Qt::KeyboardModifiers m) {
        imTreeMapMouseDown(at, b, m);
    };
    pbTreemap->ContextMenuAsked = [this](QPoint at) { imTreeMapContextPopup(at); };
    pbTreemap->DoubleClicked = [this](QPoint at) {
        const TNodeId row = RowAt(at);
        if (row != kNoNode && RowDoubleClicked) RowDoubleClicked(row);
    };
    pbTreemap->Resized = [this] { DrawTreemap(false); };
    panTreemap->setVisible(actions.actShowTreemap->isChecked());
    connect(actions.actShowTreemap, &QAction::triggered, this, [this](bool on) { actShowTreemapExecute(on); });
}

void TTreemapPanel::AttachTree(TTreePage& tree) {
    FTree = &tree;
    FHotPath = tree.Widget()->findChild<QLabel*>("sbTreePanel1");
    connect(tree.View()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { pbTreemap->update(); });
}

const QImage& TTreemapPanel::Picture() const { return pbTreemap->Picture(); }

// The result arrives while the scan still holds the busy state; it is drawn once that ends.
void TTreemapPanel::BusyChanged(bool busy) {
    FBusy = busy;
    if (!busy && FRebuildPending) DrawTreemap(true);
}

void TTreemapPanel::ResultChanged(const TNTFS_FILES* result) {
    FShown = result != nullptr;
    if (!result) {
        FActive = false;
        FDrawing.Forget();
        pbTreemap->SetPicture({});
        FPixels = {};
        FRebuildPending = false;
        return;
    }
    FRebuildPending = true;
    DrawTreemap(true);
}

std::vector<TItemRef> TTreemapPanel::SelectedItems(const TSelectOptions& options) const {
    return FTree ? FTree->SelectedItems(options) : std::vector<TItemRef>();
}

// Removed items leave the map: it is drawn again over the recounted rows.
void TTreemapPanel::TotalsChanged() {
    if (!FShown) return;
    FRebuildPending = true;
    if (panTreemap->isHidden()) FActive = false;
    DrawTreemap(true);
}

void TTreemapPanel::DrawTreemap(bool rebuild) {
    if (FBusy || !FTree) return;
    if (!FShown || !FTree->Model().HasTree() || panTreemap->isHidden()) return;
    const int w = pbTreemap->width(), h = pbTreemap->height();
    if (rebuild) {
        FRebuildPending = false;
        FColours.SetTop12(FResult.ExtensionStats().Top12());
    } else if (w == FLastWidth && h == FLastHeight) {
        return;
    }
    FLastWidth = w;
    FLastHeight = h;
    // The old map leaves the screen before the new one is made.
    pbTreemap->SetPicture({});
    pbTreemap->repaint();
    FPixels = FDrawing.Draw(FTree->Model().Rows(), FColours, w, h, 0, FMapRoot);
    ShowPicture();
    FActive = true;
}

void TTreemapPanel::SetMapRoot(TNodeId root) {
    if (root == FMapRoot) return;
    FMapRoot = root;
    FActive = false;
    FRebuildPending = true;
}

void TTreemapPanel::ShowPicture() {
    if (FPixels.Pixels.empty()) {
        pbTreemap->SetPicture({});
        return;
    }
    // The image shares the pixels; FPixels lives until the next drawing replaces the image.
    pbTreemap->SetPicture(QImage(reinterpret_cast<const uchar*>(FPixels.Pixels.data()), FPixels.Width,
                                 FPixels.Height, FPixels.Width * 4, QImage::Format_RGB32));
}

TNodeId TTreemapPanel::RowAt(QPoint at) const {
    // During a scan the tree is rebuilt and holds no rectangles yet.
    if (FBusy || !FActive || !FTree) return kNoNode;
    return FDrawing.HitTest(FTree->Model().Rows(), at.x(), at.y());
}

void TTreemapPanel::imTreeMapMouseMove(QPoint at) {
    const TNodeId row = RowAt(at);
    if (row == kNoNode) {
        if (FHotPath) FHotPath->clear();
        FHint.clear();
        QToolTip::hideText();
        return;
    }
    const QString path = FTree->Model().FullPath(row);
    if (FHotPath) FHotPath->setText(path);
    if (path == LastPBHint) return;
    LastPBHint = path;
    FHint = path + "\r\n" + FormatSize(FTree->Model().Node(row).Rec->FileSize, FFormat);
    timMapHint->start();
}

void TTreemapPanel::timMapHintTimer() {
    timMapHint->stop();
    if (FHint.isEmpty()) return;
    QToolTip::showText(QCursor::pos(), FHint, pbTreemap, QRect(), kHintShowMs);
}

void TTreemapPanel::imTreeMapMouseDown(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers shift) {
    const TNodeId row = RowAt(at);
    if (row == kNoNode || button != Qt::LeftButton) return;
    const bool adding = shift & (Qt::ControlModifier | Qt::ShiftModifier);
    SelectInTree(row, adding ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
}

// Expands every collapsed row above, then selects and scrolls; expanding may sort siblings,
// so the row's index is taken only afterwards.
void TTreemapPanel::SelectInTree(TNodeId node, QItemSelectionModel::SelectionFlags how) {
    TFolderTreeModel& model = FTree->Model();
    QTreeView& view = *FTree->View();
    std::vector<TNodeId> above;
    for (TNodeId p = model.Node(node).Parent; p != kNoNode; p = model.Node(p).Parent) above.push_back(p);
    for (auto it = above.rbegin(); it != above.rend(); ++it) view.expand(model.IndexOf(*it));
    const QModelIndex index = model.IndexOf(node);
    // The tree keeps its focused row selected, so the focus moves first.
    view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view.selectionModel()->select(index, how | QItemSelectionModel::Rows);
    view.scrollTo(index, QAbstractItemView::EnsureVisible);
}

void TTreemapPanel::imTreeMapContextPopup(QPoint at) {
    const TNodeId row = RowAt(at);
    if (row == kNoNode) return;
    const QModelIndex index = FTree->Model().IndexOf(row);
    // A right click on a selected row keeps the whole selection for the menu.
    if (!FTree->View()->selectionModel()->isRowSelected(index.row(), index.parent()))
        SelectInTree(row, QItemSelectionModel::ClearAndSelect);
    // The hint would stay drawn over the menu, or come up under it.
    timMapHint->stop();
    FHint.clear();
    LastPBHint.clear();
    QToolTip::hideText();
    if (ContextMenuWanted) ContextMenuWanted(pbTreemap->mapToGlobal(at));
}

std::vector<QRect> TTreemapPanel::SelectionOutlines() const {
    std::vector<QRect> frames;
    if (!FActive || !FTree) return frames;
    const QModelIndexList rows = FTree->View()->selectionModel()->selectedRows();
    if (rows.isEmpty()) return frames;
    const TSelectOptions options{false, false, true};
    for (const TSelectedItem& item : FTree->Model().GetSelectedItems(rows, options))
        if (const TMapRect* r = FDrawing.RectOf(item.Node)) frames.push_back(FrameOf(*r));
    return frames;
}

void TTreemapPanel::actShowTreemapExecute(bool checked) {
    panTreemap->setVisible(checked);
    if (checked && !FActive) DrawTreemap(true);
}

}  // namespace dorvale
