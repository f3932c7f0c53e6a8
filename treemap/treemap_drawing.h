// TTreemapDrawing: one treemap picture of the folder tree's rows: the layout of every row in
// its parent's rectangle, the cushions of the leaves, and the rectangles the hit test and
// the selection frames read.
//
// Call order: Draw (after the rows are filled) -> RectOf / HitTest until the next Draw or
// Forget. Rectangles live in one array by row id, emptied by each drawing and grown only to
// the highest row it places, so rows a later drawing no longer reaches are not found. The
// rows are read (and their children made) on the calling thread; only the shading of
// finished leaves runs on helper threads, each on its own band of picture rows.
#pragma once
#include <cstdint>
#include <vector>

#include "cushion.h"
#include "node_data.h"
#include "file_colors.h"
#include "pixel_buffer.h"
#include "row_weights.h"

namespace dorvale {

class TTreeRows;

constexpr int kMapFrame = 4;

class TTreemapDrawing {
public:
    // threads 0: as many as this process may run on. `root` is the row whose subtree fills the
    // picture; the hit test then finds only rows below it.
    TPixelBuffer Draw(const TTreeRows& rows, TFileColors& colours, int width, int height, int threads = 0,
                      TNodeId root = kTopNode);
    // Every rectangle placed so far stops counting (a new result, an emptied picture).
    void Forget() { FRects.clear(); }
    // The row's rectangle from the last drawing, unrounded; null when that drawing did not place it.
    const TMapRect* RectOf(TNodeId node) const;
    // The deepest row under (x, y) below the last drawing's root, or kNoNode.
    TNodeId HitTest(const TTreeRows& rows, int x, int y) const;
    size_t RectMemoryBytes() const { return FRects.capacity() * sizeof(TMapRect); }
    void SetLight(const TLight& light) { FLight = light; }
    // What each row weighs in the next drawings; rows that weigh nothing get no rectangle.
    // The growth weights must outlive the drawings that use them.
    void SetWeights(const TRowWeights& weights) { FWeights = weights; }
    const TRowWeights& Weights() const { return FWeights; }

private:
    struct TLeaf {
        TDrawRect Rect;
        TCushionSurface Surface;
        TColorRef Colour;
    };
    struct TFrame {
        TNodeId Node;
        TDrawRect Rect;
        float H;
        TCushionSurface Surface;
        bool IsTop;
    };

    void Place(TNodeId node, const TMapRect& rect);
    void LayOut(const TTreeRows& rows, TFileColors& colours, TNodeId root, TDrawRect area);
    void LayOutChildren(const TTreeRows& rows, const TFrame& frame, std::vector<TFrame>& pending);
    void Shade(TPixelBuffer& bitmap, int threads) const;

    // A negative width marks a row no drawing placed since the last Forget.
    std::vector<TMapRect> FRects;
    TNodeId FRoot = kTopNode;
    TLight FLight = DefaultLight();
    TRowWeights FWeights;
    std::vector<TLeaf> FLeaves;
    // Scratch of one row's children, kept between rows.
    std::vector<TNodeId> FChildIds;
    std::vector<uint64_t> FChildSizes;
    std::vector<TMapRect> FChildRects;
};

// Helper threads the shading may use here.
int AvailableCores();

}  // namespace dorvale
