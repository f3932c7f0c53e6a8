// TTreemapPanel: the treemap below the tree. It draws the result's rows as cushions in the
// colours of their file types (ranked by the result's extension statistics), outlines the
// rows selected in the tree, names the file under the mouse and selects it in the tree on a
// click. Removed rows are left out. Rows weigh by the result's size measure, or after a
// comparison by their growth (actGrowthMap); a caption row says which map is shown unless it
// is the plain one of sizes.
//
// Call order: construct -> AttachTree (once the tree page exists) -> ResultChanged(result)
// draws with Rebuild, and so does TotalsChanged; resizes redraw without, once the size has
// settled (meanwhile the last picture is shown scaled); ResultChanged(null) empties the
// picture before the result goes.
//
// Threads: a drawing runs on a thread of its own over the panel's own rows of the result (so
// the tree's rows stay the UI thread's), and its picture is shown on the UI thread when it
// ends. While it runs the UI thread leaves those rows and the rectangles alone: the map has no
// hit test and no outlines then. The result waits for a running drawing before its table is
// marked, recounted or freed.
#pragma once
#include <QImage>
#include <QItemSelectionModel>
#include <QObject>
#include <QString>
#include <functional>
#include <thread>

#include "file_colors.h"
#include "format_context.h"
#include "treemap_drawing.h"
#include "tree_rows.h"
#include "item_source.h"
#include "window_part.h"

class QAction;
class QFrame;
class QLabel;
class QTimer;
class QWidget;

namespace dorvale {

struct TActions;
class TScanResult;
class TTreePage;
class TTreemapView;

class TTreemapPanel : public QObject, public TWindowPart, public TItemSource {
    Q_OBJECT
public:
    TTreemapPanel(const TActions& actions, const TFormatContext& format, TScanResult& result);
    ~TTreemapPanel() override;
    QFrame* Widget() const { return panTreemap; }
    static constexpr int kInitialHeight = 200;
    static constexpr int kMinHeight = 30;
    // The tree area above keeps at least this much of the page.
    static constexpr int kMinTreeAreaHeight = 90;

    // The tree whose rows are drawn and selected.
    void AttachTree(TTreePage& tree);
    void BusyChanged(bool busy) override;
    void ResultChanged(const TNTFS_FILES* result) override;
    void TotalsChanged() override;
    void ApplyCaptions() override;
    // The result's comparison came or went: the growth map is offered only with one.
    void ComparisonChanged();
    // The result's size measure changed: the map is drawn again by it.
    void MeasureChanged();
    bool GrowthShown() const;
    // The rows it outlines: the tree's selection.
    std::vector<TItemRef> SelectedItems(const TSelectOptions& options) const override;

    // The refresh: with Rebuild the colours are ranked again and the map is drawn whatever
    // its size; without, only a new size draws. The drawing runs on its own thread.
    void DrawTreemap(bool rebuild);
    // A picture of the current result is shown.
    bool ActiveTreemap() const { return FActive; }
    // A drawing runs; its picture is not shown yet.
    bool DrawingRuns() const { return FWorker.joinable(); }
    // The last picture's rectangle of the tree's row, unrounded; null when it has none there
    // or a drawing runs.
    const TMapRect* RectOfRow(TNodeId treeRow) const;
    // The tree's row under the point of the last picture (scaled to the widget while the size
    // settles), or kNoNode.
    TNodeId RowAt(QPoint at) const;
    // Milliseconds a new size waits for the next before the map is drawn for it.
    static constexpr int kSettleMs = 120;
    // GetFileColor for the file-types table's swatches.
    TFileColors& FileColors() { return FColours; }
    const QImage& Picture() const;
    // A right click on a rectangle, after the tree's selection was settled; the point is global.
    std::function<void(QPoint)> ContextMenuWanted;
    // The row whose subtree the next drawing shows; the picture shown until then counts as none.
    void SetMapRoot(TNodeId root);
    // A double click on a rectangle: the deepest row under it.
    std::function<void(TNodeId)> RowDoubleClicked;

private:
    void StartDrawing();
    void DrawingEnded(uint64_t drawing);
    void TakePicture();
    void ContinueDrawing();
    void WaitForDrawing();
    TNodeId MapRowAt(QPoint at) const;
    // The same entry's row in the other rows: the map's and the tree's are made apart.
    static TNodeId RowIn(const TTreeRows& from, TNodeId row, const TTreeRows& to);
    void imTreeMapMouseMove(QPoint at);
    void imTreeMapMouseDown(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers shift);
    void imTreeMapContextPopup(QPoint at);
    void timMapHintTimer();
    void actShowTreemapExecute(bool checked);
    void SelectInTree(TNodeId node, QItemSelectionModel::SelectionFlags how);
    std::vector<QRect> SelectionOutlines() const;
    void ShowPicture();
    void actGrowthMapExecute();
    void ShowCaption();

    const TFormatContext& FFormat;
    QAction* FGrowthCommand = nullptr;
    QFrame* panTreemap = nullptr;
    QFrame* panTreemapCaption = nullptr;
    QLabel* lblTreemapCaption = nullptr;
    TTreemapView* pbTreemap = nullptr;
    QTimer* timMapHint = nullptr;
    QTimer* timSettle = nullptr;
    TTreePage* FTree = nullptr;
    QLabel* FHotPath = nullptr;

    TScanResult& FResult;
    bool FShown = false;  // a result is shown
    bool FBusy = false;
    bool FActive = false;
    bool FRebuildPending = false;
    bool FRedrawWanted = false;  // drawn again whatever the size
    bool FGroupsStale = false;   // the map's file-group rows take the recounted totals first
    int FLastWidth = 0;  // the size wanted
    int FLastHeight = 0;
    int FDrawnWidth = 0;  // the size of the last drawing started
    int FDrawnHeight = 0;
    uint64_t FDrawingId = 0;  // a drawing's end is taken once
    int FListenId = 0;
    TNodeId FMapRoot = kTopNode;
    QString LastPBHint;
    QString FHint;

    TFileColors FColours;
    // Made and read by the drawing's thread while it runs, by the UI thread otherwise.
    TTreeRows FMapRows;
    TTreemapDrawing FDrawing;
    TFileColors FDrawColours;
    TPixelBuffer FDrawn;
    std::thread FWorker;
    TPixelBuffer FPixels;
};

}  // namespace dorvale
