// The Qt-free row store: file-group copies, records as the truth for rows made later, the
// file table left in tree order, the header-click rule. Also runs under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scan_diff.h"
#include "table_builder.h"
#include "tree_changes.h"
#include "tree_column_ids.h"
#include "tree_rows.h"

namespace dorvale::test {
namespace {

// C:\ with Big\ (Sub\ and four files: a file-group row) and Small\ (two files).
struct TRowsFixture {
    // Big's direct files come to 4 * 100 = 400 and its subtree to 5000 + 400 = 5400, so a test can
    // tell the file-group row's totals from the folder's. Fill reads the scan and therefore comes
    // after Finish.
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
    // Compares record addresses, not names. A file-group row holds a copy of its folder's record,
    // so it is never taken for the folder here. Asking for the child count also makes the child
    // rows of a folder not opened before, so even this const helper has an effect inside Rows.
    TNodeId ChildShowing(TNodeId parent, const TMFT_RECORD* rec) const {
        for (uint32_t k = 0; k < Rows.ChildCount(parent); ++k)
            if (Rows.Node(Rows.Child(parent, k)).Rec == rec) return Rows.Child(parent, k);
        return kNoNode;
    }
    // Gives kNoNode for a folder without a group row, so callers assert on the result before they
    // pass it to Node.
    TNodeId GroupOf(TNodeId folder) const {
        for (uint32_t k = 0; k < Rows.ChildCount(folder); ++k)
            if (Rows.Node(Rows.Child(folder, k)).IsFilesNode) return Rows.Child(folder, k);
        return kNoNode;
    }

    // The rows point at records that live in the table. Members are destroyed in reverse order, so
    // with Table declared first Rows goes before the records do.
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
    // The group needs a record of its own: direct totals written into the folder's record would
    // overwrite the subtree totals.
    EXPECT_NE(&c, &f);
    EXPECT_EQ(c.RecNo, f.RecNo);
    EXPECT_EQ(c.ParentRec, f.ParentRec);
    EXPECT_EQ(c.ParentMFTRec, f.ParentMFTRec);
    // Filename is a pointer, so this checks that the copy shares the folder's name storage, not
    // merely that the text is equal.
    EXPECT_EQ(c.Filename, f.Filename);
    EXPECT_EQ(c.FilenameLen, f.FilenameLen);
    EXPECT_EQ(c.DOSAttrib, f.DOSAttrib);
    EXPECT_EQ(c.FileRecFlags, f.FileRecFlags);
    EXPECT_EQ(c.ModifiedDate, f.ModifiedDate);
    // Only the direct files count: 4 * 100 = 400. Sub's 5000 has its own row beside the group and
    // would otherwise be counted twice under Big.
    EXPECT_EQ(c.SubFoldersTotSize, 400u);
    EXPECT_EQ(c.SubFoldersNumFiles, 4);
    EXPECT_EQ(c.SubFoldersNumDirs, 0);
    EXPECT_EQ(c.SubFoldersTotSizeAlloc, f.ThisFolderTotSizeAlloc);
    EXPECT_EQ(f.SubFoldersTotSize, 5400u) << "the folder keeps its subtree totals";
    EXPECT_EQ(c.WorkSlot, 0u);
    // A copy is made when its folder is opened. So far the top row and Big have been opened, and
    // only Big got a group.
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
        // The test rests on this order: Big's row exists but its children do not, so the group's
        // record is copied after the mark set next.
        ASSERT_FALSE(T.Rows.Node(big).ChildrenMade);
        T.Big->Deleted = c.BigRemoved;
        const TNodeId group = T.GroupOf(big);
        ASSERT_NE(group, kNoNode);
        EXPECT_EQ(T.Rows.Node(group).Rec->Deleted, c.GroupDeleted);
        // The comparison with 0 is itself compared with the flag, so the kept case also demands a
        // share other than 0.
        EXPECT_EQ(T.Rows.Share(group) == 0.0f, c.GroupDeleted);
        // Big's own row was made before the mark, so a 0 here shows that Share goes by the record
        // at the time of the call, not by a figure from when the row was made.
        EXPECT_EQ(T.Rows.Share(big) == 0.0f, c.BigRemoved);
    }
}

// A file-group row made before a removal follows its folder again once the removal is counted.
TEST(TreeRows, FileGroupCopiesFollowTheirFolderAfterARecount) {
    TRowsFixture T;
    const TNodeId big = T.ChildShowing(kTopNode, T.Big);
    const TNodeId group = T.GroupOf(big);
    ASSERT_NE(group, kNoNode);
    // This reference is held across every refresh below, so RefreshFileGroups has to rewrite the
    // copies in place; a replaced copy would leave it showing old figures or dangling.
    const TMFT_RECORD& copy = *T.Rows.Node(group).Rec;
    TFileTable& table = T.Table.Scan().Table();
    const auto& list = table.FileList();
    // MarkRemoved takes a position in the file table, not a record. A name that is not found would
    // give list.size().
    const size_t aTxt = std::find_if(list.begin(), list.end(), [](const TMFT_RECORD* r) {
                            return r && std::u16string_view(r->Filename, r->FilenameLen) == u"a.txt";
                        }) - list.begin();
    ASSERT_TRUE(table.MarkRemoved(aTxt));
    // The recount lowers the folder's totals and the refresh then carries them to the copy: 400 -
    // 100 = 300 bytes and 4 - 1 = 3 files. Refreshing first would copy the totals from before the
    // removal.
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
    // The root is marked too, but the check below accepts it either way: only the records under it
    // must come out of Fill unmarked.
    for (TMFT_RECORD* r : T.Table.Scan().FileList()) r->Deleted = true;
    T.Rows.Fill(&T.Table.Scan());
    for (const TMFT_RECORD* r : T.Table.Scan().FileList())
        EXPECT_TRUE(r == T.Table.Root() || !r->Deleted);
}

// A second set of rows over the same scan (the treemap's) borrows the first's subtree ends:
// it opens every folder as the first does, keeps the marks set since, and outlives the first.
TEST(TreeRows, RowsOfTheSameScanShareTheirSubtreeEndsAndKeepTheMarks) {
    TRowsFixture T;
    // Set before the next Fill to show the difference: given rows to borrow from, Fill leaves the
    // marks alone, while Fill on the scan by itself clears them.
    T.Small->Deleted = true;
    TTreeRows second;
    ASSERT_TRUE(second.Fill(&T.Table.Scan(), &T.Rows));
    EXPECT_TRUE(T.Small->Deleted);
    auto shape = [](const TTreeRows& rows) {
        std::vector<std::pair<const TMFT_RECORD*, bool>> seen;
        std::vector<TNodeId> stack{kTopNode};
        while (!stack.empty()) {
            const TNodeId n = stack.back();
            stack.pop_back();
            // Each set of rows makes its own group records, so their addresses differ between sets
            // and are noted as null. The other rows show the scan's own records and can be
            // compared by address.
            seen.emplace_back(rows.Node(n).IsFilesNode ? nullptr : rows.Node(n).Rec, rows.MayHaveChildren(n));
            for (uint32_t k = 0; k < rows.ChildCount(n); ++k) stack.push_back(rows.Child(n, k));
        }
        return seen;
    };
    // Cleared before second is walked for the first time, so the folders opened from here on must
    // do with what second itself holds.
    T.Rows.Clear();
    EXPECT_EQ(shape(second).size(), 12u) << "top, Big, Sub, s1.iso, the group and its four files, Small and its two";
    // This Fill clears the mark on Small. That does not disturb the comparison, as shape notes
    // only the records and whether a row may have children.
    TTreeRows fresh;
    ASSERT_TRUE(fresh.Fill(&T.Table.Scan()));
    EXPECT_EQ(shape(second), shape(fresh));
}

// Rows keep table positions: sorting siblings must never reorder the file table.
TEST(TreeRows, SortingRowsLeavesTheFileTableInTreeOrder) {
    TRowsFixture T;
    // A copy of the pointer list; a reference would follow any reordering and the comparison below
    // would always hold.
    const std::vector<TMFT_RECORD*> before = T.Table.Scan().FileList();
    for (const int column : {kColFolder, kColModified, kColSize}) {
        T.Rows.SetSortState(column, false);
        // NodeCount is read again on each pass, so rows added during the walk are visited as well.
        for (TNodeId n = 0; n < T.Rows.NodeCount(); ++n)
            if (T.Rows.MayHaveChildren(n)) T.Rows.SortChildrenOf(n);
    }
    EXPECT_EQ(T.Table.Scan().FileList(), before);
    const TNodeId big = T.ChildShowing(kTopNode, T.Big);
    // The last pass sorted by size ascending, and that is still the sort state. Children are in
    // order only with respect to the present state, so the change below makes this false without a
    // row having moved.
    EXPECT_TRUE(T.Rows.ChildrenInOrder(big));
    T.Rows.SetSortState(kColFolder, false);
    EXPECT_FALSE(T.Rows.ChildrenInOrder(big)) << "the state changed since the sort";
}

// By name the group row ranks after Sub, and a descending sort turns that round: it is at index 1
// ascending and at index 0 descending.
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
        // No Fill is needed, as the sort state can be set and clicked without any rows.
        TTreeRows rows;
        rows.SetSortState(c.Column, c.Descending);
        rows.ClickColumn(c.Click);
        EXPECT_EQ(rows.SortColumn(), c.Click < kTreeColumnCount ? c.Click : c.Column) << c.Click;
        EXPECT_EQ(rows.SortDescending(), c.ThenDescending) << c.Column << " " << c.Click;
    }
}

// An earlier scan and the current one of C: where Big/Sub/s1.iso grew by 1000 and Big got
// e.new; Small/y.doc, the root's old.log, the only file of Emptied and the whole of Gone went;
// Fresh is new.
struct TComparedFixture {
    TComparedFixture() {
        TMFT_RECORD* big = Old.Folder(Old.Root(), u"Big");
        Old.File(Old.Folder(big, u"Sub"), u"s1.iso", 5000);
        for (const char16_t* name : {u"a.txt", u"b.txt", u"c.dat", u"d.bin"}) Old.File(big, name, 100);
        TMFT_RECORD* small = Old.Folder(Old.Root(), u"Small");
        Old.File(small, u"x.doc", 10);
        Old.File(small, u"y.doc", 20);
        Old.File(Old.Folder(Old.Root(), u"Emptied"), u"z.tmp", 5);
        TMFT_RECORD* gone = Old.Folder(Old.Root(), u"Gone");
        Old.File(Old.Folder(gone, u"Inner"), u"deep.bin", 300);
        Old.File(gone, u"g.txt", 40);
        Old.File(Old.Root(), u"old.log", 7);
        Old.Finish();

        // From here big is a record of Now. The two tables hold separate records for the same
        // folder, so an address from one is never found in the other.
        big = Now.Folder(Now.Root(), u"Big");
        Now.File(Now.Folder(big, u"Sub"), u"s1.iso", 6000);
        for (const char16_t* name : {u"a.txt", u"b.txt", u"c.dat", u"d.bin"}) Now.File(big, name, 100);
        Now.File(big, u"e.new", 50);
        Now.File(Now.Folder(Now.Root(), u"Small"), u"x.doc", 10);
        // The folder is in both scans and only its file is gone, which gives a current row without
        // current children but with a removed one.
        Now.Folder(Now.Root(), u"Emptied");
        Now.File(Now.Folder(Now.Root(), u"Fresh"), u"f.bin", 70);
        Now.Finish();
        Rows.Fill(&Now.Scan());
    }
    // Compares the tables as they are at this moment, so marks and recounts have to be done before
    // the call. Each call destroys the diff of the call before; the new one stays in Diff and so
    // lives on after the return.
    TTreeChanges Changes() {
        Diff = std::make_unique<TScanDiff>(Old.Scan().Table(), Now.Scan().Table(), TDiffOptions{});
        return TreeChangesOf(*Diff);
    }
    // Goes by text, since a removed row has no record in Now to compare with. A group row bears
    // its folder's name, so looking for a folder's name among its own children would find the
    // group.
    TNodeId Named(TNodeId parent, std::u16string_view name) const {
        for (uint32_t k = 0; k < Rows.ChildCount(parent); ++k) {
            const TMFT_RECORD& r = *Rows.Node(Rows.Child(parent, k)).Rec;
            if (r.Filename && std::u16string_view(r.Filename, r.FilenameLen) == name) return Rows.Child(parent, k);
        }
        return kNoNode;
    }
    std::vector<std::u16string> Names(TNodeId parent) const {
        std::vector<std::u16string> names;
        for (uint32_t k = 0; k < Rows.ChildCount(parent); ++k) {
            const TNodeData& d = Rows.Node(Rows.Child(parent, k));
            names.push_back(d.IsFilesNode ? u"[files]" : std::u16string(d.Rec->Filename, d.Rec->FilenameLen));
        }
        return names;
    }

    // Diff is built on both tables and Rows on Now, so they are declared after the tables and
    // destroyed before them.
    TTableBuilder Old, Now;
    std::unique_ptr<TScanDiff> Diff;
    TTreeRows Rows;
};

// Whether the folders were open before the comparison arrived or are opened after it, the
// removed entries show under their old folder's place, a removed folder with its removed
// contents, all struck through without touching the compared scan's records.
TEST(TreeRowsCompared, RemovedEntriesShowUnderTheirOldFolder) {
    for (const bool openedFirst : {true, false}) {
        SCOPED_TRACE(openedFirst ? "opened first" : "opened after");
        TComparedFixture T;
        // ChildCount makes the rows and each new row raises NodeCount, so the loop opens the whole
        // tree. The removed rows then have to join children that are already made, not ones still
        // to be made.
        if (openedFirst)
            for (TNodeId n = 0; n < T.Rows.NodeCount(); ++n) T.Rows.ChildCount(n);
        T.Rows.SetChanges(T.Changes());
        // The current rows come first by falling size (6450, 70, 10, 0) and the removed ones
        // follow (340, 7). In one common order by size Gone would stand before Fresh.
        EXPECT_EQ(T.Names(kTopNode),
                  (std::vector<std::u16string>{u"Big", u"Fresh", u"Small", u"Emptied", u"Gone", u"old.log"}));
        const TNodeId small = T.Named(kTopNode, u"Small");
        EXPECT_EQ(T.Names(small), (std::vector<std::u16string>{u"x.doc", u"y.doc"}));
        const TNodeId emptied = T.Named(kTopNode, u"Emptied");
        EXPECT_FALSE(T.Rows.RowRemoved(emptied));
        EXPECT_TRUE(T.Rows.MayHaveChildren(emptied)) << "its removed file is below it";
        EXPECT_EQ(T.Names(emptied), (std::vector<std::u16string>{u"z.tmp"}));

        const TNodeId gone = T.Named(kTopNode, u"Gone");
        ASSERT_NE(gone, kNoNode);
        EXPECT_TRUE(T.Rows.RowRemoved(gone));
        EXPECT_EQ(T.Rows.Kind(gone), TRowKind::Folder);
        // This record is marked while all of Old's are found unmarked below, so the row cannot be
        // showing Old's own record.
        EXPECT_TRUE(T.Rows.Node(gone).Rec->Deleted);
        EXPECT_EQ(T.Rows.Share(gone), 0.0f) << "a removed row counts in no share";
        EXPECT_TRUE(T.Rows.MayHaveChildren(gone));
        EXPECT_EQ(T.Names(gone), (std::vector<std::u16string>{u"Inner", u"g.txt"}));
        const TNodeId inner = T.Named(gone, u"Inner");
        EXPECT_EQ(T.Names(inner), (std::vector<std::u16string>{u"deep.bin"}));
        EXPECT_EQ(T.Rows.RowChange(inner), -300);
        // What went counts as negative and adds up through removed folders: -300 from Inner and
        // -40 from g.txt.
        EXPECT_EQ(T.Rows.RowChange(gone), -340);
        EXPECT_EQ(T.Rows.FullPath(T.Named(inner, u"deep.bin")), u"C:\\Gone\\Inner\\deep.bin");
        for (const TMFT_RECORD* r : T.Old.Scan().FileList()) EXPECT_FALSE(r->Deleted);
    }
}

TEST(TreeRowsCompared, AddedEntriesAndTheChangesOfFileGroups) {
    TComparedFixture T;
    T.Rows.SetChanges(T.Changes());
    const TNodeId big = T.Named(kTopNode, u"Big");
    const TNodeId fresh = T.Named(kTopNode, u"Fresh");
    EXPECT_TRUE(T.Rows.RowAdded(fresh));
    EXPECT_TRUE(T.Rows.RowAdded(T.Named(fresh, u"f.bin")));
    EXPECT_FALSE(T.Rows.RowAdded(big));
    // s1.iso grew by 6000 - 5000 = 1000 and e.new brings 50.
    EXPECT_EQ(T.Rows.RowChange(big), 1050);
    ASSERT_EQ(T.Names(big), (std::vector<std::u16string>{u"Sub", u"[files]"}));
    const TNodeId group = T.Rows.Child(big, 1);
    EXPECT_EQ(T.Rows.RowChange(group), 50) << "the sum of its files' changes";
    // The group holds a new file, but its folder was there before, so the group itself is not new.
    EXPECT_FALSE(T.Rows.RowAdded(group));
    const TNodeId added = T.Named(group, u"e.new");
    EXPECT_TRUE(T.Rows.RowAdded(added));
    EXPECT_EQ(T.Rows.RowChange(added), 50);
    // The net of the rows below: 1050 + 70 - 20 - 5 - 340 - 7 = 748.
    EXPECT_EQ(T.Rows.RowChange(kTopNode), 6000 + 550 + 10 + 70 - (5500 + 30 + 5 + 340 + 7));
}

// A change's bar is its share of the changes of it and its siblings without their signs, so
// the bars of a folder's rows make 100 whether they grew or shrank; a shrink is negative.
TEST(TreeRowsCompared, ChangeSharesAmongSiblings) {
    TComparedFixture T;
    EXPECT_EQ(T.Rows.ChangeShare(kTopNode), 0.0f) << "nothing compared";
    T.Rows.SetChanges(T.Changes());
    const struct {
        const char16_t* Name;
        int64_t Change;
    } cases[] = {{u"Big", 1050}, {u"Fresh", 70}, {u"Small", -20}, {u"Emptied", -5}, {u"Gone", -340}, {u"old.log", -7}};
    // The whole is 1492, so Big gets 1050 / 1492 = 70.4 percent and Gone -22.8. Dividing by the
    // net change of 748 would put Big at 140.
    const double whole = 1050 + 70 + 20 + 5 + 340 + 7;
    double sum = 0;
    for (const auto& c : cases) {
        const TNodeId row = T.Named(kTopNode, c.Name);
        EXPECT_EQ(T.Rows.RowChange(row), c.Change);
        EXPECT_NEAR(T.Rows.ChangeShare(row), c.Change / whole * 100.0, 1e-3);
        sum += std::abs(T.Rows.ChangeShare(row));
    }
    EXPECT_NEAR(sum, 100.0, 1e-3);
    // Sub's only sibling is the group row with its change of 50, so the whole here is 1050.
    EXPECT_NEAR(T.Rows.ChangeShare(T.Named(T.Named(kTopNode, u"Big"), u"Sub")), 1000.0 / 1050 * 100, 1e-3);
    // The top row has no siblings and is its own whole; its net change is positive, so the share
    // is too.
    EXPECT_GT(T.Rows.ChangeShare(kTopNode), 99.9f);
    EXPECT_EQ(T.Rows.ChangeShare(T.Named(T.Named(kTopNode, u"Small"), u"x.doc")), 0.0f);
}

TEST(TreeRowsCompared, SortingByChangeTakesInTheRemovedRows) {
    TComparedFixture T;
    T.Rows.SetChanges(T.Changes());
    // The signed changes in falling order: 1050, 70, -5, -7, -20, -340. No two are equal, so the
    // ascending order is the exact reverse.
    const std::vector<std::u16string> growthFirst{u"Big", u"Fresh", u"Emptied", u"old.log", u"Small", u"Gone"};
    for (const bool descending : {true, false}) {
        T.Rows.SetSortState(kColChange, descending);
        T.Rows.SortChildrenOf(kTopNode);
        std::vector<std::u16string> expected = growthFirst;
        if (!descending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(T.Names(kTopNode), expected) << descending;
    }
    T.Rows.SetChanges(T.Changes());
    EXPECT_FALSE(T.Rows.ChildrenInOrder(kTopNode)) << "new changes leave the order by them stale";
}

// Changes set again (a diff made anew) or taken away leave no earlier removed row among the
// children; the rows of the current scan keep their ids.
TEST(TreeRowsCompared, ChangesSetAgainReplaceTheRemovedRows) {
    TComparedFixture T;
    T.Rows.SetChanges(T.Changes());
    const TNodeId big = T.Named(kTopNode, u"Big");
    const TNodeId gone = T.Named(kTopNode, u"Gone");
    // Opens the removed folder, so that rows below a removed row are there as well when the
    // changes are replaced.
    T.Rows.ChildCount(gone);
    T.Rows.SetChanges(T.Changes());
    EXPECT_FALSE(T.Rows.Shown(gone));
    EXPECT_EQ(T.Names(kTopNode).size(), 6u);
    EXPECT_TRUE(T.Rows.Shown(T.Named(kTopNode, u"Gone")));
    EXPECT_EQ(T.Named(kTopNode, u"Big"), big);

    T.Rows.SetChanges({});
    EXPECT_EQ(T.Names(kTopNode), (std::vector<std::u16string>{u"Big", u"Fresh", u"Small", u"Emptied"}));
    EXPECT_EQ(T.Rows.Child(kTopNode, 0), big);
    EXPECT_EQ(T.Rows.Node(big).Row, 0u);
    EXPECT_FALSE(T.Rows.MayHaveChildren(T.Named(kTopNode, u"Emptied")));
    EXPECT_EQ(T.Rows.RowChange(big), 0);
    // The diff goes before the scan it was built on, and then the old scan itself is destroyed. A
    // row still pointing into it would make Names read freed memory.
    T.Diff.reset();
    T.Old.Take().reset();
    EXPECT_EQ(T.Names(kTopNode).size(), 4u) << "nothing reaches the compared scan once it is gone";
}

// Entries marked removed in the current scan since it ran (the folder monitor) are gone for the
// diff too: their own struck-through rows take the change instead of a second row each, also
// inside a file-group row.
TEST(TreeRowsCompared, EntriesMarkedRemovedSinceTheScanShowOnce) {
    TComparedFixture T;
    // Opens everything first, so that x.doc and a.txt already have rows when they are marked,
    // a.txt's being inside Big's group.
    for (TNodeId n = 0; n < T.Rows.NodeCount(); ++n) T.Rows.ChildCount(n);
    TFileTable& table = T.Now.Scan().Table();
    for (const std::u16string_view name : {u"x.doc", u"a.txt"}) {
        const auto& list = table.FileList();
        const auto at = std::find_if(list.begin(), list.end(), [&](const TMFT_RECORD* r) {
            return r && std::u16string_view(r->Filename, r->FilenameLen) == name;
        });
        ASSERT_TRUE(table.MarkRemoved(static_cast<size_t>(at - list.begin())));
    }
    table.RecountRemoved();
    T.Rows.SetChanges(T.Changes());
    const TNodeId small = T.Named(kTopNode, u"Small");
    EXPECT_EQ(T.Names(small), (std::vector<std::u16string>{u"x.doc", u"y.doc"}));
    const TNodeId x = T.Named(small, u"x.doc");
    // RowRemoved is about rows brought in from the earlier scan. The row of x.doc belongs to the
    // current one and is struck through by the mark on its record.
    EXPECT_FALSE(T.Rows.RowRemoved(x));
    EXPECT_TRUE(T.Rows.Node(x).Rec->Deleted);
    EXPECT_EQ(T.Rows.RowChange(x), -10);
    // -10 for x.doc, marked since the scan, and -20 for y.doc, which the current scan never had.
    EXPECT_EQ(T.Rows.RowChange(small), -30);
    const TNodeId big = T.Named(kTopNode, u"Big");
    EXPECT_EQ(T.Names(big), (std::vector<std::u16string>{u"Sub", u"[files]"}));
    EXPECT_EQ(T.Rows.RowChange(T.Rows.Child(big, 1)), 50 - 100);
}

// The keys the catalogs translate (the English catalog gives Folder, Percent of Parent, ...).
TEST(TreeRows, ColumnKeysAreTheCatalogKeys) {
    // The position in this list is the column id. A new column needs its key here at the same
    // place, as the loop indexes the list by id without a bounds check.
    const std::vector<std::string> keys{"目录", "占父级百分比", "大小", "文件", "修改时间",
                                        "属性", "文件夹", "项目", "已分配", "变化"};
    for (int c = 0; c < kTreeColumnCount; ++c) EXPECT_EQ(TreeColumnKey(c), keys[static_cast<size_t>(c)]);
    EXPECT_STREQ(TreeColumnKey(-1), "");
    EXPECT_STREQ(TreeColumnKey(kTreeColumnCount), "");
}

}  // namespace
}  // namespace dorvale::test
