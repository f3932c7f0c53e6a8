// "Compare with…" in the window: the current result against an earlier scan of its target, in
// the status, the tree, the growth map and the file list of the largest changes.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "file_list_model.h"
#include "menu_support.h"
#include "temp_dir.h"
#include "tree_column_ids.h"
#include "tree_roles.h"
#include "ui_text.h"
#include "value_format.h"
#include "window_support.h"

namespace dorvale {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

void FileOfSize(const std::string& path, uint64_t size) {
    { std::ofstream create(path, std::ios::binary | std::ios::app); }
    std::filesystem::resize_file(path, size);
}

bool Rescanned(TfrmDorvaleMain& window) {
    return WaitForScan(window) && Status(window).startsWith("Scan completed in ");
}

// The entries of the menu that name kept scans.
std::vector<QAction*> ScanEntries(const QMenu& menu) {
    std::vector<QAction*> entries;
    for (QAction* entry : menu.actions())
        if (entry->text().startsWith("The scan of ")) entries.push_back(entry);
    return entries;
}

QStringList ChildNames(const TFolderTreeModel& model) {
    QStringList names;
    for (int k = 0; k < model.rowCount(model.TopIndex()); ++k)
        names << model.data(model.index(k, kColFolder, model.TopIndex()), Qt::DisplayRole).toString();
    return names;
}

QString ChangeText(const TFolderTreeModel& model, const QModelIndex& row) {
    return model.data(model.index(row.row(), kColChange, row.parent()), Qt::DisplayRole).toString();
}

QFont FontOf(const TFolderTreeModel& model, const QModelIndex& row) {
    return model.data(row, Qt::FontRole).value<QFont>();
}

TFormatContext EnglishFormat() {
    TFormatContext format;
    format.Locale = QLocale();
    format.Translate = [](const QString& key) { return Tr(key.toStdString()); };
    return format;
}

// A folder scanned twice with files grown, shrunk, added and removed in between, then the
// second result compared with the first from the history of scans.
class TComparedWindow {
public:
    TComparedWindow() : Tree(Dir.Path() + "/tree") {
        for (const char* folder : {"/sub", "/same", "/other"}) std::filesystem::create_directories(Tree + folder);
        FileOfSize(Tree + "/sub/grows.bin", 1 * kMiB);
        FileOfSize(Tree + "/goes.bin", 1 * kMiB);
        FileOfSize(Tree + "/same/stays.bin", 8 * kMiB);
        FileOfSize(Tree + "/other/shrinks.bin", 2 * kMiB);
        System.StateHome = State.Path();
        Window = MakeWindow({"dorvale", Tree}, System);
    }

    // Scans, changes the tree, scans again and picks the earlier scan to compare with; returns
    // once the comparison started.
    testing::AssertionResult StartComparing() {
        ShowActive(*Window);
        if (!QTest::qWaitFor([&] { return Window->Scan() != nullptr; }, 20000) || !Rescanned(*Window))
            return testing::AssertionFailure() << "first scan: " << Status(*Window).toStdString();
        FileOfSize(Tree + "/sub/grows.bin", 4 * kMiB);
        FileOfSize(Tree + "/sub/new.bin", 2 * kMiB);
        std::filesystem::remove(Tree + "/goes.bin");
        FileOfSize(Tree + "/other/shrinks.bin", 1 * kMiB);
        QTest::keyClick(Window.get(), Qt::Key_F5);
        if (!Rescanned(*Window)) return testing::AssertionFailure() << "second scan: " << Status(*Window).toStdString();
        AnswerNextMenu([this](QMenu& menu) {
            const std::vector<QAction*> scans = ScanEntries(menu);
            Offered = scans.size();
            if (scans.empty()) menu.close();
            else Choose(menu, scans.front());
        });
        QAction* compare = Find<QAction>(*Window, "actCompareWith");
        if (!compare->isEnabled()) return testing::AssertionFailure() << "Compare with… disabled";
        compare->trigger();
        return testing::AssertionSuccess();
    }

    testing::AssertionResult Compared() {
        if (!QTest::qWaitFor([&] { return Status(*Window).startsWith("Compared with the scan of "); }, 20000))
            return testing::AssertionFailure() << Status(*Window).toStdString();
        if (!WaitForScan(*Window)) return testing::AssertionFailure() << "still scanning";
        return testing::AssertionSuccess();
    }

    const TFolderTreeModel& Model() const { return Window->TreeModel(); }

    TTempDir Dir, State;
    std::string Tree;
    TFakeSystem System;
    std::unique_ptr<TfrmDorvaleMain> Window;
    size_t Offered = 0;
};

// The diff of the second result against the first gives the difference of the totals in the
// status and each folder's change in the tree, which sorts by them.
TEST(WindowCompare, AnEarlierScanFromTheHistoryGivesTheGrowthInTheStatusAndTheTree) {
    TComparedWindow w;
    ASSERT_TRUE(w.StartComparing());
    // The current scan is in the history too, yet only the earlier one is offered.
    ASSERT_EQ(w.Offered, 1u);
    const TFolderTreeModel& model = w.Model();
    auto* compare = Find<QAction>(*w.Window, "actCompareWith");
    // The comparison runs while the window goes on: nothing shown yet, long work held off.
    EXPECT_EQ(ChangeText(model, model.TopIndex()), "");
    EXPECT_FALSE(compare->isEnabled());
    const TNTFS_FILES* current = w.Window->Scan();
    QTest::keyClick(w.Window.get(), Qt::Key_F5);
    ASSERT_TRUE(w.Compared());
    EXPECT_EQ(w.Window->Scan(), current) << "no scan replaced the result under the comparison";

    const TFormatContext format = EnglishFormat();
    const QString expected = ": +" + FormatSize(3 * kMiB, format) + ", 1 file added, 1 removed";
    EXPECT_TRUE(Status(*w.Window).endsWith(expected))
        << Status(*w.Window).toStdString() << " / " << expected.toStdString();
    EXPECT_TRUE(compare->isEnabled());

    EXPECT_EQ(ChangeText(model, model.TopIndex()), "+" + FormatSize(3 * kMiB, format));
    ASSERT_EQ(ChildNames(model), (QStringList{"same", "sub", "other", "goes.bin"}));
    const auto change = [&](int k) { return ChangeText(model, model.index(k, 0, model.TopIndex())); };
    EXPECT_EQ(change(0), "");
    EXPECT_EQ(change(1), "+" + FormatSize(5 * kMiB, format));
    EXPECT_EQ(change(2), "-" + FormatSize(1 * kMiB, format));
    QHeaderView* header = Find<QTreeView>(*w.Window, "vst")->header();
    emit header->sectionClicked(kColChange);
    EXPECT_EQ(ChildNames(model), (QStringList{"sub", "same", "other", "goes.bin"}));
    emit header->sectionClicked(kColChange);
    EXPECT_EQ(ChildNames(model), (QStringList{"goes.bin", "other", "same", "sub"}));
}

// The removed file shows struck through where it was, the new one marked; item commands
// refuse the removed row even where a file of its name exists again; a new scan ends the
// comparison.
TEST(WindowCompare, RemovedRowsAreStruckThroughAndRefusedAddedRowsMarked) {
    TComparedWindow w;
    ASSERT_TRUE(w.StartComparing());
    ASSERT_TRUE(w.Compared());
    const TFolderTreeModel& model = w.Model();
    const TFormatContext format = EnglishFormat();
    auto* view = Find<QTreeView>(*w.Window, "vst");

    const QModelIndex gone = ChildNamed(model, model.TopIndex(), "goes.bin");
    ASSERT_TRUE(gone.isValid());
    EXPECT_EQ(gone.parent(), model.TopIndex());
    EXPECT_TRUE(FontOf(model, gone).strikeOut());
    EXPECT_EQ(ChangeText(model, gone), "-" + FormatSize(1 * kMiB, format) + " (removed)");
    const QModelIndex sub = ChildNamed(model, model.TopIndex(), "sub");
    view->expand(sub);
    const QModelIndex added = ChildNamed(model, sub, "new.bin");
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(ChangeText(model, added), "+" + FormatSize(2 * kMiB, format) + " (new)");
    EXPECT_TRUE(FontOf(model, added).bold());
    EXPECT_FALSE(FontOf(model, added).strikeOut());
    const QModelIndex grown = ChildNamed(model, sub, "grows.bin");
    EXPECT_FALSE(model.data(grown, Qt::FontRole).isValid()) << "a changed entry is neither";
    EXPECT_GT(model.data(model.index(gone.row(), kColChange, gone.parent()), ChangeShareRole).toFloat(), -100.0f);
    EXPECT_LT(model.data(model.index(gone.row(), kColChange, gone.parent()), ChangeShareRole).toFloat(), 0.0f);
    EXPECT_GT(model.data(model.index(sub.row(), kColChange, sub.parent()), ChangeShareRole).toFloat(), 0.0f);

    FileOfSize(w.Tree + "/goes.bin", 1 * kMiB);
    view->setCurrentIndex(gone);
    view->selectionModel()->select(gone, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    for (const char* command : {"actDeleteNoRecycle", "actDeleteRecycle", "actCopyPath", "actOpen", "actProperties"})
        Find<QAction>(*w.Window, command)->trigger();
    EXPECT_TRUE(std::filesystem::exists(w.Tree + "/goes.bin"));
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    view->selectionModel()->select(added, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Find<QAction>(*w.Window, "actCopyPath")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(w.Tree + "/sub/new.bin") + "\n");

    // F5 in the tree may refresh the folder selected there; the whole scan is meant.
    Find<QAction>(*w.Window, "actScan")->trigger();
    ASSERT_TRUE(Rescanned(*w.Window));
    EXPECT_EQ(ChildNames(model), (QStringList{"same", "sub", "other", "goes.bin"})) << "the file is there again";
    EXPECT_FALSE(FontOf(model, ChildNamed(model, model.TopIndex(), "goes.bin")).strikeOut());
    EXPECT_EQ(ChangeText(model, model.TopIndex()), "");
}

// A file removed while the comparison shows (the folder monitor marks it) is counted again: the
// diff is made anew once the totals are, and the file shows once, struck through, with its
// change.
TEST(WindowCompare, ARemovalWhileComparedMakesTheDiffAgain) {
    TComparedWindow w;
    ASSERT_TRUE(w.StartComparing());
    ASSERT_TRUE(w.Compared());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Window->Monitor().FolderMon().Watching(); }, 20000));
    const TFolderTreeModel& model = w.Model();
    const TFormatContext format = EnglishFormat();
    const QModelIndex same = ChildNamed(model, model.TopIndex(), "same");
    Find<QTreeView>(*w.Window, "vst")->expand(same);
    const int refreshes = w.Window->Monitor().RefreshCount();
    std::filesystem::remove(w.Tree + "/same/stays.bin");
    const QString shrunk = "-" + FormatSize(5 * kMiB, format);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Window->Monitor().RefreshCount() > refreshes; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChangeText(model, model.TopIndex()) == shrunk; }, 20000))
        << ChangeText(model, model.TopIndex()).toStdString();
    EXPECT_TRUE(Status(*w.Window).endsWith(": " + shrunk + ", 1 file added, 2 removed"))
        << Status(*w.Window).toStdString();
    const QModelIndex sameNow = ChildNamed(model, model.TopIndex(), "same");
    ASSERT_EQ(model.rowCount(sameNow), 1);
    const QModelIndex stays = model.index(0, kColFolder, sameNow);
    EXPECT_TRUE(FontOf(model, stays).strikeOut());
    EXPECT_EQ(ChangeText(model, stays), "-" + FormatSize(8 * kMiB, format) + " (removed)");
    EXPECT_TRUE(Find<QAction>(*w.Window, "actCompareWith")->isEnabled());
}

bool MapDrawn(TfrmDorvaleMain& window) {
    return QTest::qWaitFor([&] { return window.Treemap().ActiveTreemap() && !window.Treemap().DrawingRuns(); }, 10000);
}

// A comparison shows the growth map at once: it leaves out what did not grow, sizes the rest by
// its growth and selects what is clicked in the tree; turned off, the map of sizes again.
TEST(WindowCompare, TheGrowthMapShowsOnlyWhatGrewAndSelectsItInTheTree) {
    TComparedWindow w;
    auto* growth = Find<QAction>(*w.Window, "actGrowthMap");
    auto* caption = Find<QLabel>(*w.Window, "lblTreemapCaption");
    EXPECT_FALSE(growth->isEnabled());
    ASSERT_TRUE(w.StartComparing());
    ASSERT_TRUE(w.Compared());
    ASSERT_TRUE(growth->isEnabled());
    EXPECT_TRUE(growth->isChecked());
    EXPECT_TRUE(caption->isVisible());
    const TFolderTreeModel& model = w.Model();
    const auto top = [&](const char* name) { return model.NodeOf(ChildNamed(model, model.TopIndex(), name)); };
    const TNodeId same = top("same"), sub = top("sub"), other = top("other");
    const TTreemapPanel& map = w.Window->Treemap();
    ASSERT_TRUE(MapDrawn(*w.Window));
    EXPECT_EQ(caption->text(), "Treemap: growth since the compared scan");
    EXPECT_EQ(map.RectOfRow(same), nullptr);
    EXPECT_EQ(map.RectOfRow(other), nullptr);
    const TMapRect* grown = map.RectOfRow(sub);
    ASSERT_NE(grown, nullptr);
    // The whole map is the growth of sub: 3 MiB of grows.bin and 2 MiB of new.bin.
    const TMapRect* whole = map.RectOfRow(kTopNode);
    ASSERT_NE(whole, nullptr);
    EXPECT_NEAR(static_cast<double>(grown->W) * grown->H, static_cast<double>(whole->W) * whole->H, whole->W + whole->H);

    const QPoint middle(static_cast<int>(grown->X + grown->W / 4), static_cast<int>(grown->Y + grown->H / 2));
    const TNodeId hit = map.RowAt(middle);
    ASSERT_NE(hit, kNoNode);
    const QString path = model.FullPath(hit);
    EXPECT_TRUE(path.endsWith("/sub/grows.bin") || path.endsWith("/sub/new.bin")) << path.toStdString();
    QTest::mouseClick(Find<QWidget>(*w.Window, "pbTreemap"), Qt::LeftButton, {}, middle);
    const QModelIndexList selected = Find<QTreeView>(*w.Window, "vst")->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(model.NodeOf(selected.front()), hit);

    growth->trigger();
    ASSERT_TRUE(MapDrawn(*w.Window));
    EXPECT_EQ(caption->text(), "Treemap: sizes");
    EXPECT_NE(map.RectOfRow(same), nullptr);
}

// The file list of the largest changes, either way, with the Change column, searched as the
// whole list is; turned off, the whole list by size again.
TEST(WindowCompare, TheFileListListsTheLargestChangesWithTheSameSearch) {
    TComparedWindow w;
    auto* changes = Find<QCheckBox>(*w.Window, "cbLargestChanges");
    EXPECT_FALSE(changes->isEnabled());
    ASSERT_TRUE(w.StartComparing());
    ASSERT_TRUE(w.Compared());
    ASSERT_TRUE(changes->isEnabled());
    Find<QTabWidget>(*w.Window, "PageControl1")->setCurrentIndex(1);
    auto* list = Find<QTreeView>(*w.Window, "vstFiles");
    auto* model = static_cast<TFileListModel*>(list->model());
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < model->RowCount(); ++r) out << model->FullPath(r).section('/', -1);
        return out;
    };
    const auto settled = [&](const QStringList& want) {
        return QTest::qWaitFor([&] { return !QApplication::overrideCursor() && names() == want; }, 5000);
    };
    ASSERT_TRUE(settled({"stays.bin", "grows.bin", "new.bin", "shrinks.bin"})) << names().join(',').toStdString();

    changes->click();
    ASSERT_TRUE(settled({"grows.bin", "new.bin", "shrinks.bin"})) << names().join(',').toStdString();
    EXPECT_EQ(list->header()->sortIndicatorSection(), kFileColChange);
    const TFormatContext format = EnglishFormat();
    EXPECT_EQ(model->index(0, kFileColChange).data().toString(), "+" + FormatSize(3 * kMiB, format));
    EXPECT_EQ(model->index(2, kFileColChange).data().toString(), "-" + FormatSize(1 * kMiB, format));

    auto* search = Find<QLineEdit>(*w.Window, "edFileSearch");
    search->setText("s.bin");
    ASSERT_TRUE(settled({"grows.bin", "shrinks.bin"})) << names().join(',').toStdString();
    Find<QRadioButton>(*w.Window, "rbMatchPath")->click();
    search->setText("*/sub/*");
    ASSERT_TRUE(settled({"grows.bin", "new.bin"})) << names().join(',').toStdString();

    search->clear();
    changes->click();
    ASSERT_TRUE(settled({"stays.bin", "grows.bin", "new.bin", "shrinks.bin"})) << names().join(',').toStdString();
}

}  // namespace
}  // namespace dorvale
