#include "treemap_panel.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <system_error>

#include "actions.h"
#include "part_widgets.h"
#include "scan_result.h"
#include "tree_page.h"
#include "treemap_view.h"
#include "ui_text.h"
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
    : FFormat(format), FGrowthCommand(actions.actGrowthMap), FResult(result) {
    panTreemap = NamedPanel("panTreemap");
    panTreemap->setFrameShape(QFrame::NoFrame);
    panTreemap->setMinimumHeight(kMinHeight);
    auto* column = new QVBoxLayout(panTreemap);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    panTreemapCaption = NamedPanel("panTreemapCaption");
    auto* captionRow = new QHBoxLayout(panTreemapCaption);
    captionRow->setContentsMargins(4, 1, 4, 1);
    lblTreemapCaption = NamedLabel("lblTreemapCaption");
    auto* btnGrowthMap = Named(new QToolButton, "btnGrowthMap");
    btnGrowthMap->setDefaultAction(FGrowthCommand);
    captionRow->addWidget(lblTreemapCaption, 1);
    captionRow->addWidget(btnGrowthMap);
    panTreemapCaption->setVisible(false);
    // The caption keeps its own height; what the panel has beyond it goes to the map.
    panTreemapCaption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(panTreemapCaption);
    connect(FGrowthCommand, &QAction::triggered, this, [this] { actGrowthMapExecute(); });
    pbTreemap = new TTreemapView;
    column->addWidget(pbTreemap, 1);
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
    timSettle = Named(new QTimer(this), "timMapSettle");
    timSettle->setInterval(kSettleMs);
    timSettle->setSingleShot(true);
    connect(timSettle, &QTimer::timeout, this, [this] { DrawTreemap(false); });
    // While the edge is dragged the last picture is shown scaled; the map is drawn once the
    // size stops changing.
    pbTreemap->Resized = [this] {
        if (FActive) timSettle->start();
        else DrawTreemap(false);
    };
    FListenId = FResult.ListenBeforeChange([this] { WaitForDrawing(); });
    pbTreemap->DoubleClicked = [this](QPoint at) {
        const TNodeId row = RowAt(at);
        if (row != kNoNode && RowDoubleClicked) RowDoubleClicked(row);
    };
    panTreemap->setVisible(actions.actShowTreemap->isChecked());
    connect(actions.actShowTreemap, &QAction::triggered, this, [this](bool on) { actShowTreemapExecute(on); });
}

TTreemapPanel::~TTreemapPanel() {
    FResult.Unlisten(FListenId);
    if (FWorker.joinable()) FWorker.join();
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
    WaitForDrawing();
    FMapRows.Clear();
    // A new result comes without a comparison.
    FGrowthCommand->setChecked(false);
    FGrowthCommand->setEnabled(false);
    ShowCaption();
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
    FGroupsStale = true;
    if (panTreemap->isHidden()) FActive = false;
    DrawTreemap(true);
}

void TTreemapPanel::DrawTreemap(bool rebuild) {
    // Long work may hold the table (a comparison hands its changes over while busy): drawn after.
    if (FBusy && rebuild) FRebuildPending = true;
    if (FBusy || !FTree) return;
    if (!FShown || !FTree->Model().HasTree() || panTreemap->isHidden()) return;
    const int w = pbTreemap->width(), h = pbTreemap->height();
    if (rebuild) {
        FRebuildPending = false;
        FRedrawWanted = true;
        FColours.SetTop12(FResult.ExtensionStats().Top12());
    } else if (w == FLastWidth && h == FLastHeight) {
        return;
    }
    FLastWidth = w;
    FLastHeight = h;
    timSettle->stop();
    if (!FWorker.joinable()) StartDrawing();
}

// The map's rows are made on the UI thread once per result, in the tree's sort order of the
// time, so the map walks siblings in the order the tree shows them; their children are made
// by the drawing.
void TTreemapPanel::StartDrawing() {
    if (!FMapRows.HasTree()) {
        FDrawing.Forget();
        FMapRows.SetSortState(FTree->Model().Rows().SortColumn(), FTree->Model().Rows().SortDescending());
        // Sharing the tree's subtree ends keeps the removal marks set since the result came.
        FMapRows.Fill(FTree->Model().Rows().Scan(), &FTree->Model().Rows());
        FGroupsStale = false;
    }
    if (FGroupsStale) FMapRows.RefreshFileGroups();
    FGroupsStale = false;
    FMapRows.SetMeasure(FResult.Measure());
    // The growth weights are made again when the comparison changes; the drawing only reads them.
    FDrawing.SetWeights(GrowthShown() ? TRowWeights{&FResult.Growth()} : TRowWeights{});
    FDrawColours = FColours;
    FDrawnWidth = FLastWidth;
    FDrawnHeight = FLastHeight;
    FRedrawWanted = false;
    const uint64_t drawing = ++FDrawingId;
    // The zoom names a row of the tree; the map lays out the same entry's row of its own.
    const TNodeId mapRoot = FMapRoot == kTopNode ? kTopNode : RowIn(FTree->Model().Rows(), FMapRoot, FMapRows);
    auto draw = [this, w = FDrawnWidth, h = FDrawnHeight, root = mapRoot == kNoNode ? kTopNode : mapRoot] {
        FDrawn = FDrawing.Draw(FMapRows, FDrawColours, w, h, 0, root);
    };
    try {
        FWorker = std::thread([this, draw, drawing] {
            draw();
            QMetaObject::invokeMethod(this, [this, drawing] { DrawingEnded(drawing); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        draw();  // no thread to be had: drawn here
        DrawingEnded(drawing);
    }
}

void TTreemapPanel::DrawingEnded(uint64_t drawing) {
    if (drawing != FDrawingId) return;  // taken by WaitForDrawing already
    if (FWorker.joinable()) FWorker.join();
    TakePicture();
    ContinueDrawing();
}

// A drawing of the table as it is shows at once; what it lacks follows in the next.
void TTreemapPanel::TakePicture() {
    ++FDrawingId;
    if (!FShown) return;
    FPixels = std::move(FDrawn);
    ShowPicture();
    FActive = true;
}

void TTreemapPanel::ContinueDrawing() {
    if (FWorker.joinable() || !FShown || !FActive) return;
    if (FRedrawWanted || FDrawnWidth != FLastWidth || FDrawnHeight != FLastHeight) StartDrawing();
}

// Runs before the table changes under the drawing's thread: the drawing ends first, and what
// it missed is drawn once the change is done.
void TTreemapPanel::WaitForDrawing() {
    if (!FWorker.joinable()) return;
    FWorker.join();
    TakePicture();
    QMetaObject::invokeMethod(this, [this] { ContinueDrawing(); }, Qt::QueuedConnection);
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

TNodeId TTreemapPanel::RowIn(const TTreeRows& from, TNodeId row, const TTreeRows& to) {
    if (row == kNoNode || !to.HasTree()) return kNoNode;
    std::vector<TNodeId> chain;
    for (TNodeId r = row; r != kTopNode; r = from.Node(r).Parent) chain.push_back(r);
    TNodeId at = kTopNode;
    // A folder has one file-group row at most; other rows are the table entry they show.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TNodeData& wanted = from.Node(*it);
        TNodeId found = kNoNode;
        const uint32_t count = to.ChildCount(at);
        for (uint32_t k = 0; k < count && found == kNoNode; ++k) {
            const TNodeId c = to.Child(at, k);
            const TNodeData& d = to.Node(c);
            if (d.IsFilesNode == wanted.IsFilesNode && (d.IsFilesNode || d.Source == wanted.Source)) found = c;
        }
        if (found == kNoNode) return kNoNode;
        at = found;
    }
    return at;
}

// The picture's point under the widget's: the last picture is scaled while the size settles.
TNodeId TTreemapPanel::MapRowAt(QPoint at) const {
    // During a scan the tree is rebuilt and holds no rectangles yet.
    if (FBusy || !FActive || !FTree || FWorker.joinable()) return kNoNode;
    const QImage& picture = pbTreemap->Picture();
    if (picture.isNull() || pbTreemap->width() <= 0 || pbTreemap->height() <= 0) return kNoNode;
    const int x = static_cast<int>(static_cast<int64_t>(at.x()) * picture.width() / pbTreemap->width());
    const int y = static_cast<int>(static_cast<int64_t>(at.y()) * picture.height() / pbTreemap->height());
    return FDrawing.HitTest(FMapRows, x, y);
}

TNodeId TTreemapPanel::RowAt(QPoint at) const {
    const TNodeId row = MapRowAt(at);
    return row == kNoNode ? kNoNode : RowIn(FMapRows, row, FTree->Model().Rows());
}

const TMapRect* TTreemapPanel::RectOfRow(TNodeId treeRow) const {
    if (!FActive || !FTree || FWorker.joinable()) return nullptr;
    return FDrawing.RectOf(RowIn(FTree->Model().Rows(), treeRow, FMapRows));
}

void TTreemapPanel::imTreeMapMouseMove(QPoint at) {
    const TNodeId row = MapRowAt(at);
    if (row == kNoNode) {
        if (FHotPath) FHotPath->clear();
        FHint.clear();
        QToolTip::hideText();
        return;
    }
    const QString path = QString::fromStdU16String(FMapRows.FullPath(row));
    if (FHotPath) FHotPath->setText(path);
    if (path == LastPBHint) return;
    LastPBHint = path;
    const QString size = GrowthShown() ? SignedSizeText(static_cast<int64_t>(FDrawing.Weights().Of(FMapRows, row)), FFormat)
                                       : FormatSize(FMapRows.Node(row).Rec->FileSize, FFormat);
    FHint = path + "\r\n" + size;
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
    if (!FActive || !FTree || FWorker.joinable()) return frames;
    const QModelIndexList rows = FTree->View()->selectionModel()->selectedRows();
    if (rows.isEmpty()) return frames;
    const TSelectOptions options{false, false, true};
    for (const TSelectedItem& item : FTree->Model().GetSelectedItems(rows, options))
        if (const TMapRect* r = RectOfRow(item.Node)) frames.push_back(FrameOf(*r));
    return frames;
}

void TTreemapPanel::actShowTreemapExecute(bool checked) {
    panTreemap->setVisible(checked);
    if (checked && !FActive) DrawTreemap(true);
}

bool TTreemapPanel::GrowthShown() const { return FGrowthCommand->isChecked() && FResult.Rows().Compared(); }

void TTreemapPanel::ComparisonChanged() {
    const bool compared = FResult.Rows().Compared();
    // A new comparison answers "what grew" at once; one made again keeps the user's choice.
    if (compared && !FGrowthCommand->isEnabled()) FGrowthCommand->setChecked(true);
    FGrowthCommand->setEnabled(compared);
    if (!compared) FGrowthCommand->setChecked(false);
    ShowCaption();
    if (FShown) DrawTreemap(true);
}

void TTreemapPanel::MeasureChanged() {
    ShowCaption();
    if (FShown) DrawTreemap(true);
}

void TTreemapPanel::actGrowthMapExecute() {
    ShowCaption();
    if (FShown) DrawTreemap(true);
}

void TTreemapPanel::ApplyCaptions() { ShowCaption(); }

// Shown while the map is not the plain one of sizes or a comparison offers the growth map.
void TTreemapPanel::ShowCaption() {
    panTreemapCaption->setVisible(FResult.Rows().Compared() || FResult.Measure() == TSizeMeasure::Allocation);
    if (GrowthShown()) lblTreemapCaption->setText(Tr("Treemap: growth since the compared scan"));
    else if (FResult.Measure() == TSizeMeasure::Allocation) lblTreemapCaption->setText(Tr("Treemap: sizes on disk"));
    else lblTreemapCaption->setText(Tr("Treemap: sizes"));
}

}  // namespace dorvale
