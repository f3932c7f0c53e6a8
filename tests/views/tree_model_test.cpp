/*
 * Checks the folder tree model on the small fixture tree: which rows exist and in what order, cell
 * texts, delegate roles, shares, late creation of rows, Qt's rules for item models, and a
 * comparison with an earlier tree. Each FolderTree test gets a fixture of its own, already filled
 * and sorted, so it may change records or the format freely. A test usually finds a node by path
 * with T.Row or T.Group and then reads it through the model. The two FolderTreeFill tests use
 * separate models for tables without a root or without children.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFont>
#include <cstdlib>
#include <functional>

#include "scan_diff.h"
#include "tree_columns.h"
#include "tree_fixture.h"
#include "tree_roles.h"

namespace dorvale::test {
namespace {

const QString kBig = QStringLiteral("C:\\Big");
const QString kSmall = QStringLiteral("C:\\Small");

class FolderTree : public ::testing::Test {
protected:
    // The expected date texts are noon in UTC. T is a member and so is built before this runs, but
    // the zone is set before a test body reads its first cell. tzset makes the C library take up
    // the new TZ.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    TTreeFixture T;
};

TEST_F(FolderTree, MoreThanThreeFilesGetAFileGroupRowAfterTheSubfolders) {
    // Siblings come largest first: 30, 20, 10 here, and 400, 300, 200, 100 below the group.
    EXPECT_EQ(T.ChildNames(T.Row(kSmall)), (std::vector<QString>{"z.doc", "y.doc", "x.doc"}));
    EXPECT_EQ(T.ChildNames(T.Row(kBig)), (std::vector<QString>{"Sub", "[group]"}));
    const TNodeId group = T.Group(kBig);
    EXPECT_EQ(T.Model.Kind(group), TRowKind::FileGroup);
    EXPECT_EQ(T.ChildNames(group), (std::vector<QString>{"d.bin", "b.txt", "c.dat", "a.txt"}));
    EXPECT_EQ(T.Model.CellText(group, kColFolder), QStringLiteral("[4 文件在 C:\\Big]"));
    // The copy holds the folder's direct totals; rows below it are measured against it.
    const TMFT_RECORD& copy = *T.Model.Node(group).Rec;
    EXPECT_NE(&copy, T.Big);
    // 100 + 300 + 200 + 400; the 5000 bytes in Sub are not direct files of Big and stay out.
    EXPECT_EQ(copy.SubFoldersTotSize, 1000u);
    EXPECT_EQ(copy.SubFoldersNumFiles, 4);
    EXPECT_EQ(copy.SubFoldersNumDirs, 0);
    // The group is measured against Big, 1000 of 6000 bytes, but a.txt against the group's copy,
    // 100 of 1000. Measuring a.txt against Big would give shares below the group that do not add
    // up to 100.
    EXPECT_EQ(T.Model.Rows().BasisRec(group), T.Big);
    EXPECT_EQ(T.Model.Rows().BasisRec(T.Row("C:\\Big\\a.txt")), &copy);
    EXPECT_EQ(T.Model.Node(T.Row("C:\\Big\\a.txt")).Level, 3);
    EXPECT_EQ(T.Model.Node(group).Level, 2);
    EXPECT_DOUBLE_EQ(T.Model.Rows().RowDate(group), kSummerNoon + 1);  // newest of its files
    ASSERT_EQ(T.Model.Rows().FileGroups().size(), 1u);
    EXPECT_EQ(T.Model.Rows().FileGroups()[0].Node, group);
    EXPECT_EQ(T.Model.Rows().FileGroups()[0].Folder, T.Big);
    // The group has no path of its own and answers with its folder's.
    EXPECT_EQ(T.Model.HotPathText(T.Index(group)), kBig);
}

TEST_F(FolderTree, GroupWordIsLookedUpByCount) {
    TFormatContext f = T.Model.Format();
    // The stub supplies only the words in the middle. The count, the path and the brackets come
    // from the model, and with n = 4 the plural form must be chosen.
    f.TranslatePlural = [](const QString&, const QString&, int64_t n) {
        return n == 1 ? QStringLiteral("file in") : QStringLiteral("files in");
    };
    T.Model.SetFormat(f);
    EXPECT_EQ(T.Model.CellText(T.Group(kBig), kColFolder), QStringLiteral("[4 files in C:\\Big]"));
}

TEST_F(FolderTree, HeaderCaptionsAreTheColumnKeysThroughTheLookup) {
    TFormatContext f = T.Model.Format();
    // The angle brackets mark text that went through the lookup; a caption that bypassed it would
    // lack them and fail.
    f.Translate = [](const QString& key) { return QStringLiteral("<") + key + QStringLiteral(">"); };
    T.Model.SetFormat(f);
    for (int c = 0; c < kTreeColumnCount; ++c)
        EXPECT_EQ(T.Model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("<") + QString::fromUtf8(TreeColumnKey(c)) + QStringLiteral(">"));
    EXPECT_FALSE(T.Model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
}

TEST_F(FolderTree, SharesOfEveryFolderAddUpToAHundred) {
    EXPECT_FLOAT_EQ(T.Model.Rows().Share(kTopNode), 100.0f);
    // A stack of rows still to visit, starting at the top. Rows without children have nothing to
    // add up and are passed over. In Big, for example, Sub has 5000 of 6000 bytes and the group
    // 1000, so 83.3 and 16.7.
    std::vector<TNodeId> pending{kTopNode};
    int folders = 0;
    while (!pending.empty()) {
        const TNodeId n = pending.back();
        pending.pop_back();
        const uint32_t count = T.Model.ChildCount(n);
        if (count == 0) continue;
        ++folders;
        double sum = 0;
        for (uint32_t k = 0; k < count; ++k) {
            sum += T.Model.Rows().Share(T.Model.Child(n, k));
            pending.push_back(T.Model.Child(n, k));
        }
        // Shares are rounded floating-point values, so their sum is compared with a tolerance.
        EXPECT_NEAR(sum, 100.0, 0.001) << T.Model.FullPath(n).toStdString();
    }
    EXPECT_EQ(folders, 5);  // top, Big, Sub, the group, Small
}

// With Group set, Path names the folder whose file-group row is meant, not the folder's own row.
struct TTextCase {
    const char* Path;
    bool Group;
    int Column;
    const char* Text;
};

// The totals follow from the fixture's sizes. The root holds 6170 bytes, shown as 6.0 KB, and
// Big's 6000 of them are 97.2 %. Big's allocated size is 8192 for s1.iso plus four times 4096,
// which is 24576 bytes or 24.0 KB. Items are files plus folders, 10 + 3 for the root.
TEST_F(FolderTree, ColumnTexts) {
    const TTextCase cases[] = {
        {"C:\\", false, kColFolder, "C:\\"},
        {"C:\\", false, kColPercent, "100.0 %"},
        {"C:\\", false, kColSize, "6.0 KB"},
        {"C:\\", false, kColFiles, "10"},
        {"C:\\", false, kColFolders, "3"},
        {"C:\\", false, kColItems, "13"},
        {"C:\\", false, kColAttributes, ""},
        {"C:\\", false, kColModified, "7/2/2023 12:00:00 PM"},  // folders carry their newest file's date
        {"C:\\Big", false, kColPercent, "97.2 %"},
        {"C:\\Big", false, kColAllocated, "24.0 KB"},
        {"C:\\Big", false, kColAttributes, ""},
        {"C:\\Big", true, kColSize, "1,000 字节"},
        {"C:\\Big", true, kColFiles, "4"},
        {"C:\\Big", true, kColFolders, "0"},  // the group holds Big's files, not its subfolder
        {"C:\\Big", true, kColItems, "4"},
        {"C:\\Big", true, kColAttributes, ""},
        {"C:\\Big", true, kColModified, "7/2/2023 12:00:00 PM"},
        {"C:\\Big", true, kColPercent, "16.7 %"},
        {"C:\\Big\\a.txt", false, kColFolder, "a.txt"},
        {"C:\\Big\\a.txt", false, kColPercent, "10.0 %"},
        {"C:\\Big\\a.txt", false, kColSize, "100 字节"},
        {"C:\\Big\\a.txt", false, kColFiles, ""},
        {"C:\\Big\\a.txt", false, kColFolders, ""},
        {"C:\\Big\\a.txt", false, kColItems, ""},
        {"C:\\Big\\a.txt", false, kColAttributes, "A"},
        {"C:\\Big\\a.txt", false, kColAllocated, "4.0 KB"},
        {"C:\\Big\\a.txt", false, kColModified, "6/29/2023 12:00:00 PM"},
        {"C:\\r1.sys", false, kColAttributes, "HSA"},
        {"C:\\r1.sys", false, kColModified, "1/15/2023 12:00:00 PM"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.Path);
        const TNodeId n = c.Group ? T.Group(path) : T.Row(path);
        // Stops here with the path in the message, so that a row that was not found is not passed
        // on to IndexOf.
        ASSERT_NE(n, kNoNode) << c.Path;
        EXPECT_EQ(T.Model.data(T.Model.IndexOf(n, c.Column)).toString(), QString::fromUtf8(c.Text))
            << c.Path << (c.Group ? " (group)" : "") << " column " << c.Column;
    }
}

TEST_F(FolderTree, HardLinkEntriesShowAllocatedInParenthesesAndGrey) {
    TMFT_RECORD* a = T.Model.Node(T.Row("C:\\Big\\a.txt")).Rec;
    // Set after the row was made: the model looks at the record when a cell is read. Only the
    // allocated cell changes; the size next to it keeps its normal colour.
    a->DoNotCountFlag = true;
    const QModelIndex alloc = T.Model.IndexOf(T.Row("C:\\Big\\a.txt"), kColAllocated);
    EXPECT_EQ(alloc.data().toString(), QStringLiteral("(4.0 KB)"));
    EXPECT_EQ(alloc.data(TextColourRole).toInt(), static_cast<int>(TTextColour::GrayText));
    EXPECT_EQ(alloc.siblingAtColumn(kColSize).data(TextColourRole).toInt(),
              static_cast<int>(TTextColour::WindowText));
}

TEST_F(FolderTree, DeletedRowsShowNoShareAndRedStruckText) {
    const TNodeId b = T.Row("C:\\Big\\b.txt");
    T.Model.Node(b).Rec->Deleted = true;
    // b.txt is 300 of the group's 1000 bytes and would read 30.0 % without the mark.
    EXPECT_EQ(T.Model.data(T.Model.IndexOf(b, kColPercent)).toString(), QStringLiteral("0.0 %"));
    for (int c = 0; c < kTreeColumnCount; ++c) {
        const QModelIndex i = T.Model.IndexOf(b, c);
        EXPECT_TRUE(i.data(StruckOutRole).toBool()) << c;
        EXPECT_EQ(i.data(TextColourRole).toInt(), static_cast<int>(TTextColour::DeletedRed)) << c;
    }
    // A new tree clears the mark.
    T.Model.FillTree(&T.Table.Scan());
    for (const TMFT_RECORD* r : T.Table.Scan().FileList()) EXPECT_FALSE(r->Deleted);
}

// r1.sys is hidden, which dims its icon and greys its name, while r2.log shows the plain case. The
// extension comes in upper case with its dot, and is empty for the disk and the folder.
TEST_F(FolderTree, DelegateRolesOfTheFolderColumn) {
    struct {
        const char* Path;
        TRowIcon Icon;
        bool Dimmed;
        TTextColour Colour;
        const char* Extension;
    } const cases[] = {
        {"C:\\", TRowIcon::Disk, false, TTextColour::WindowText, ""},
        {"C:\\Big", TRowIcon::Folder, false, TTextColour::WindowText, ""},
        {"C:\\r1.sys", TRowIcon::FileType, true, TTextColour::GrayText, ".SYS"},
        {"C:\\r2.log", TRowIcon::FileType, false, TTextColour::WindowText, ".LOG"},
    };
    for (const auto& c : cases) {
        const QModelIndex i = T.Index(T.Row(QString::fromUtf8(c.Path)));
        EXPECT_EQ(i.data(IconRole).toInt(), static_cast<int>(c.Icon)) << c.Path;
        EXPECT_EQ(i.data(IconDimmedRole).toBool(), c.Dimmed) << c.Path;
        EXPECT_EQ(i.data(TextColourRole).toInt(), static_cast<int>(c.Colour)) << c.Path;
        EXPECT_EQ(i.data(ExtensionRole).toString(), QString::fromUtf8(c.Extension)) << c.Path;
    }
    const QModelIndex group = T.Index(T.Group(kBig));
    EXPECT_EQ(group.data(IconRole).toInt(), static_cast<int>(TRowIcon::None));
    EXPECT_EQ(group.data(RowKindRole).toInt(), static_cast<int>(TRowKind::FileGroup));
    const QModelIndex bar = T.Model.IndexOf(T.Row("C:\\Big\\a.txt"), kColPercent);
    // The indent is one more than the level: a.txt is at level 3 and gets 4, the top row gets 1.
    EXPECT_EQ(bar.data(BarIndentRole).toInt(), 4);
    EXPECT_EQ(bar.data(BarPaletteRole).toInt(), 3);
    EXPECT_FLOAT_EQ(bar.data(ShareRole).toFloat(), 10.0f);
    EXPECT_EQ(T.Model.data(T.Model.IndexOf(kTopNode, kColPercent), BarIndentRole).toInt(), 1);
}

TEST_F(FolderTree, CompressedNamesUseTheHighlightColourUnlessHidden) {
    TMFT_RECORD* small = T.Small;
    small->DOSAttrib |= kAttrCompressed;
    const QModelIndex i = T.Index(T.Row(kSmall));
    EXPECT_EQ(i.data(TextColourRole).toInt(), static_cast<int>(TTextColour::Highlight));
    EXPECT_EQ(i.siblingAtColumn(kColSize).data(TextColourRole).toInt(), static_cast<int>(TTextColour::WindowText));
    // The same index is read again without a refill, so colour and icon must follow the record's
    // current attributes. Hidden wins over compressed: the name turns from Highlight to GrayText.
    small->DOSAttrib |= kAttrHidden | kAttrSystem;
    EXPECT_EQ(i.data(TextColourRole).toInt(), static_cast<int>(TTextColour::GrayText));
    EXPECT_EQ(i.data(IconRole).toInt(), static_cast<int>(TRowIcon::SystemFolder));
    EXPECT_TRUE(i.data(IconDimmedRole).toBool());
}

TEST_F(FolderTree, RowsAreMadeOnlyWhenAFolderIsOpened) {
    // The top row's children exist (it is expanded); nothing below them yet.
    EXPECT_EQ(T.Model.NodeCount(), 5u);
    // Goes through index() because T.Row would make the very rows being counted. The order is Big
    // 6000, Small 60, r2.log 60, r1.sys 50, which puts r2.log at row 2.
    const QModelIndex big = T.Model.index(0, 0, T.Model.TopIndex());
    const QModelIndex file = T.Model.index(2, 0, T.Model.TopIndex());
    ASSERT_EQ(big.data().toString(), QStringLiteral("Big"));
    ASSERT_EQ(file.data().toString(), QStringLiteral("r2.log"));
    EXPECT_TRUE(T.Model.hasChildren(big));
    EXPECT_FALSE(T.Model.hasChildren(file));
    // hasChildren must answer without making rows; the count stays at the top row and its four
    // children. Only rowCount on Big adds Sub and the group, giving 7.
    EXPECT_EQ(T.Model.NodeCount(), 5u);
    EXPECT_EQ(T.Model.rowCount(big), 2);
    EXPECT_EQ(T.Model.NodeCount(), 7u);
}

// What Qt's model tester reports while `work` runs on the model.
QList<QString> TesterProblems(TFolderTreeModel& model, const std::function<void()>& work) {
    QList<QString> problems;
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture
    // `problems` and reaches it through this static. Calls must therefore not be nested or
    // overlap.
    static QList<QString>* sink;
    sink = &problems;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg) sink->append(m);
    });
    {
        // The tester lives only in this inner block, so it is gone before the earlier handler
        // returns and its reports all land in the list.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        work();
    }
    qInstallMessageHandler(previous);
    return problems;
}

TEST_F(FolderTree, IsAConsistentItemModel) {
    // The steps change the rows in different ways while the tester listens: opening a folder and
    // then the group inside it, two header clicks on one column, a refill over existing rows, and
    // a clear.
    const QList<QString> problems = TesterProblems(T.Model, [&] {
        T.Expand(T.Row(kBig));
        T.Expand(T.Group(kBig));
        T.Model.HeaderClick(kColFolder, T.View);
        T.Model.HeaderClick(kColFolder, T.View);
        T.Model.FillTree(&T.Table.Scan());
        T.Model.Clear();
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The fixture's tree compared with an earlier one that also had Small\w.doc and Gone\g.bin:
// the changes arrive as one layout change that keeps open and selected rows where they are,
// shows the removed rows struck through with their marker, and takes them out again with the
// next changes, dropping what pointed at them.
TEST_F(FolderTree, ComparedChangesKeepOpenRowsAndTakeEarlierRemovedOnesOut) {
    TTableBuilder old;
    TMFT_RECORD* big = old.Folder(old.Root(), u"Big");
    old.File(old.Folder(big, u"Sub"), u"s1.iso", 5000);
    // The first element spells out std::pair so that the list's type can be deduced; the braced
    // ones after it convert to that type.
    for (const auto& [name, size] : {std::pair{u"a.txt", 100}, {u"b.txt", 300}, {u"c.dat", 200}, {u"d.bin", 400}})
        old.File(big, name, size);
    TMFT_RECORD* small = old.Folder(old.Root(), u"Small");
    for (const auto& [name, size] : {std::pair{u"x.doc", 10}, {u"y.doc", 20}, {u"z.doc", 30}, {u"w.doc", 40}})
        old.File(small, name, size);
    old.File(old.Folder(old.Root(), u"Gone"), u"g.bin", 70);
    old.File(old.Root(), u"r1.sys", 50);
    old.File(old.Root(), u"r2.log", 60);
    old.Finish();
    // The earlier table goes first. What exists only there, w.doc and Gone, counts as removed.
    const TScanDiff diff(old.Scan().Table(), T.Table.Scan().Table(), TDiffOptions{});

    const TNodeId smallRow = T.Row(kSmall);
    T.Expand(smallRow);
    // A persistent index is one the model has to carry along when rows move; a plain QModelIndex
    // would keep its old row number and say nothing about this.
    const QPersistentModelIndex openRow(T.Index(smallRow));
    QPersistentModelIndex removedRow;
    const QList<QString> problems = TesterProblems(T.Model, [&] {
        T.Model.ShowChanges(TreeChangesOf(diff));
        T.Model.SortTree(T.View);
        // The id shows that it is still the same node, and the row number that the index moved to
        // wherever the node now sits.
        EXPECT_EQ(openRow.internalId(), smallRow);
        EXPECT_EQ(openRow.row(), static_cast<int>(T.Model.Node(smallRow).Row));
        // w.doc takes its place by its earlier size: 40 comes before 30, 20 and 10.
        EXPECT_EQ(T.ChildNames(smallRow), (std::vector<QString>{"w.doc", "z.doc", "y.doc", "x.doc"}));
        const TNodeId w = T.Model.Child(smallRow, 0);
        removedRow = QPersistentModelIndex(T.Index(w));
        EXPECT_TRUE(T.Model.data(T.Index(w), Qt::FontRole).value<QFont>().strikeOut());
        const QString change = T.Model.CellText(w, kColChange);
        // Only the sign and the marker are checked, not the amount between them.
        EXPECT_TRUE(change.startsWith("-") && change.endsWith(" (removed)")) << change.toStdString();
        EXPECT_EQ(T.Model.HotPathText(T.Index(w)), QStringLiteral("C:\\Small\\w.doc"));
        const TNodeId gone = T.Row("C:\\Gone");
        // A failed ASSERT leaves only this lambda; the tester's problems are still checked
        // afterwards.
        ASSERT_NE(gone, kNoNode);
        EXPECT_EQ(T.ChildNames(gone), (std::vector<QString>{"g.bin"}));
        EXPECT_LT(T.Model.data(T.Index(gone), ChangeShareRole).toFloat(), 0.0f);

        // An empty set of changes is enough to take the removed rows out. The index on w.doc must
        // turn invalid, while the one on the open row survives.
        T.Model.ShowChanges({});
        EXPECT_FALSE(removedRow.isValid());
        EXPECT_TRUE(openRow.isValid());
        EXPECT_EQ(T.ChildNames(smallRow), (std::vector<QString>{"z.doc", "y.doc", "x.doc"}));
        EXPECT_EQ(T.Row("C:\\Gone"), kNoNode);
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(FolderTreeFill, NoRootFolderLeavesTheTreeEmpty) {
    // Nothing is added to this table, so there is no root to start from. FillTree says so through
    // its return value, and the model stays without rows.
    std::unique_ptr<TNTFS_FILES> scan = TNTFS_FILES::CreateSlow("C:");
    TFolderTreeModel model;
    EXPECT_FALSE(model.FillTree(scan.get()));
    EXPECT_FALSE(model.HasTree());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(QString::fromUtf8(TFolderTreeModel::kNoRootMessage), QStringLiteral("未找到 MFT 根!"));
}

TEST(FolderTreeFill, AnEmptyRootHasNoChildren) {
    TTableBuilder table;
    table.Finish();
    TFolderTreeModel model;
    ASSERT_TRUE(model.FillTree(&table.Scan()));
    EXPECT_TRUE(model.EverBuilt());
    EXPECT_FALSE(model.hasChildren(model.TopIndex()));
    EXPECT_EQ(model.rowCount(model.TopIndex()), 0);
    // The root's total is 0 bytes, so its share is 0 and not the 100 of a filled tree; dividing
    // zero by zero would give NaN and fail here.
    EXPECT_FLOAT_EQ(model.Rows().Share(kTopNode), 0.0f);
    model.Clear();
    // Clear takes the tree away but not this flag, which tells that a tree was built at some time,
    // not that one is there now.
    EXPECT_TRUE(model.EverBuilt());
}

}  // namespace
}  // namespace dorvale::test
