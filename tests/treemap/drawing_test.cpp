// Drawing small tables: the frame, the background, the leaves' cushions, the rectangles the
// hit test reads, results that are empty, zero-sized or very deep, and drawings of a folder's
// subtree alone.
#include <gtest/gtest.h>

#include "table_builder.h"
#include "tree_rows.h"
#include "treemap_drawing.h"

namespace dorvale {
namespace {

using test::TTableBuilder;

// The top byte is the opaque alpha, so the frame differs from a pixel of plain zero.
constexpr uint32_t kBlack = 0xFF000000;
const uint32_t kBackground = PixelOf(kMapBackground);

// One table with its rows, layout and last picture. The rows point to the builder's records, so
// the builder must outlive this object.
struct TDrawn {
    TTreeRows Rows;
    TTreemapDrawing Drawing;
    TFileColors Colours;
    TPixelBuffer Picture;

    explicit TDrawn(TTableBuilder& table) { EXPECT_TRUE(Rows.Fill(&table.Finish())); }
    // The picture is returned, while the rectangles stay in Drawing for RectOf and HitTest until
    // the next Draw or Forget.
    void Draw(int w, int h, int threads = 1) { Picture = Drawing.Draw(Rows, Colours, w, h, threads); }
    // Looks at direct children alone and compares the exact name, case included. The length comes
    // from FilenameLen, not from a terminator.
    TNodeId ChildOf(TNodeId parent, const std::u16string& name) const {
        for (uint32_t k = 0; k < Rows.ChildCount(parent); ++k) {
            const TNodeId c = Rows.Child(parent, k);
            if (std::u16string(Rows.Node(c).Rec->Filename, Rows.Node(c).Rec->FilenameLen) == name) return c;
        }
        return kNoNode;
    }
};

TEST(TreemapDrawing, OneFileFillsTheMapInsideTheFrame) {
    TTableBuilder t;
    t.File(t.Root(), u"only.bin", 1000);
    TDrawn d(t);
    d.Draw(20, 16);
    TPixelBuffer want(20, 16);
    TCushionSurface s;
    // The file lies one level below the top, so its ridge is the top height times the factor once.
    // The top row adds no ridge of its own.
    const float h = Single(static_cast<double>(kTopRidgeHeight) * kRidgeFactor);
    // The frame takes 4 pixels on each side: 20 by 16 leaves x 4 to 16 and y 4 to 12, which is the
    // 12 by 8 checked below.
    AddRidge(4, 16, h, s.S1x, s.S2x);
    AddRidge(4, 12, h, s.S1y, s.S2y);
    RenderCushion(want, {4, 16, 4, 12}, s, kOtherFilesColour, DefaultLight());
    EXPECT_EQ(d.Picture.Pixels, want.Pixels);
    const TMapRect* top = d.Drawing.RectOf(kTopNode);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->X, 4);
    EXPECT_EQ(top->Y, 4);
    EXPECT_EQ(top->W, 12);
    EXPECT_EQ(top->H, 8);
}

// A top row without children is itself the leaf; one whose children are all empty shows the
// background, which stops 8 pixels from the right and bottom.
TEST(TreemapDrawing, EmptyAndZeroSizeResults) {
    const struct {
        const char* Name;
        bool WithZeroFile;
        int Right, Bottom;
        uint32_t Inside;
    } cases[] = {{"empty folder", false, 26, 16, PixelOf(104, 104, 104)},
                 {"only a zero-size file", true, 22, 12, kBackground}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableBuilder t;
        if (c.WithZeroFile) t.File(t.Folder(t.Root(), u"d"), u"zero", 0);
        TDrawn d(t);
        d.Draw(30, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool inside = x >= 4 && x < c.Right && y >= 4 && y < c.Bottom;
                ASSERT_EQ(d.Picture.At(x, y), inside ? c.Inside : kBlack) << x << "," << y;
            }
        // The point lies inside the frame in both cases. Background belongs to no row, so a folder
        // holding just a zero-size file gives no hit, while an empty top row is hit itself.
        EXPECT_EQ(d.Drawing.HitTest(d.Rows, 10, 10), c.WithZeroFile ? kNoNode : kTopNode);
    }
}

TEST(TreemapDrawing, TinyPicturesDrawOnlyTheFrame) {
    TTableBuilder t;
    t.File(t.Root(), u"a", 10);
    TDrawn d(t);
    // A side of 8 is used up by the two frame edges of 4 and leaves no map. Zero and negative
    // sizes must return too, with no pixel other than black.
    for (const auto& [w, h] : {std::pair{8, 40}, std::pair{40, 8}, std::pair{0, 0}, std::pair{-5, 3}}) {
        d.Draw(w, h);
        for (uint32_t p : d.Picture.Pixels) EXPECT_EQ(p, kBlack);
    }
}

// 3:1 in a 100 x 50 map: a at (4, 4, 75, 50), b at (79, 4, 25, 50).
TEST(TreemapDrawing, HitTestAtTheBorders) {
    TTableBuilder t;
    t.File(t.Root(), u"a.txt", 300);
    t.File(t.Root(), u"b.txt", 100);
    TDrawn d(t);
    d.Draw(108, 58);
    const TNodeId a = d.ChildOf(kTopNode, u"a.txt"), b = d.ChildOf(kTopNode, u"b.txt");
    // Both ends of a rectangle count as inside. At x = 79 the two files touch and a is found; 104
    // and 54 are the far ends of b and still hit, while 105 and 55 miss.
    const struct {
        int X, Y;
        TNodeId Want;
    } cases[] = {{4, 4, a},      {3, 10, kNoNode}, {79, 10, a},  {80, 10, b},       {104, 54, b},
                 {105, 10, kNoNode}, {50, 54, a},  {50, 55, kNoNode}, {50, 3, kNoNode}, {-1, -1, kNoNode}};
    for (const auto& c : cases) EXPECT_EQ(d.Drawing.HitTest(d.Rows, c.X, c.Y), c.Want) << c.X << "," << c.Y;
    // Forget drops the rectangles but not the rows, so a point that hit before now finds nothing.
    d.Drawing.Forget();
    EXPECT_EQ(d.Drawing.HitTest(d.Rows, 10, 10), kNoNode);
}

TEST(TreemapDrawing, RowsALaterDrawingDoesNotReachAreNotFound) {
    TTableBuilder t;
    t.File(t.Root(), u"big", 1000);
    t.File(t.Folder(t.Root(), u"d"), u"f", 1);
    TDrawn d(t);
    // The map is 1000 pixels wide, and one part in 1001 gives d about 0.999 of a pixel, which
    // rounds to a column. In the 100 pixels of the second drawing it gets about 0.1.
    d.Draw(1008, 58);
    const TNodeId dir = d.ChildOf(kTopNode, u"d");
    const TNodeId f = d.ChildOf(dir, u"f");
    ASSERT_NE(d.Drawing.RectOf(f), nullptr);
    // Folders come first: d is a one-pixel column at the left.
    EXPECT_EQ(d.Drawing.HitTest(d.Rows, 4, 30), f);
    d.Draw(108, 58);
    // Now d rounds to nothing and f keeps only the block of the first drawing.
    ASSERT_NE(d.Drawing.RectOf(dir), nullptr);
    // A rectangle left from an earlier drawing must not be handed out: callers would take it for a
    // place in the current picture.
    EXPECT_EQ(d.Drawing.RectOf(f), nullptr);
    EXPECT_EQ(d.Drawing.HitTest(d.Rows, 4, 30), kNoNode);
}

TEST(TreemapDrawing, DeepChainDraws) {
    TTableBuilder t;
    TMFT_RECORD* folder = t.Root();
    // Each folder is the sole child of the one above, so the full map is handed down 3000 levels
    // to the single file.
    for (int i = 0; i < 3000; ++i) folder = t.Folder(folder, u"d");
    t.File(folder, u"leaf.dat", 5);
    TDrawn d(t);
    d.Draw(64, 48);
    TNodeId n = kTopNode;
    while (d.Rows.ChildCount(n) > 0) n = d.Rows.Child(n, 0);
    ASSERT_NE(d.Drawing.RectOf(n), nullptr);
    // The point lies well inside the frame, so seeing the background there would mean the leaf was
    // not painted.
    EXPECT_NE(d.Picture.At(30, 20), kBackground);
}

TEST(TreemapDrawing, ShadingOnThreadsPaintsTheSamePixels) {
    TTableBuilder t;
    for (int f = 0; f < 5; ++f) {
        TMFT_RECORD* folder = t.Folder(t.Root(), u"f" + std::u16string(1, char16_t(u'a' + f)));
        // Sizes grow with i and differ by folder, and every third file is a .jpg, so the cushions
        // vary in shape and the threads have unlike pieces to shade.
        for (int i = 0; i < 40; ++i)
            t.File(folder, u"n" + std::u16string(1, char16_t(u'a' + i)) + (i % 3 ? u".txt" : u".jpg"), 100 + i * 37 + f);
    }
    TDrawn d(t);
    d.Draw(800, 300, 1);
    // A copy is kept because the next Draw replaces Picture.
    const TPixelBuffer one = d.Picture;
    d.Draw(800, 300, 4);
    EXPECT_EQ(one.Pixels, d.Picture.Pixels);
}

// The same three files, 600 bytes in total, go under any folder given, with one of them a level
// deeper so that nested rows are compared as well.
void AddSubtree(TTableBuilder& t, TMFT_RECORD* under) {
    t.File(under, u"a1.txt", 300);
    t.File(under, u"a2.jpg", 100);
    t.File(t.Folder(under, u"s"), u"s1.bin", 200);
}

// The tables' names are ASCII.
std::string NameOf(const TTreeRows& rows, TNodeId node) {
    // A point that hits nothing gets a name too, so two misses compare equal.
    if (node == kNoNode) return "(none)";
    const TMFT_RECORD* rec = rows.Node(node).Rec;
    return std::string(rec->Filename, rec->Filename + rec->FilenameLen);
}

// Climbs the parents from the node's own parent, so root does not count as below itself. The walk
// ends at the top, whose parent is kNoNode.
bool IsBelow(const TTreeRows& rows, TNodeId node, TNodeId root) {
    for (TNodeId p = rows.Node(node).Parent; p != kNoNode; p = rows.Node(p).Parent)
        if (p == root) return true;
    return false;
}

// A drawing rooted at folder a shows a's subtree exactly as a table holding only that subtree
// at its top would: the same pixels, the same rows under every point, nothing of a's siblings.
TEST(TreemapDrawing, ARootedDrawingShowsOnlyThatSubtreeOverTheWholePicture) {
    TTableBuilder whole;
    AddSubtree(whole, whole.Folder(whole.Root(), u"a"));
    whole.File(whole.Folder(whole.Root(), u"b"), u"b1.txt", 5000);
    whole.File(whole.Root(), u"c.txt", 50);
    TTableBuilder alone;
    AddSubtree(alone, alone.Root());
    TDrawn zoomed(whole), expected(alone);
    const TNodeId a = zoomed.ChildOf(kTopNode, u"a"), b = zoomed.ChildOf(kTopNode, u"b");
    // Calls the drawing directly, as TDrawn::Draw has no argument for the row to start from.
    zoomed.Picture = zoomed.Drawing.Draw(zoomed.Rows, zoomed.Colours, 108, 58, 1, a);
    expected.Draw(108, 58);
    EXPECT_EQ(zoomed.Picture.Pixels, expected.Picture.Pixels);

    const TMapRect* placed = zoomed.Drawing.RectOf(a);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->X, 4);
    EXPECT_EQ(placed->Y, 4);
    EXPECT_EQ(placed->W, 100);
    EXPECT_EQ(placed->H, 50);
    // The list includes the top row, though it is a parent of the drawn folder: ancestors get no
    // rectangle either.
    for (TNodeId outside : {kTopNode, b, zoomed.ChildOf(b, u"b1.txt"), zoomed.ChildOf(kTopNode, u"c.txt")})
        EXPECT_EQ(zoomed.Drawing.RectOf(outside), nullptr) << NameOf(zoomed.Rows, outside);

    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 108; ++x) {
            const TNodeId hit = zoomed.Drawing.HitTest(zoomed.Rows, x, y);
            const TNodeId want = expected.Drawing.HitTest(expected.Rows, x, y);
            // Names are compared because node numbers from two different tables need not agree.
            ASSERT_EQ(NameOf(zoomed.Rows, hit), NameOf(expected.Rows, want)) << x << "," << y;
            if (hit != kNoNode) {
                ASSERT_TRUE(IsBelow(zoomed.Rows, hit, a)) << x << "," << y;
            }
        }
    // Without a hit at the centre, the loop above would also pass if both drawings missed
    // everywhere.
    EXPECT_NE(zoomed.Drawing.HitTest(zoomed.Rows, 54, 29), kNoNode);

    // The next drawing of the top shows the siblings again.
    zoomed.Draw(108, 58);
    EXPECT_NE(zoomed.Drawing.RectOf(b), nullptr);
    // Folder a now has 600 of 5650 bytes, about 531 of the map's 5000 square pixels.
    EXPECT_LT(zoomed.Drawing.RectOf(a)->W * zoomed.Drawing.RectOf(a)->H, 100 * 50);
}

}  // namespace
}  // namespace dorvale
