#include "treemap_drawing.h"

#include <algorithm>
#include <sched.h>
#include <thread>

#include "squarify.h"
#include "tree_rows.h"

namespace dorvale {

namespace {

constexpr int kMaxShadingThreads = 16;
// Below this many pixels a thread costs more than it saves.
constexpr size_t kPixelsPerThread = 20000;
constexpr size_t kPrefetchAhead = 16;
constexpr TMapRect kUnplaced{0, 0, -1, -1};
// Rectangles the array grows by at once: one call per step, not per row.
constexpr size_t kRectGrowth = 4096;

bool Contains(const TMapRect& r, int x, int y) {
    return TruncPixel(r.X) <= x && x <= TruncPixel(static_cast<double>(r.X) + r.W) && TruncPixel(r.Y) <= y &&
           y <= TruncPixel(static_cast<double>(r.Y) + r.H);
}

TDrawRect Rounded(const TMapRect& r) {
    return {RoundHalfEven(r.X), RoundHalfEven(static_cast<double>(r.X) + r.W), RoundHalfEven(r.Y),
            RoundHalfEven(static_cast<double>(r.Y) + r.H)};
}

}  // namespace

int AvailableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

const TMapRect* TTreemapDrawing::RectOf(TNodeId node) const {
    if (node >= FRects.size() || FRects[node].W < 0) return nullptr;
    return &FRects[node];
}

// Rows are made as the drawing reaches them, so the array grows in steps within the room
// Draw reserved and touches 16 bytes per row placed, none for rows the map never reaches.
void TTreemapDrawing::Place(TNodeId node, const TMapRect& rect) {
    if (node >= FRects.size()) {
        const size_t step = std::min(FRects.capacity(), FRects.size() + kRectGrowth);
        FRects.resize(std::max<size_t>(size_t{node} + 1, step), kUnplaced);
    }
    FRects[node] = rect;
}

TPixelBuffer TTreemapDrawing::Draw(const TTreeRows& rows, TFileColors& colours, int width, int height, int threads,
                                   TNodeId root) {
    Forget();
    FRoot = root;
    TPixelBuffer bitmap(width, height);
    bitmap.FillRect(kMapFrame, kMapFrame, width - 2 * kMapFrame, height - 2 * kMapFrame, PixelOf(kMapBackground));
    // A picture without room inside its frame shows the frame only.
    if (!rows.HasTree() || width <= 2 * kMapFrame || height <= 2 * kMapFrame) return bitmap;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    FRects.reserve(rows.Scan()->FileList().size() + rows.Scan()->DirList().size() + 1);
    LayOut(rows, colours, root, {kMapFrame, w - kMapFrame, kMapFrame, h - kMapFrame});
    Shade(bitmap, threads > 0 ? threads : AvailableCores());
    // Kept for the next drawing: leaves are disjoint, so there are never more than pixels.
    FLeaves.clear();
    Place(root, {kMapFrame, kMapFrame, w - 2 * kMapFrame, h - 2 * kMapFrame});
    return bitmap;
}

// Depth first with a stack of its own: a chain of folders may be deeper than the call stack.
void TTreemapDrawing::LayOut(const TTreeRows& rows, TFileColors& colours, TNodeId root, TDrawRect area) {
    std::vector<TFrame> pending{{root, area, kTopRidgeHeight, {}, true}};
    while (!pending.empty()) {
        // Records and names lie scattered in memory; ask for the next ones' early.
        if (pending.size() > kPrefetchAhead) {
            const TMFT_RECORD* soon = rows.Node(pending[pending.size() - kPrefetchAhead].Node).Rec;
            __builtin_prefetch(&soon->Filename);
            const TMFT_RECORD* next = rows.Node(pending[pending.size() - kPrefetchAhead / 2].Node).Rec;
            __builtin_prefetch(next->Filename);
        }
        TFrame frame = pending.back();
        pending.pop_back();
        const TDrawRect& r = frame.Rect;
        if (r.X1 == r.X2 || r.Y1 == r.Y2) continue;
        if (!frame.IsTop) {
            AddRidge(r.X1, r.X2, frame.H, frame.Surface.S1x, frame.Surface.S2x);
            AddRidge(r.Y1, r.Y2, frame.H, frame.Surface.S1y, frame.Surface.S2y);
        }
        if (rows.ChildCount(frame.Node) == 0) {
            const TMFT_RECORD* rec = rows.Node(frame.Node).Rec;
            const std::u16string_view name(rec->Filename ? rec->Filename : u"", rec->Filename ? rec->FilenameLen : 0);
            FLeaves.push_back({r, frame.Surface, colours.ColorOf(name)});
            continue;
        }
        LayOutChildren(rows, frame, pending);
    }
}

void TTreemapDrawing::LayOutChildren(const TTreeRows& rows, const TFrame& frame, std::vector<TFrame>& pending) {
    FChildIds.clear();
    FChildSizes.clear();
    const uint32_t count = rows.ChildCount(frame.Node);
    for (uint32_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count) {
            const TMFT_RECORD* soon = rows.Node(rows.Child(frame.Node, k + kPrefetchAhead)).Rec;
            __builtin_prefetch(&soon->SubFoldersTotSize);
            __builtin_prefetch(&soon->DoNotCountFlag);
        }
        const TNodeId c = rows.Child(frame.Node, k);
        // A removed row keeps its own size until a rescan; the map shows only what is there.
        if (rows.Node(c).Rec->Deleted) continue;
        const uint64_t size = FWeights.Of(rows, c);
        if (size == 0) continue;
        FChildIds.push_back(c);
        FChildSizes.push_back(size);
    }
    FChildRects.assign(FChildIds.size(), {});
    const TDrawRect& r = frame.Rect;
    LayoutChildren({r.X1, r.Y1, Single(static_cast<double>(r.X2) - r.X1), Single(static_cast<double>(r.Y2) - r.Y1)},
                   FChildSizes, FChildRects);
    const float childH = Single(static_cast<double>(frame.H) * kRidgeFactor);
    for (size_t i = 0; i < FChildIds.size(); ++i) {
        Place(FChildIds[i], FChildRects[i]);
        const TDrawRect d = Rounded(FChildRects[i]);
        if (d.X1 == d.X2 || d.Y1 == d.Y2) continue;
        pending.push_back({FChildIds[i], d, childH, frame.Surface, false});
    }
}

void TTreemapDrawing::Shade(TPixelBuffer& bitmap, int threads) const {
    const size_t pixels = bitmap.Pixels.size();
    threads = std::clamp<int>(threads, 1, kMaxShadingThreads);
    threads = std::max(1, std::min<int>(threads, static_cast<int>(pixels / kPixelsPerThread)));
    threads = std::min(threads, std::max(1, bitmap.Height));
    auto band = [&](int index) {
        const int begin = static_cast<int>(static_cast<int64_t>(bitmap.Height) * index / threads);
        const int end = static_cast<int>(static_cast<int64_t>(bitmap.Height) * (index + 1) / threads);
        for (const TLeaf& leaf : FLeaves)
            if (leaf.Rect.Y2 > begin && leaf.Rect.Y1 < end)
                RenderCushionRows(bitmap, leaf.Rect, leaf.Surface, leaf.Colour, FLight, begin, end);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(band, i);
        } catch (const std::system_error&) {
            band(i);  // no thread to be had: this one shades the band
        }
    }
    band(0);
    for (std::thread& t : helpers) t.join();
}

TNodeId TTreemapDrawing::HitTest(const TTreeRows& rows, int x, int y) const {
    // After Forget the root may be no row of these rows at all.
    if (!rows.HasTree() || !RectOf(FRoot)) return kNoNode;
    TNodeId p = FRoot;
    for (;;) {
        const uint32_t count = rows.ChildCount(p);
        if (count == 0) return p;
        TNodeId found = kNoNode;
        for (uint32_t k = 0; k < count && found == kNoNode; ++k) {
            const TNodeId c = rows.Child(p, k);
            const TMapRect* r = RectOf(c);
            if (r && Contains(*r, x, y)) found = c;
        }
        if (found == kNoNode) return kNoNode;
        p = found;
    }
}

}  // namespace dorvale
