/*
 * Takes a scan result through its life: a table is adopted, files are marked removed, the measure
 * is switched, changes are handed over, the result is cleared, and a folder is walked again. After
 * each step the derived views (type statistics, size order, growth weights, tree rows) are
 * compared with sums worked out from a small tree. Removal takes two calls: the mark strikes the
 * record at once, and the recount then brings totals and derived data into line. Listeners hear
 * each step as a change, and the order of those changes is part of what is checked.
 */
#include "scan_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "byte_source.h"
#include "folder_refresh.h"
#include "table_builder.h"
#include "temp_dir.h"

namespace dorvale {
namespace {

using test::TTableBuilder;

// Reports size zero and reads nothing, so a table created over it and never processed has no root
// folder for Adopt to accept.
class TNoBytes final : public TByteSource {
public:
    int64_t ReadAt(uint8_t*, size_t, uint64_t) override { return 0; }
    uint64_t Size() const override { return 0; }
};

// C: holds docs\a.txt (100), docs\b.jpg (50) and c.txt (10).
struct TResultFixture {
    TScanResult Result;
    std::vector<TResultChange> Heard;
    // Both are records of the built table. They stay usable after Take because the table moves
    // into Result by pointer.
    TMFT_RECORD* Docs = nullptr;
    TMFT_RECORD* A = nullptr;

    TResultFixture() {
        TTableBuilder b;
        Docs = b.Folder(b.Root(), u"docs");
        A = b.File(Docs, u"a.txt", 100);
        b.File(Docs, u"b.jpg", 50);
        b.File(b.Root(), u"c.txt", 10);
        b.Finish();
        // Listening starts before Adopt, so Heard begins with the Replaced of the first table, and
        // the expected sequences count it. The lambda captures this: a copied or moved fixture
        // would go on writing to the old one.
        Result.Listen([this](TResultChange c) { Heard.push_back(c); });
        EXPECT_TRUE(Result.Adopt(b.Take()));
    }
    // MarkRemoved wants a position in the file list, not a record. A record that is not in the
    // list gives the list's size, which is out of range.
    size_t PositionOf(const TMFT_RECORD* r) const {
        const auto& list = Result.Scan()->FileList();
        return static_cast<size_t>(std::find(list.begin(), list.end(), r) - list.begin());
    }
    // Keys carry their dot, as in ".txt". Null means the type has no entry, which is how a type
    // whose last file is gone shows up.
    const TExtSizeEntry* Entry(const std::u16string& key) {
        for (const TExtSizeEntry& e : Result.ExtensionStats().Entries())
            if (e.Key == key) return &e;
        return nullptr;
    }
};

TEST(ScanResult, DerivedDataFollowsRemovalsOnceTheyReachTheTotals) {
    TResultFixture f;
    ASSERT_NE(f.Entry(u".txt"), nullptr);
    // a.txt's 100 and c.txt's 10 make 110, ahead of b.jpg's 50, so .txt leads the ranking.
    EXPECT_EQ(f.Entry(u".txt")->TotalSize, 110u);
    EXPECT_EQ(f.Result.ExtensionStats().Top12()[0], u".txt");
    // Held across the recount, so that the last check can tell a new index from one altered in
    // place.
    const std::shared_ptr<const TSizeOrderIndex> before = f.Result.SizeOrder();
    ASSERT_EQ(before->Size(), 3u);
    EXPECT_EQ(before->At(0), f.A);

    EXPECT_TRUE(f.Result.MarkRemoved(f.PositionOf(f.A)));
    EXPECT_TRUE(f.A->Deleted) << "rows strike it at once";
    f.Result.RecountRemoved();

    EXPECT_EQ(f.Heard, (std::vector{TResultChange::Replaced, TResultChange::Removed, TResultChange::Totals}));
    // 160 less a.txt's 100 leaves 60. With .txt down to 10, the 50 of .jpg takes first place.
    EXPECT_EQ(f.Result.Top()->SubFoldersTotSize, 60u);
    ASSERT_NE(f.Entry(u".txt"), nullptr);
    EXPECT_EQ(f.Entry(u".txt")->TotalSize, 10u);
    EXPECT_EQ(f.Entry(u".txt")->FileCount, 1u);
    EXPECT_EQ(f.Result.ExtensionStats().Top12()[0], u".jpg") << "the colour ranking follows";
    const std::shared_ptr<const TSizeOrderIndex> after = f.Result.SizeOrder();
    ASSERT_EQ(after->Size(), 2u);
    EXPECT_EQ(std::count(after->Files().begin(), after->Files().end(), f.A), 0);
    EXPECT_EQ(before->Size(), 3u) << "a reader's own index stays whole until it lets go";
}

// Size on disk reaches every derived view: the types' totals, the colour ranking and the file
// list's order; a later result keeps the measure and does not take statistics counted by size.
TEST(ScanResult, TheMeasureReachesTheDerivedDataAndOutlivesTheResult) {
    // disk.img is 5 GiB long with nothing allocated, a.txt only 12288 bytes long. By size .img
    // leads, by allocation .txt does, so the leader tells which measure was used.
    const auto sparseTable = [] {
        TTableBuilder b;
        TMFT_RECORD* sparse = b.File(b.Root(), u"disk.img", uint64_t{5} << 30);
        sparse->AllocSize = 0;
        b.File(b.Root(), u"a.txt", 3 * 4096);
        b.Finish();
        return b.Take();
    };
    TScanResult result;
    ASSERT_TRUE(result.Adopt(sparseTable()));
    EXPECT_EQ(result.ExtensionStats().Top12()[0], u".img");
    EXPECT_EQ(result.SizeOrder()->At(0)->FileSize, uint64_t{5} << 30);

    // Works on the table already adopted. The .img entry stays in the statistics with a total of
    // 0, in second place, instead of dropping out.
    result.SetMeasure(TSizeMeasure::Allocation);
    EXPECT_EQ(result.ExtensionStats().Top12()[0], u".txt");
    EXPECT_EQ(result.ExtensionStats().Entries()[1].TotalSize, 0u);
    EXPECT_EQ(result.SizeOrder()->At(0)->FileSize, 3u * 4096);

    std::unique_ptr<TNTFS_FILES> next = sparseTable();
    // Built outside the result and by size, so these statistics rank .img first. That .txt still
    // leads after Adopt shows they were not taken over.
    TExtSizes bySize;
    bySize.Build(next->FileList());
    ASSERT_TRUE(result.Adopt(std::move(next), std::move(bySize)));
    EXPECT_EQ(result.Measure(), TSizeMeasure::Allocation);
    EXPECT_EQ(result.ExtensionStats().Top12()[0], u".txt");
    EXPECT_EQ(result.Rows().Measure(), TSizeMeasure::Allocation);
}

// The growth weights follow the changes handed over and go with them.
TEST(ScanResult, GrowthFollowsTheChanges) {
    TResultFixture f;
    EXPECT_EQ(f.Result.Growth().Total(), 0u);
    TTreeChanges changes;
    changes.Compared = true;
    // The same 40 stands for a.txt and for docs, which holds it. The total is 40 and not 80, so
    // growth is not counted again through the folder.
    changes.Current = {{f.A, {40}}, {f.Docs, {40}}};
    f.Result.Rows().SetChanges(std::move(changes));
    // The rows get the changes first, then this call lets the growth weights follow them. Dropping
    // the changes goes the same way, with an empty set.
    f.Result.ChangesReplaced();
    EXPECT_EQ(f.Result.Growth().Total(), 40u);
    EXPECT_EQ(f.Result.Rows().Changes().size(), 2u);
    f.Result.Rows().SetChanges({});
    f.Result.ChangesReplaced();
    EXPECT_EQ(f.Result.Growth().Total(), 0u);
    EXPECT_FALSE(f.Result.Rows().Compared());
}

TEST(ScanResult, AFolderRemovedTakesItsFilesAndAMarkIsHeardOnce) {
    TResultFixture f;
    EXPECT_TRUE(f.Result.MarkRemoved(f.PositionOf(f.Docs)));
    EXPECT_FALSE(f.Result.MarkRemoved(f.PositionOf(f.A))) << "already removed with its folder";
    // One past the last position: refused with false, not read.
    EXPECT_FALSE(f.Result.MarkRemoved(f.Result.Scan()->FileList().size()));
    f.Result.RecountRemoved();
    // Three marks were tried, and only the one that returned true is heard.
    EXPECT_EQ(std::count(f.Heard.begin(), f.Heard.end(), TResultChange::Removed), 1);
    EXPECT_EQ(f.Result.SizeOrder()->Size(), 1u);
    EXPECT_EQ(f.Entry(u".jpg"), nullptr);
    EXPECT_EQ(f.Result.Top()->SubFoldersTotSize, 10u);
}

TEST(ScanResult, ReplacingEmptiesRowsAndDerivedDataAndTellsListeners) {
    TResultFixture f;
    ASSERT_TRUE(f.Result.Rows().HasTree());
    f.Result.Clear();
    EXPECT_TRUE(f.Result.Empty());
    EXPECT_FALSE(f.Result.Rows().HasTree());
    EXPECT_EQ(f.Result.Top(), nullptr);
    EXPECT_EQ(f.Result.SizeOrder(), nullptr);
    EXPECT_FALSE(f.Result.ExtensionStats().Built());
    // Position 0 was valid until Clear; without a table it is refused.
    EXPECT_FALSE(f.Result.MarkRemoved(0));

    // A table without its root folder is no result.
    std::string error;
    auto scan = TNTFS_FILES::CreateDump(std::make_unique<TNoBytes>(), "empty", error);
    ASSERT_NE(scan, nullptr) << error;
    EXPECT_FALSE(f.Result.Adopt(std::move(scan)));
    EXPECT_TRUE(f.Result.Empty());
    // The fixture's Adopt, Clear and the refused Adopt: the last one notifies too, although it
    // returns false and leaves the result empty.
    EXPECT_EQ(f.Heard, (std::vector{TResultChange::Replaced, TResultChange::Replaced, TResultChange::Replaced}));
}

TEST(ScanResult, AListenerGoneHearsNothing) {
    TResultFixture f;
    int later = 0;
    const int id = f.Result.Listen([&later](TResultChange) { ++later; });
    f.Result.Unlisten(id);
    f.Result.MarkRemoved(f.PositionOf(f.A));
    f.Result.RecountRemoved();
    EXPECT_EQ(later, 0);
    // Taking one listener away leaves the other in place: the fixture's own still gets Replaced,
    // Removed and Totals.
    EXPECT_EQ(f.Heard.size(), 3u);
}

// A folder of a walked result walked again: the rows and the derived data are new, and the
// listeners hear it as a result replaced.
TEST(ScanResult, AFolderWalkedAgainGivesNewRowsAndDerivedData) {
    TTempDir dir;
    std::filesystem::create_directories(dir.File("docs"));
    WriteText(dir.File("docs/a.txt"), std::string(100, 'a'));
    WriteText(dir.File("c.txt"), std::string(10, 'c'));
    auto walk = TNTFS_FILES::CreateSlow(dir.Path());
    // Read the tree, sum the folders, then sort: the sizes must be known before anything can be
    // ordered by them.
    walk->ProcessMFTRecords();
    walk->CalculateDirSizes(false);
    walk->SortTreeSizeOrder();
    TScanResult result;
    std::vector<TResultChange> heard;
    result.Listen([&heard](TResultChange c) { heard.push_back(c); });
    ASSERT_TRUE(result.Adopt(std::move(walk)));
    ASSERT_EQ(result.SizeOrder()->Size(), 2u);
    TMFT_RECORD* docs = nullptr;
    // The root has no parent, so the one folder that has a parent is docs. The null check allows
    // for empty entries in the list.
    for (TMFT_RECORD* r : result.Scan()->FileList())
        if (r && r->IsFolder() && r->ParentMFTRec) docs = r;
    ASSERT_NE(docs, nullptr);
    // Reads the rows once from the old tree, so the counts after the refresh also show that
    // nothing of them was kept.
    result.Rows().ChildCount(kTopNode);

    WriteText(dir.File("docs/b.jpg"), std::string(50, 'b'));
    std::filesystem::remove(dir.File("docs/a.txt"));
    TFolderRefresh refresh(*result.Scan(), *docs, {});
    TScanJob job;
    ASSERT_TRUE(refresh.Walk(job)) << job.Error;
    // Cleared after the walk, so that only what ApplyRefresh sends is compared.
    heard.clear();
    ASSERT_TRUE(result.ApplyRefresh(refresh));
    EXPECT_EQ(heard, std::vector{TResultChange::Replaced});
    EXPECT_EQ(result.Top()->SubFoldersTotSize, 60u);
    ASSERT_EQ(result.Rows().ChildCount(kTopNode), 2u);
    // docs keeps its record through the refresh: the pointer found before it is still the first
    // row, its 50 bytes ahead of c.txt's 10.
    EXPECT_EQ(result.Rows().Node(result.Rows().Child(kTopNode, 0)).Rec, docs);
    EXPECT_EQ(result.SizeOrder()->Size(), 2u);
    EXPECT_EQ(result.SizeOrder()->At(0)->FileSize, 50u);
    std::vector<std::u16string> types;
    for (const TExtSizeEntry& e : result.ExtensionStats().Entries()) types.push_back(e.Key);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::u16string>{u".jpg", u".txt"}));
}

}  // namespace
}  // namespace dorvale
