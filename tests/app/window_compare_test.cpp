// "Compare with…" in the window: the current result against an earlier scan of its target, in
// the status, the tree, the growth map and the file list of the largest changes.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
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

// Two scans of one folder, kept in the history, with files grown, shrunk, added and removed in
// between; Compare() compares the second with the first.
struct TComparedFolder {
    TTempDir Dir, State;
    std::string Tree;
    std::unique_ptr<TfrmDorvaleMain> Window;

    TComparedFolder() : Tree(Dir.Path() + "/tree") {
        for (const char* folder : {"/sub", "/same", "/other"}) std::filesystem::create_directories(Tree + folder);
        FileOfSize(Tree + "/sub/grows.bin", 1 * kMiB);
        FileOfSize(Tree + "/goes.bin", 1 * kMiB);
        FileOfSize(Tree + "/same/stays.bin", 8 * kMiB);
        FileOfSize(Tree + "/other/shrinks.bin", 2 * kMiB);
        TFakeSystem system;
        system.StateHome = State.Path();
        Window = MakeWindow({"dorvale", Tree}, system);
        ShowActive(*Window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Window->Scan() != nullptr; }, 20000)) << Status(*Window).toStdString();
        EXPECT_TRUE(Rescanned(*Window)) << Status(*Window).toStdString();

        FileOfSize(Tree + "/sub/grows.bin", 4 * kMiB);
        FileOfSize(Tree + "/sub/new.bin", 2 * kMiB);
        std::filesystem::remove(Tree + "/goes.bin");
        FileOfSize(Tree + "/other/shrinks.bin", 1 * kMiB);
        QTest::keyClick(Window.get(), Qt::Key_F5);
        EXPECT_TRUE(Rescanned(*Window)) << Status(*Window).toStdString();
    }
    // How many earlier scans the menu offered; the first of them is compared with.
    size_t Compare() {
        size_t offered = 0;
        AnswerNextMenu([&offered](QMenu& menu) {
            const std::vector<QAction*> scans = ScanEntries(menu);
            offered = scans.size();
            if (scans.empty()) menu.close();
            else Choose(menu, scans.front());
        });
        auto* compare = Find<QAction>(*Window, "actCompareWith");
        EXPECT_TRUE(compare->isEnabled());
        compare->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status(*Window).startsWith("Compared with the scan of "); }, 20000))
            << Status(*Window).toStdString();
        EXPECT_TRUE(WaitForScan(*Window));
        return offered;
    }
    TNodeId TopChild(const QString& name) const {
        const TFolderTreeModel& model = Window->TreeModel();
        for (int k = 0; k < model.rowCount(model.TopIndex()); ++k) {
            const QModelIndex row = model.index(k, kColFolder, model.TopIndex());
            if (model.data(row, Qt::DisplayRole).toString() == name) return model.NodeOf(row);
        }
        return kNoNode;
    }
};

// The status gives the difference of the totals and the tree each folder's change, which it
// sorts by.
TEST(WindowCompare, AnEarlierScanFromTheHistoryGivesTheGrowthInTheStatusAndTheTree) {
    TComparedFolder f;
    const TFolderTreeModel& model = f.Window->TreeModel();
    EXPECT_EQ(ChangeText(model, model.TopIndex()), "");
    // The current scan is in the history too, yet only the earlier one is offered.
    ASSERT_EQ(f.Compare(), 1u);

    TFormatContext format;
    format.Locale = QLocale();
    format.Translate = [](const QString& key) { return Tr(key.toStdString()); };
    const QString expected = ": +" + FormatSize(3 * kMiB, format) + ", 1 file added, 1 removed";
    EXPECT_TRUE(Status(*f.Window).endsWith(expected)) << Status(*f.Window).toStdString() << " / " << expected.toStdString();
    EXPECT_TRUE(Find<QAction>(*f.Window, "actCompareWith")->isEnabled());

    EXPECT_EQ(ChangeText(model, model.TopIndex()), "+" + FormatSize(3 * kMiB, format));
    ASSERT_EQ(ChildNames(model), (QStringList{"same", "sub", "other"}));
    const auto change = [&](int k) { return ChangeText(model, model.index(k, 0, model.TopIndex())); };
    EXPECT_EQ(change(0), "");
    EXPECT_EQ(change(1), "+" + FormatSize(5 * kMiB, format));
    EXPECT_EQ(change(2), "-" + FormatSize(1 * kMiB, format));
    QHeaderView* header = Find<QTreeView>(*f.Window, "vst")->header();
    emit header->sectionClicked(kColChange);
    EXPECT_EQ(ChildNames(model), (QStringList{"sub", "same", "other"}));
    emit header->sectionClicked(kColChange);
    EXPECT_EQ(ChildNames(model), (QStringList{"other", "same", "sub"}));
}

// After the comparison the treemap shows only what grew, and a click on it selects the grown
// file in the tree; back on the normal map everything shows again. The caption says which.
TEST(WindowCompare, TheGrowthMapShowsOnlyWhatGrewAndSelectsItInTheTree) {
    TComparedFolder f;
    auto* growth = Find<QAction>(*f.Window, "actGrowthMap");
    auto* caption = Find<QLabel>(*f.Window, "lblTreemapCaption");
    EXPECT_FALSE(growth->isEnabled());
    ASSERT_EQ(f.Compare(), 1u);
    ASSERT_TRUE(growth->isEnabled());
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), "Treemap: sizes");
    const TTreemapDrawing& drawing = f.Window->Treemap().Drawing();
    const TNodeId same = f.TopChild("same"), sub = f.TopChild("sub"), other = f.TopChild("other");
    ASSERT_NE(drawing.RectOf(same), nullptr);

    growth->trigger();
    QApplication::processEvents();
    EXPECT_EQ(caption->text(), "Treemap: growth since the compared scan");
    EXPECT_EQ(drawing.RectOf(same), nullptr);
    EXPECT_EQ(drawing.RectOf(other), nullptr);
    const TMapRect* grown = drawing.RectOf(sub);
    ASSERT_NE(grown, nullptr);
    // The whole map is the growth of sub: 3 MiB of grows.bin and 2 MiB of new.bin.
    const TMapRect* top = drawing.RectOf(kTopNode);
    EXPECT_NEAR(static_cast<double>(grown->W) * grown->H, static_cast<double>(top->W) * top->H, top->W + top->H);

    const QPoint middle(static_cast<int>(grown->X + grown->W / 4), static_cast<int>(grown->Y + grown->H / 2));
    const TNodeId hit = drawing.HitTest(f.Window->TreeModel().Rows(), middle.x(), middle.y());
    ASSERT_NE(hit, kNoNode);
    const QString path = f.Window->TreeModel().FullPath(hit);
    EXPECT_TRUE(path.endsWith("/sub/grows.bin") || path.endsWith("/sub/new.bin")) << path.toStdString();
    QTest::mouseClick(Find<QWidget>(*f.Window, "pbTreemap"), Qt::LeftButton, {}, middle);
    const QModelIndexList selected = Find<QTreeView>(*f.Window, "vst")->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(f.Window->TreeModel().NodeOf(selected.front()), hit);

    growth->trigger();
    QApplication::processEvents();
    EXPECT_EQ(caption->text(), "Treemap: sizes");
    EXPECT_NE(drawing.RectOf(same), nullptr);
}

// The file list of the largest changes, either way, with the Change column, searched as the
// whole list is; turned off, the whole list by size again.
TEST(WindowCompare, TheFileListListsTheLargestChangesWithTheSameSearch) {
    TComparedFolder f;
    auto* changes = Find<QCheckBox>(*f.Window, "cbLargestChanges");
    EXPECT_FALSE(changes->isEnabled());
    ASSERT_EQ(f.Compare(), 1u);
    ASSERT_TRUE(changes->isEnabled());
    Find<QTabWidget>(*f.Window, "PageControl1")->setCurrentIndex(1);
    auto* list = Find<QTreeView>(*f.Window, "vstFiles");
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
    TFormatContext format;
    format.Locale = QLocale();
    format.Translate = [](const QString& key) { return Tr(key.toStdString()); };
    EXPECT_EQ(model->index(0, kFileColChange).data().toString(), "+" + FormatSize(3 * kMiB, format));
    EXPECT_EQ(model->index(2, kFileColChange).data().toString(), "-" + FormatSize(1 * kMiB, format));

    auto* search = Find<QLineEdit>(*f.Window, "edFileSearch");
    search->setText("s.bin");
    ASSERT_TRUE(settled({"grows.bin", "shrinks.bin"})) << names().join(',').toStdString();
    Find<QRadioButton>(*f.Window, "rbMatchPath")->click();
    search->setText("*/sub/*");
    ASSERT_TRUE(settled({"grows.bin", "new.bin"})) << names().join(',').toStdString();

    search->clear();
    changes->click();
    ASSERT_TRUE(settled({"stays.bin", "grows.bin", "new.bin", "shrinks.bin"})) << names().join(',').toStdString();
}

}  // namespace
}  // namespace dorvale
