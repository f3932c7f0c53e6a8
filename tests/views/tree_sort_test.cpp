/*
 * Checks how the folder tree orders its rows, first by asking the row comparison directly and then
 * by clicking column headers on a filled model. A table must be finished and passed to FillTree
 * before its rows can be looked up. The fake view's set of expanded nodes decides which folders a
 * click sorts at once and which wait until they are opened. Expected orders are lists of names, so
 * a wrong tie-break fails a test just as a wrong sort key does.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>

#include "tree_columns.h"
#include "tree_fixture.h"

namespace dorvale::test {
namespace {

using Names = std::vector<QString>;

// Siblings whose values tie in some columns and differ in others.
class CompareFixture : public ::testing::Test {
protected:
    // F1 and F3 tie with two files and no folders, while F2 has one file and two folders. Among
    // the root files, alpha and Beta tie in size, and alpha and gamma tie in time and attributes.
    CompareFixture() {
        TMFT_RECORD* root = Table.Root();
        TMFT_RECORD* f1 = Table.Folder(root, u"F1");
        Table.File(f1, u"f1a", 10);
        Table.File(f1, u"f1b", 10);
        TMFT_RECORD* f2 = Table.Folder(root, u"F2");
        Table.File(f2, u"f2a", 20);
        Table.Folder(f2, u"E1");
        Table.Folder(f2, u"E2");
        TMFT_RECORD* f3 = Table.Folder(root, u"F3");
        Table.File(f3, u"f3a", 5);
        Table.File(f3, u"f3b", 5);
        Table.File(root, u"alpha", 100, kSummerNoon, 0x20);
        Table.File(root, u"Beta", 100, kSummerNoon + 1, 0x21)->AllocSize = 8192;
        Table.File(root, u"gamma", 50, kSummerNoon, 0x20);
        Table.Finish();
        Model.FillTree(&Table.Scan());
        // Rows are keyed by their shown name, so the top-level names must differ: a second row
        // with the same name would replace the first in the map.
        for (uint32_t k = 0; k < Model.ChildCount(kTopNode); ++k) {
            const TNodeId c = Model.Child(kTopNode, k);
            Rows[Model.CellText(c, kColFolder)] = c;
        }
    }
    TTableBuilder Table;
    TFolderTreeModel Model;
    std::map<QString, TNodeId> Rows;
};

// A tie falls through to the names. F1 and F3 both hold two files, so kColFiles gives -1 because
// F1 sorts before F3, whereas F1 against F2 compares 2 with 1 and gives 1.
TEST_F(CompareFixture, EachColumnComparesItsValueThenTheName) {
    struct {
        int Column;
        const char* A;
        const char* B;
        int Sign;
    } const cases[] = {
        {kColFolder, "alpha", "Beta", -1},    // names fold case
        {kColFolder, "gamma", "Beta", 1},
        {kColSize, "alpha", "gamma", 1},
        {kColSize, "alpha", "Beta", -1},      // equal sizes: names
        {kColPercent, "alpha", "gamma", 1},   // sorts by size, not share
        {kColAllocated, "alpha", "Beta", -1},
        {kColAllocated, "gamma", "alpha", 1},  // equal: names
        {kColModified, "alpha", "Beta", -1},   // later is greater
        {kColModified, "gamma", "alpha", 1},   // equal: names
        {kColAttributes, "alpha", "Beta", -1},
        {kColAttributes, "gamma", "alpha", 1},
        {kColFiles, "F1", "F2", 1},
        {kColFiles, "F1", "F3", -1},
        {kColFolders, "F1", "F2", -1},
        {kColFolders, "F3", "F1", 1},
        {kColItems, "F1", "F2", -1},   // 2 items against 1 file + 2 folders
        {kColItems, "F3", "F1", 1},
        {kColItems, "F1", "alpha", 1},
    };
    for (const auto& c : cases) {
        const TNodeId a = Rows.at(QString::fromUtf8(c.A));
        const TNodeId b = Rows.at(QString::fromUtf8(c.B));
        // Reduces the result to -1, 0 or 1, so the test relies on the sign of CompareRows and not
        // on its magnitude.
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(Model.Rows().CompareRows(a, b, c.Column)), c.Sign) << c.A << " vs " << c.B << ", column " << c.Column;
        // Swapping the arguments must flip the sign; a comparison without this symmetry would not
        // give a usable sort order.
        EXPECT_EQ(sign(Model.Rows().CompareRows(b, a, c.Column)), -c.Sign) << c.B << " vs " << c.A << ", column " << c.Column;
    }
}

TEST(FileGroupOrder, SortsLastByNameAndByItsNewestFile) {
    TTreeFixture t;
    const TNodeId big = t.Row(QStringLiteral("C:\\Big"));
    const TNodeId group = t.Group(QStringLiteral("C:\\Big"));
    const TNodeId sub = t.Row(QStringLiteral("C:\\Big\\Sub"));
    EXPECT_GT(t.Model.Rows().CompareRows(group, sub, kColFolder), 0);
    EXPECT_LT(t.Model.Rows().CompareRows(sub, group, kColFolder), 0);
    EXPECT_GT(t.Model.Rows().CompareRows(group, sub, kColModified), 0);  // b.txt is newer than s1.iso
    // Big has to be open before the click, because a collapsed folder keeps its old order until it
    // is expanded.
    t.Expand(big);
    t.Model.HeaderClick(kColFolder, t.View);
    EXPECT_EQ(t.ChildNames(big), (Names{"Sub", "[group]"}));
    // The second click reverses the whole order, group included: the group sorts as the greatest
    // name and is not pinned to the bottom.
    t.Model.HeaderClick(kColFolder, t.View);
    EXPECT_EQ(t.ChildNames(big), (Names{"[group]", "Sub"}));
}

TEST(HeaderClick, ChoosesColumnAndDirectionAndSortsOpenFolders) {
    TTreeFixture t;
    EXPECT_EQ(t.ChildNames(kTopNode), (Names{"Big", "Small", "r2.log", "r1.sys"}));
    // The steps run in sequence on one model, so each starts from the column and direction the
    // previous one left. Clicking the current column flips its direction, while moving to another
    // column starts with that column's own default: ascending for names and attributes, descending
    // for the rest.
    struct {
        int Click;
        int Column;
        Qt::SortOrder Order;
        Names Top;
    } const steps[] = {
        {kColFolder, kColFolder, Qt::AscendingOrder, {"Big", "r1.sys", "r2.log", "Small"}},
        {kColFolder, kColFolder, Qt::DescendingOrder, {"Small", "r2.log", "r1.sys", "Big"}},
        {kColModified, kColModified, Qt::DescendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColModified, kColModified, Qt::AscendingOrder, {"r1.sys", "r2.log", "Small", "Big"}},
        {kColAttributes, kColAttributes, Qt::AscendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColSize, kColSize, Qt::DescendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColSize, kColSize, Qt::AscendingOrder, {"r1.sys", "r2.log", "Small", "Big"}},
        {kColAllocated, kColAllocated, Qt::DescendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColFiles, kColFiles, Qt::DescendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColFolders, kColFolders, Qt::DescendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColItems, kColItems, Qt::DescendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColPercent, kColPercent, Qt::DescendingOrder, {"Big", "Small", "r2.log", "r1.sys"}},
        {kColPercent, kColPercent, Qt::AscendingOrder, {"r1.sys", "r2.log", "Small", "Big"}},
    };
    for (const auto& s : steps) {
        t.Model.HeaderClick(s.Click, t.View);
        EXPECT_EQ(t.Model.SortColumn(), s.Column) << "click " << s.Click;
        EXPECT_EQ(t.Model.SortOrder(), s.Order) << "click " << s.Click;
        EXPECT_EQ(t.ChildNames(kTopNode), s.Top) << "click " << s.Click;
    }
}

TEST(HeaderClick, CollapsedFoldersAreSortedWhenOpened) {
    TTreeFixture t;
    const TNodeId big = t.Row(QStringLiteral("C:\\Big"));
    const TNodeId small = t.Row(QStringLiteral("C:\\Small"));
    const TNodeId group = t.Group(QStringLiteral("C:\\Big"));
    t.Expand(small);
    t.Expand(big);
    t.Expand(group);
    // Erasing the node from the fake view collapses the folder without telling the model, which
    // keeps the rows it already has.
    t.View.Expanded.erase(small);
    t.View.Expanded.erase(big);  // the group stays expanded below a collapsed folder
    // Neither small nor the group is visible now, so both must still show their earlier order
    // after the click.
    t.Model.HeaderClick(kColFolder, t.View);
    EXPECT_EQ(t.ChildNames(small), (Names{"z.doc", "y.doc", "x.doc"}));
    EXPECT_EQ(t.ChildNames(group), (Names{"d.bin", "b.txt", "c.dat", "a.txt"}));
    t.Expand(small);
    EXPECT_EQ(t.ChildNames(small), (Names{"x.doc", "y.doc", "z.doc"}));
    // Opening big also has to sort the group inside it, which is still marked as expanded and
    // becomes visible together with its parent.
    t.Expand(big);
    EXPECT_EQ(t.ChildNames(group), (Names{"a.txt", "b.txt", "c.dat", "d.bin"}));
    // Opening again in the same order changes nothing.
    QSignalSpy layout(&t.Model, &QAbstractItemModel::layoutChanged);
    t.Expand(small);
    EXPECT_EQ(layout.count(), 0);
}

TEST(HeaderClick, SelectionAndCurrentRowFollowTheirRows) {
    TTreeFixture t;
    QItemSelectionModel selection(&t.Model);
    const TNodeId r1 = t.Row(QStringLiteral("C:\\r1.sys"));
    selection.setCurrentIndex(t.Index(r1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy layout(&t.Model, &QAbstractItemModel::layoutChanged);
    t.Model.HeaderClick(kColFolder, t.View);
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(t.Model.NodeOf(selection.currentIndex()), r1);
    // r1.sys starts in row 3 and moves to row 1 when sorted by name, so the selection is right
    // only if the model moves its persistent indexes along with the rows.
    EXPECT_EQ(selection.currentIndex().row(), 1);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(t.Model.NodeOf(selection.selectedRows().first()), r1);
}

// Shows that a sort state set before the tree is filled counts as the current one.
TEST(SortState, RestoredStateIsUsedByTheFirstSort) {
    TTableBuilder table;
    table.File(table.Root(), u"b", 1);
    table.File(table.Root(), u"a", 2);
    table.Finish();
    TFolderTreeModel model;
    model.SetSortState(kColFolder, Qt::AscendingOrder);
    model.FillTree(&table.Scan());
    TFakeView view;
    model.rowCount(model.TopIndex());
    // Marks the top node as open, since sorting passes over folders that the view reports as
    // collapsed.
    view.Expanded.insert(kTopNode);
    EXPECT_EQ(model.CellText(model.Child(kTopNode, 0), kColFolder), QStringLiteral("a"));  // made in tree order
    model.SortTree(view);
    EXPECT_EQ(model.CellText(model.Child(kTopNode, 0), kColFolder), QStringLiteral("a"));
    // This click tells whether the restored state was in force. Folder ascending flips to
    // descending and puts b first; had the state been ignored, a first click on this column would
    // sort ascending and leave a on top.
    model.HeaderClick(kColFolder, view);
    EXPECT_EQ(model.CellText(model.Child(kTopNode, 0), kColFolder), QStringLiteral("b"));
}

}  // namespace
}  // namespace dorvale::test
