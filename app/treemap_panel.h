// TTreemapPanel: the treemap below the tree. It draws the result's rows as cushions in the
// colours of their file types (ranked by the result's extension statistics), outlines the
// rows selected in the tree, names the file under the mouse and selects it in the tree on a
// click. Removed rows are left out.
//
// Call order: construct -> AttachTree (once the tree page exists) -> ResultChanged(result)
// draws with Rebuild, and so does TotalsChanged; resizes redraw without; ResultChanged(null)
// empties the picture before the result goes. UI thread only; a drawing runs to its end
// without letting events run.
#pragma once
#include <QImage>
#include <QItemSelectionModel>
#include <QObject>
#include <QString>
#include <functional>

#include "file_colors.h"
#include "format_context.h"
#include "treemap_drawing.h"
#include "item_source.h"
#include "window_part.h"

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
    // The rows it outlines: the tree's selection.
    std::vector<TItemRef> SelectedItems(const TSelectOptions& options) const override;

    // The refresh: with Rebuild the colours are ranked again and the map is drawn whatever
    // its size; without, only a new size draws.
    void DrawTreemap(bool rebuild);
    bool ActiveTreemap() const { return FActive; }
    // GetFileColor for the file-types table's swatches.
    TFileColors& FileColors() { return FColours; }
    const QImage& Picture() const;
    const TTreemapDrawing& Drawing() const { return FDrawing; }
    // A right click on a rectangle, after the tree's selection was settled; the point is global.
    std::function<void(QPoint)> ContextMenuWanted;
    // The row whose subtree the next drawing shows; the picture shown until then counts as none.
    void SetMapRoot(TNodeId root);
    // A double click on a rectangle: the deepest row under it.
    std::function<void(TNodeId)> RowDoubleClicked;

private:
    TNodeId RowAt(QPoint at) const;
    void imTreeMapMouseMove(QPoint at);
    void imTreeMapMouseDown(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers shift);
    void imTreeMapContextPopup(QPoint at);
    void timMapHintTimer();
    void actShowTreemapExecute(bool checked);
    void SelectInTree(TNodeId node, QItemSelectionModel::SelectionFlags how);
    std::vector<QRect> SelectionOutlines() const;
    void ShowPicture();

    const TFormatContext& FFormat;
    QFrame* panTreemap = nullptr;
    TTreemapView* pbTreemap = nullptr;
    QTimer* timMapHint = nullptr;
    TTreePage* FTree = nullptr;
    QLabel* FHotPath = nullptr;

    TScanResult& FResult;
    bool FShown = false;  // a result is shown
    bool FBusy = false;
    bool FActive = false;
    bool FRebuildPending = false;
    int FLastWidth = 0;
    int FLastHeight = 0;
    TNodeId FMapRoot = kTopNode;
    QString LastPBHint;
    QString FHint;

    TFileColors FColours;
    TTreemapDrawing FDrawing;
    TPixelBuffer FPixels;
};

}  // namespace dorvale
