/*
 * Checks what becomes of a selection in the tree: which items GetSelectedItems hands out, how the
 * navigator steps to the parent row and back, and what the summary text says. The fixtures put a
 * QItemSelectionModel over the model of TTreeFixture and name rows by path. The navigator works on
 * that same selection model, so a test drives it by changing Sel and reads most results from
 * there. The last test needs no tree and formats totals taken from bare records.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "status_texts.h"
#include "tree_fixture.h"
#include "tree_navigation.h"

namespace dorvale::test {
namespace {

using Paths = std::vector<QString>;

class Selection : public ::testing::Test {
protected:
    Selection() : Sel(&T.Model) {}
    TNodeId Row(const char* path) const { return T.Row(QString::fromUtf8(path)); }
    // The Rows flag matters: selectedRows reports a row only when all its columns are selected.
    // The current index is left alone, so tests that start from the focused row set it themselves.
    void Select(std::initializer_list<TNodeId> rows) {
        Sel.clearSelection();
        for (TNodeId r : rows) Sel.select(T.Index(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    Paths SelectedPaths(const TSelectOptions& o) const {
        Paths out;
        for (const auto& item : T.Model.GetSelectedItems(Sel.selectedRows(), o)) out.push_back(item.Path);
        return out;
    }
    // Sel takes a pointer to T.Model, so T has to be declared before it: built first, destroyed
    // last.
    TTreeFixture T;
    QItemSelectionModel Sel;
};

TSelectOptions Options(bool parentFolders, bool skipNested, bool keepFilesNodes) {
    TSelectOptions o;
    o.ParentFolders = parentFolders;
    o.SkipNested = skipNested;
    o.KeepFilesNodes = keepFilesNodes;
    return o;
}

TEST_F(Selection, GetSelectedItemsOptions) {
    const TNodeId big = Row("C:\\Big");
    const TNodeId group = T.Group(QStringLiteral("C:\\Big"));
    const TNodeId a = Row("C:\\Big\\a.txt");
    const TNodeId x = Row("C:\\Small\\x.doc");
    const TNodeId y = Row("C:\\Small\\y.doc");
    const TNodeId r2 = Row("C:\\r2.log");
    // The order of the group's child rows, not the alphabet. A group that is expanded must give
    // its files in this order.
    const Paths groupFiles{"C:\\Big\\d.bin", "C:\\Big\\b.txt", "C:\\Big\\c.dat", "C:\\Big\\a.txt"};
    // ParentFolders replaces a file or group by its folder and lists each folder once, so x.doc
    // and y.doc give one C:\Small. SkipNested drops a row whose ancestor is selected too: without
    // it a.txt comes twice beside its group, once from the group and once for itself.
    struct {
        const char* Name;
        std::vector<TNodeId> Rows;
        TSelectOptions Options;
        Paths Expected;
    } const cases[] = {
        {"tree order, not selection order", {a, big}, Options(false, false, false), {"C:\\Big", "C:\\Big\\a.txt"}},
        {"nested rows skipped", {a, big}, Options(false, true, false), {"C:\\Big"}},
        {"group gives its files", {group}, Options(false, false, false), groupFiles},
        {"group kept", {group}, Options(false, false, true), {"C:\\Big"}},
        {"group as its folder", {group}, Options(true, false, false), {"C:\\Big"}},
        {"file in group listed again", {a, group}, Options(false, false, false),
         {"C:\\Big\\d.bin", "C:\\Big\\b.txt", "C:\\Big\\c.dat", "C:\\Big\\a.txt", "C:\\Big\\a.txt"}},
        {"file in group skipped as nested", {a, group}, Options(false, true, false), groupFiles},
        {"files as their folder, once", {y, x}, Options(true, false, false), {"C:\\Small"}},
        {"files as themselves", {y, x}, Options(false, false, false), {"C:\\Small\\y.doc", "C:\\Small\\x.doc"}},
        {"folder, then a file of the top row", {big, r2}, Options(true, false, false), {"C:\\Big", "C:\\"}},
        {"top row", {kTopNode}, Options(false, true, false), {"C:\\"}},
    };
    for (const auto& c : cases) {
        Sel.clearSelection();
        for (TNodeId r : c.Rows) Sel.select(T.Index(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(SelectedPaths(c.Options), c.Expected) << c.Name;
    }
}

TEST_F(Selection, DeletedRowsAreLeftOut) {
    const TNodeId group = T.Group(QStringLiteral("C:\\Big"));
    // One mark is on a file inside the selected group and one on a selected row itself, so both
    // the expansion of a group and the plain rows have to leave removed records out.
    T.Model.Node(Row("C:\\Big\\b.txt")).Rec->Deleted = true;
    T.Model.Node(Row("C:\\Small")).Rec->Deleted = true;
    Select({group, Row("C:\\Small")});
    EXPECT_EQ(SelectedPaths({}), (Paths{"C:\\Big\\d.bin", "C:\\Big\\c.dat", "C:\\Big\\a.txt"}));
}

TEST_F(Selection, ItemsCarryTheirRows) {
    const TNodeId group = T.Group(QStringLiteral("C:\\Big"));
    Select({group});
    const auto items = T.Model.GetSelectedItems(Sel.selectedRows(), {});
    ASSERT_EQ(items.size(), 4u);
    // A file that came out of a group carries its own row, not the group's. A kept group has the
    // same path as its folder, so Node is what tells the two apart.
    EXPECT_EQ(items[0].Node, T.Model.Child(group, 0));
    const auto kept = T.Model.GetSelectedItems(Sel.selectedRows(), Options(false, false, true));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Node, group);
}

class Navigation : public Selection {
protected:
    Navigation() : Nav(T.Model, Sel) {}
    std::vector<TNodeId> SelectedRows() const {
        std::vector<TNodeId> rows;
        for (const QModelIndex& i : Sel.selectedRows()) rows.push_back(T.Model.NodeOf(i));
        return rows;
    }
    TTreeNavigator Nav;
};

TEST_F(Navigation, SelectParentOfAGroupedFileSelectsTheFolderAndReselectChildGoesBack) {
    const TNodeId a = Row("C:\\Big\\a.txt");
    const TNodeId big = Row("C:\\Big");
    // The spy is in place before the first selection change, so the single signal expected below
    // also shows that selecting a.txt sent none.
    QSignalSpy enabled(&Nav, &TTreeNavigator::ReselectChildEnabledChanged);
    Sel.setCurrentIndex(T.Index(a), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // a.txt sits in the group row, but the step up passes over that row and lands on the folder.
    const QModelIndex shown = Nav.SelectParent();
    EXPECT_EQ(T.Model.NodeOf(shown), big);
    EXPECT_EQ(SelectedRows(), std::vector<TNodeId>{big});
    EXPECT_EQ(T.Model.NodeOf(Sel.currentIndex()), big);  // the next Select Parent climbs from here
    EXPECT_TRUE(Nav.CanReselectChild());
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_TRUE(enabled.at(0).at(0).toBool());
    Nav.ReselectChild();
    EXPECT_EQ(SelectedRows(), std::vector<TNodeId>{a});
    EXPECT_FALSE(Nav.CanReselectChild());
}

TEST_F(Navigation, AnyOtherSelectionChangeDisablesReselectChild) {
    Sel.setCurrentIndex(T.Index(Row("C:\\Small\\x.doc")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Nav.SelectParent();
    ASSERT_TRUE(Nav.CanReselectChild());
    Select({Row("C:\\r2.log")});
    EXPECT_FALSE(Nav.CanReselectChild());
    // With nothing to go back to, the call must leave the selection as it is.
    Nav.ReselectChild();
    EXPECT_EQ(SelectedRows(), std::vector<TNodeId>{Row("C:\\r2.log")});
}

TEST_F(Navigation, SelectParentTwiceClimbsAndTheTopRowOnlyClears) {
    Sel.setCurrentIndex(T.Index(Row("C:\\Big\\Sub")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Nav.SelectParent();
    EXPECT_EQ(SelectedRows(), std::vector<TNodeId>{Row("C:\\Big")});
    // The top row has no parent: the result is an invalid index, the selection is emptied and no
    // child is remembered. Without a current index the result is invalid too.
    Sel.setCurrentIndex(T.Index(kTopNode), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(Nav.SelectParent().isValid());
    EXPECT_TRUE(Sel.selectedRows().isEmpty());
    EXPECT_FALSE(Nav.CanReselectChild());
    Sel.clearCurrentIndex();
    EXPECT_FALSE(Nav.SelectParent().isValid());
}

TEST_F(Navigation, ResetExpansionAndContextMenuSelection) {
    Select({Row("C:\\Big"), Row("C:\\Small")});
    Nav.PrepareContextMenu(T.Index(Row("C:\\Small")));  // already selected: unchanged
    EXPECT_EQ(Sel.selectedRows().size(), 2);
    Nav.PrepareContextMenu(T.Index(Row("C:\\r2.log")));
    EXPECT_EQ(SelectedRows(), std::vector<TNodeId>{Row("C:\\r2.log")});
    // An invalid index, as for a click beside the rows, keeps the selection.
    Nav.PrepareContextMenu({});
    EXPECT_EQ(Sel.selectedRows().size(), 1);
    Nav.ResetTreeExpansion();
    EXPECT_FALSE(Sel.hasSelection());
}

TEST_F(Navigation, ANewTreeForgetsTheChild) {
    Sel.setCurrentIndex(T.Index(Row("C:\\Small\\x.doc")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Nav.SelectParent();
    // Filled from the same scan, so it is the refill itself that drops the remembered row, not a
    // change of data.
    T.Model.FillTree(&T.Table.Scan());
    EXPECT_FALSE(Nav.CanReselectChild());
}

TEST_F(Selection, TreeSummaryCountsEachFileOnce) {
    // Big's five files already include a.txt, so selecting both still gives 5, not 6. The two
    // single files add up to 10 + 50 = 60.
    struct {
        const char* Name;
        std::vector<TNodeId> Rows;
        const char* Text;
    } const cases[] = {
        {"folder and one of its files", {Row("C:\\Big"), Row("C:\\Big\\a.txt")}, "已选择文件: 5  总大小: 5.9 KB"},
        {"top row", {kTopNode}, "已选择文件: 10  总大小: 6.0 KB"},
        {"group row", {T.Group(QStringLiteral("C:\\Big"))}, "已选择文件: 4  总大小: 1,000 字节"},
        {"files", {Row("C:\\Small\\x.doc"), Row("C:\\r1.sys")}, "已选择文件: 2  总大小: 60 字节"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        Sel.clearSelection();
        // The summary counts the focused row as well, so the case without rows needs the current
        // index cleared too.
        Sel.clearCurrentIndex();
        for (TNodeId r : c.Rows) Sel.select(T.Index(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(TreeSelectionInfoText(T.Model, Sel), QString::fromUtf8(c.Text)) << c.Name;
    }
}

TEST_F(Selection, TreeSummaryCountsTheFocusedRow) {
    const TNodeId x = Row("C:\\Small\\x.doc");
    // NoUpdate moves the focus without selecting. The row is found selected after the summary
    // call, so TreeSelectionInfoText changes Sel and does more than read it.
    Sel.setCurrentIndex(T.Index(x), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(TreeSelectionInfoText(T.Model, Sel), QStringLiteral("已选择文件: 1  总大小: 10 字节"));
    EXPECT_TRUE(Sel.isRowSelected(T.Index(x).row(), T.Index(x).parent()));
    // In the fixed unit 10 / 1024 rounds to 0.0.
    T.Model.SetDisplayUnit(TDisplayUnit::KB);
    EXPECT_EQ(TreeSelectionInfoText(T.Model, Sel), QStringLiteral("已选择文件: 1  总大小: 0.0 KB"));
}

TEST(StatusTexts, FileListSummaryAndTotal) {
    TFormatContext ctx;
    // A fixed locale keeps the digit grouping and the decimal point independent of the machine.
    ctx.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    TMFT_RECORD a, b;
    a.SubFoldersTotSize = 1024;
    b.SubFoldersTotSize = 512;
    EXPECT_EQ(SelectionSummaryText(FilesSelectionTotals({&a, &b}), ctx), QStringLiteral("已选择文件: 2  总大小: 1.5 KB"));
    EXPECT_EQ(SelectionSummaryText(FilesSelectionTotals({}), ctx), QString());
    EXPECT_EQ(FileListTotalText(1234, 5ull << 20, ctx), QStringLiteral("(1,234 files  总大小: 5.0 MB)"));
    // A search that found nothing says so.
    EXPECT_EQ(FileListTotalText(0, 0, ctx), QStringLiteral("(0 files  总大小: 0)"));
    // The brackets show what goes through translation: the labels and the unit, but not the
    // numbers.
    ctx.Translate = [](const QString& key) { return QStringLiteral("<%1>").arg(key); };
    EXPECT_EQ(SelectionSummaryText(FilesSelectionTotals({&a}), ctx), QStringLiteral("<已选择文件>: 1  <总大小>: 1.0 <KB>"));
    // The word for files now comes from this hook. It gets the same first text for 1 and 2, so
    // picking the form by count is left to the hook.
    ctx.TranslatePlural = [](const QString& singular, const QString&, int64_t n) {
        return QStringLiteral("<%1:%2>").arg(singular).arg(n);
    };
    EXPECT_EQ(FileListTotalText(1, 1, ctx), QStringLiteral("(1 <files:1>  <总大小>: 1 <字节>)"));
    EXPECT_EQ(FileListTotalText(2, 1, ctx), QStringLiteral("(2 <files:2>  <总大小>: 1 <字节>)"));
}

}  // namespace
}  // namespace dorvale::test
