// The Qt-free row store: file-group copies, records as the truth for rows made later, the
// file table left in tree order, the header-click rule. Also runs under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "table_builder.h"
#include "tree_column_ids.h"
#include "tree_rows.h"

namespace dorvale::test {
namespace {

// C:\ with Big\ (Sub\ and four files: a file-group row) and Small\ (two files).
struct TRowsFixture {
    TRowsFixture() {
        Big = Table.Folder(Table.Root(), u"Big");
        Table.File(Table.Folder(Big, u"Sub"), u"s1.iso", 5000);
        for (const char16_t* name : {u"a.txt", u"b.txt", u"c.dat", u"d.bin"}) Table.File(Big, name, 100);
        Small = Table.Folder(Table.Root(), u"Small");
        Table.File(Small, u"x.doc", 10);
        Table.File(Small, u"y.doc", 20);
        Table.Finish();
        Rows.Fill(&Table.Scan());
    }
    TNodeId ChildShowing(TNodeId parent, const TMFT_RECORD* rec) const {
        for (uint32_t k = 0; k < Rows.ChildCount(parent); ++k)
            if (Rows.Node(Rows.Child(parent, k)).Rec == rec) return Rows.Child(parent, k);
        return kNoNode;
    }
    TNodeId GroupOf(TNodeId folder) const {
        for (uint32_t k = 0; k < Rows.ChildCount(folder); ++k)
            if (Rows.Node(Rows.Child(folder, k)).IsFilesNode) return Rows.Child(folder, k);
        return kNoNode;
    }

    TTableBuilder Table;
    TMFT_RECORD* Big;
    TMFT_RECORD* Small;
    TTreeRows Rows;
};

TEST(TreeRows, FileGroupCopyIsTheFolderWithItsDirectTotals) {
    TRowsFixture T;
    const TNodeId big = T.ChildShowing(kTopNode, T.Big);
    const TNodeId group = T.GroupOf(big);
    ASSERT_NE(group, kNoNode);
    const TMFT_RECORD& c = *T.Rows.Node(group).Rec;
    const TMFT_RECORD& f = *T.Big;
    EXPECT_NE(&c, &f);
    EXPECT_EQ(c.RecNo, f.RecNo);
    EXPECT_EQ(c.ParentRec, f.ParentRec);
    EXPECT_EQ(c.ParentMFTRec, f.ParentMFTRec);
    EXPECT_EQ(c.Filename, f.Filename);
    EXPECT_EQ(c.FilenameLen, f.FilenameLen);
    EXPECT_EQ(c.DOSAttrib, f.DOSAttrib);
    EXPECT_EQ(c.FileRecFlags, f.FileRecFlags);
    EXPECT_EQ(c.ModifiedDate, f.ModifiedDate);
    EXPECT_EQ(c.SubFoldersTotSize, 400u);
    EXPECT_EQ(c.SubFoldersNumFiles, 4);
    EXPECT_EQ(c.SubFoldersNumDirs, 0);
    EXPECT_EQ(c.SubFoldersTotSizeAlloc, f.ThisFolderTotSizeAlloc);
    EXPECT_EQ(f.SubFoldersTotSize, 5400u) << "the folder keeps its subtree totals";
    EXPECT_EQ(c.WorkSlot, 0u);
    EXPECT_EQ(T.Rows.FileGroups().size(), 1u);
}

// A row made after its record changed shows the record as it is now.
TEST(TreeRows, RowsMadeAfterARemovalShowItsMark) {
    struct TCase {
        const char* Name;
        bool BigRemoved;
        bool GroupDeleted;
    };
    for (const TCase& c : {TCase{"kept", false, false}, TCase{"removed", true, true}}) {
        SCOPED_TRACE(c.Name);
        TRowsFixture T;
        const TNodeId big = T.ChildShowing(kTopNode, T.Big);
        ASSERT_FALSE(T.Rows.Node(big).ChildrenMade);
        T.Big->Deleted = c.BigRemoved;
        const TNodeId group = T.GroupOf(big);
        ASSERT_NE(group, kNoNode);
        EXPECT_EQ(T.Rows.Node(group).Rec->Deleted, c.GroupDeleted);
        EXPECT_EQ(T.Rows.Share(group) == 0.0f, c.GroupDeleted);
        EXPECT_EQ(T.Rows.Share(big) == 0.0f, c.BigRemoved);
    }
}

// A file-group row made before a removal follows its folder again once the removal is counted.
TEST(TreeRows, FileGroupCopiesFollowTheirFolderAfterARecount) {
    TRowsFixture T;
    const TNodeId big = T.ChildShowing(kTopNode, T.Big);
    const TNodeId group = T.GroupOf(big);
    ASSERT_NE(group, kNoNode);
    const TMFT_RECORD& copy = *T.Rows.Node(group).Rec;
    TFileTable& table = T.Table.Scan().Table();
    const auto& list = table.FileList();
    const size_t aTxt = std::find_if(list.begin(), list.end(), [](const TMFT_RECORD* r) {
                            return r && std::u16string_view(r->Filename, r->FilenameLen) == u"a.txt";
                        }) - list.begin();
    ASSERT_TRUE(table.MarkRemoved(aTxt));
    table.RecountRemoved();
    T.Rows.RefreshFileGroups();
    EXPECT_EQ(copy.SubFoldersTotSize, 300u);
    EXPECT_EQ(copy.SubFoldersNumFiles, 3);
    EXPECT_EQ(copy.ThisFolderTotSize, T.Big->ThisFolderTotSize);
    EXPECT_FALSE(copy.Deleted);

    const size_t bigAt = std::find(list.begin(), list.end(), T.Big) - list.begin();
    ASSERT_TRUE(table.MarkRemoved(bigAt));
    T.Rows.RefreshFileGroups();
    EXPECT_TRUE(copy.Deleted) << "marked with its folder, before the recount";
    table.RecountRemoved();
    T.Rows.RefreshFileGroups();
    EXPECT_EQ(T.Rows.Share(group), 0.0f);
}

TEST(TreeRows, FillClearsMarksOfAnEarlierResultBelowTheRoot) {
    TRowsFixture T;
    for (TMFT_RECORD* r : T.Table.Scan().FileList()) r->Deleted = true;
    T.Rows.Fill(&T.Table.Scan());
    for (const TMFT_RECORD* r : T.Table.Scan().FileList())
        EXPECT_TRUE(r == T.Table.Root() || !r->Deleted);
}

// Rows keep table positions: sorting siblings must never reorder the file table.
TEST(TreeRows, SortingRowsLeavesTheFileTableInTreeOrder) {
    TRowsFixture T;
    const std::vector<TMFT_RECORD*> before = T.Table.Scan().FileList();
    for (const int column : {kColFolder, kColModified, kColSize}) {
        T.Rows.SetSortState(column, false);
        for (TNodeId n = 0; n < T.Rows.NodeCount(); ++n)
            if (T.Rows.MayHaveChildren(n)) T.Rows.SortChildrenOf(n);
    }
    EXPECT_EQ(T.Table.Scan().FileList(), before);
    const TNodeId big = T.ChildShowing(kTopNode, T.Big);
    EXPECT_TRUE(T.Rows.ChildrenInOrder(big));
    T.Rows.SetSortState(kColFolder, false);
    EXPECT_FALSE(T.Rows.ChildrenInOrder(big)) << "the state changed since the sort";
}

TEST(TreeRows, ByNameTheFileGroupRowComesLastEitherWay) {
    TRowsFixture T;
    const TNodeId big = T.ChildShowing(kTopNode, T.Big);
    for (const bool descending : {false, true}) {
        T.Rows.SetSortState(kColFolder, descending);
        T.Rows.SortChildrenOf(big);
        ASSERT_EQ(T.Rows.ChildCount(big), 2u);
        EXPECT_EQ(T.Rows.Node(T.Rows.Child(big, descending ? 0 : 1)).IsFilesNode, true) << descending;
    }
}

TEST(TreeRows, HeaderClickRule) {
    struct TCase {
        int Column;
        bool Descending;
        int Click;
        bool ThenDescending;
    };
    const TCase cases[] = {
        {kColSize, true, kColSize, false},          // the same column flips
        {kColSize, false, kColSize, true},
        {kColSize, true, kColFolder, false},        // Folder and Attributes start ascending
        {kColSize, true, kColAttributes, false},
        {kColFolder, false, kColModified, true},    // the others descending
        {kColFolder, false, kColAllocated, true},
        {kColFolder, false, kTreeColumnCount, false},  // no such column: nothing changes
    };
    for (const TCase& c : cases) {
        TTreeRows rows;
        rows.SetSortState(c.Column, c.Descending);
        rows.ClickColumn(c.Click);
        EXPECT_EQ(rows.SortColumn(), c.Click < kTreeColumnCount ? c.Click : c.Column) << c.Click;
        EXPECT_EQ(rows.SortDescending(), c.ThenDescending) << c.Column << " " << c.Click;
    }
}

// The keys the catalogs translate (the English catalog gives Folder, Percent of Parent, ...).
TEST(TreeRows, ColumnKeysAreTheCatalogKeys) {
    const std::vector<std::string> keys{"目录", "占父级百分比", "大小", "文件", "修改时间",
                                        "属性", "文件夹", "项目", "已分配", "变化"};
    for (int c = 0; c < kTreeColumnCount; ++c) EXPECT_EQ(TreeColumnKey(c), keys[static_cast<size_t>(c)]);
    EXPECT_STREQ(TreeColumnKey(-1), "");
    EXPECT_STREQ(TreeColumnKey(kTreeColumnCount), "");
}

}  // namespace
}  // namespace dorvale::test
