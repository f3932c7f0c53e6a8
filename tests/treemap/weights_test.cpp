// The weights fed into the layout: size on disk and growth against a compared scan. Each map is
// the one layout over other weights, so what matters is which rows get area and how much.
#include <gtest/gtest.h>

#include <unordered_map>

#include "row_weights.h"
#include "table_builder.h"
#include "tree_rows.h"
#include "treemap_drawing.h"

namespace dorvale {
namespace {

using test::TTableBuilder;
using TChanges = TEntryChanges;

constexpr int kW = 2 * kMapFrame + 400, kH = 2 * kMapFrame + 200;

double Area(const TMapRect* r) { return r ? static_cast<double>(r->W) * r->H : 0; }

struct TMap {
    TTreeRows Rows;
    TTreemapDrawing Drawing;
    TFileColors Colours;

    explicit TMap(TNTFS_FILES& scan) { EXPECT_TRUE(Rows.Fill(&scan)); }
    void Draw(const TRowWeights& weights) {
        Drawing.SetWeights(weights);
        Drawing.Draw(Rows, Colours, kW, kH, 1);
    }
    // The row of `rec`, the rows above it made on the way (file-group rows included).
    TNodeId RowOf(const TMFT_RECORD* rec, TNodeId from = kTopNode) const {
        for (uint32_t k = 0; k < Rows.ChildCount(from); ++k) {
            const TNodeId c = Rows.Child(from, k);
            if (Rows.Node(c).Rec == rec) return c;
            if (Rows.MayHaveChildren(c))
                if (const TNodeId below = RowOf(rec, c); below != kNoNode) return below;
        }
        return kNoNode;
    }
    double AreaOf(const TMFT_RECORD* rec) const {
        const TNodeId row = RowOf(rec);
        return row == kNoNode ? 0 : Area(Drawing.RectOf(row));
    }
};

// A 5 GB sparse file beside 1 MB of real data: by size it takes nearly the whole map, on the
// disk it takes none and the data fills the map; the shares and the tree's order follow.
TEST(TreemapWeights, ASparseFileGetsNoAreaBySizeOnDisk) {
    TTableBuilder t;
    TMFT_RECORD* data = t.Folder(t.Root(), u"data");
    TMFT_RECORD* sparse = t.File(data, u"disk.img", uint64_t{5} << 30);
    sparse->AllocSize = 0;
    TMFT_RECORD* real = t.File(t.Root(), u"real.bin", 1 << 20);
    TMap map(t.Finish());

    map.Draw({});
    EXPECT_GT(map.AreaOf(sparse), 0.99 * 400 * 200);

    map.Rows.SetMeasure(TSizeMeasure::Allocation);
    map.Draw({});
    EXPECT_EQ(map.AreaOf(sparse), 0);
    EXPECT_EQ(map.Drawing.RectOf(map.RowOf(data)), nullptr);
    EXPECT_NEAR(map.AreaOf(real), 400.0 * 200, 1.0);
    EXPECT_EQ(map.Rows.Share(map.RowOf(data)), 0);
    EXPECT_FLOAT_EQ(map.Rows.Share(map.RowOf(real)), 100);
    // The tree's order by size follows the measure too.
    map.Rows.SortChildrenOf(kTopNode);
    EXPECT_EQ(map.Rows.Node(map.Rows.Child(kTopNode, 0)).Rec, real);
    map.Rows.SetMeasure(TSizeMeasure::Size);
    EXPECT_FALSE(map.Rows.ChildrenInOrder(kTopNode));
    map.Rows.SortChildrenOf(kTopNode);
    EXPECT_EQ(map.Rows.Node(map.Rows.Child(kTopNode, 0)).Rec, data);
}

struct TGrowthTable {
    TTableBuilder T;
    TMFT_RECORD* Docs;
    TMFT_RECORD* Grown;      // +300
    TMFT_RECORD* Shrunk;     // -5000
    TMFT_RECORD* Same;
    TMFT_RECORD* Added;      // new, 100 bytes
    TMFT_RECORD* Elsewhere;  // +600, under another folder
    TMFT_RECORD* Other;
    TChanges Changes;

    TGrowthTable() {
        Docs = T.Folder(T.Root(), u"docs");
        Grown = T.File(Docs, u"grown.txt", 1300);
        Shrunk = T.File(Docs, u"shrunk.txt", 1000);
        Same = T.File(Docs, u"same.txt", 9000);
        Added = T.File(Docs, u"added.txt", 100);
        Other = T.Folder(T.Root(), u"other");
        Elsewhere = T.File(Other, u"log", 700);
        T.Finish();
        // As the comparison hands them over: every changed entry, folders with their net change.
        Changes = {{Grown, {300}}, {Shrunk, {-5000}}, {Added, {100}}, {Docs, {-4600}}, {Elsewhere, {600}},
                   {Other, {600}}, {T.Root(), {-4000}}};
    }
};

// The growth map gives area by growth alone: the folder that shrank overall still shows the
// files in it that grew, and shrunk and unchanged files are left out.
TEST(TreemapWeights, TheGrowthMapSizesByGrowthAndLeavesOutWhatDidNotGrow) {
    TGrowthTable g;
    TMap map(g.T.Scan());
    const TGrowthWeights growth(g.Changes, g.T.Scan().DirList().size());
    EXPECT_EQ(growth.Total(), 1000u);
    map.Draw({&growth});

    const double whole = 400.0 * 200;
    EXPECT_EQ(map.AreaOf(g.Shrunk), 0);
    EXPECT_EQ(map.AreaOf(g.Same), 0);
    EXPECT_NEAR(map.AreaOf(g.Grown), whole * 0.3, whole * 0.01);
    EXPECT_NEAR(map.AreaOf(g.Added), whole * 0.1, whole * 0.01);
    EXPECT_NEAR(map.AreaOf(g.Docs), whole * 0.4, whole * 0.01);
    EXPECT_NEAR(map.AreaOf(g.Elsewhere), whole * 0.6, whole * 0.01);
    EXPECT_EQ(growth.Of(map.Rows, map.RowOf(g.Docs)), 400u);
}

// Files of a folder with many of them sit under a file-group row, which weighs their growth.
TEST(TreemapWeights, AFileGroupRowWeighsItsFilesGrowth) {
    TTableBuilder t;
    TMFT_RECORD* many = t.Folder(t.Root(), u"many");
    TMFT_RECORD* files[5];
    for (int i = 0; i < 5; ++i) files[i] = t.File(many, u"f" + std::u16string(1, u'0' + i), 1000 + i);
    t.Finish();
    const TChanges changes{{files[1], {50}}, {files[3], {150}}, {files[4], {-20}}, {many, {180}}};
    TMap map(t.Scan());
    const TGrowthWeights growth(changes, t.Scan().DirList().size());
    const TNodeId group = map.Rows.Child(map.RowOf(many), 0);
    ASSERT_EQ(map.Rows.Kind(group), TRowKind::FileGroup);
    EXPECT_EQ(growth.Of(map.Rows, group), 200u);
    map.Draw({&growth});
    EXPECT_NEAR(Area(map.Drawing.RectOf(group)), 400.0 * 200, 1.0);
    EXPECT_EQ(map.AreaOf(files[4]), 0);
}

// Every point of a grown file's rectangle on the growth map hits that file; a point where a
// shrunk file lies on the normal map hits a file that grew.
TEST(TreemapWeights, HitTestOnTheGrowthMapFindsTheGrownFile) {
    TGrowthTable g;
    TMap map(g.T.Scan());
    const TGrowthWeights growth(g.Changes, g.T.Scan().DirList().size());
    map.Draw({});
    const TMapRect* same = map.Drawing.RectOf(map.RowOf(g.Same));
    ASSERT_NE(same, nullptr);
    const int sx = static_cast<int>(same->X + same->W / 2), sy = static_cast<int>(same->Y + same->H / 2);

    map.Draw({&growth});
    for (const TMFT_RECORD* rec : {g.Grown, g.Added, g.Elsewhere}) {
        const TNodeId row = map.RowOf(rec);
        const TMapRect* r = map.Drawing.RectOf(row);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(map.Drawing.HitTest(map.Rows, static_cast<int>(r->X + r->W / 2), static_cast<int>(r->Y + r->H / 2)),
                  row);
    }
    const TNodeId hit = map.Drawing.HitTest(map.Rows, sx, sy);
    ASSERT_NE(hit, kNoNode);
    EXPECT_GT(growth.Of(map.Rows, hit), 0u);
    EXPECT_EQ(map.Drawing.RectOf(map.RowOf(g.Same)), nullptr);
}

}  // namespace
}  // namespace dorvale
