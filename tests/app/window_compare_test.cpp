// "Compare with…" in the window: the current result against an earlier scan of its target.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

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

// Two scans of one folder, files grown, shrunk, added and removed in between: the second
// result compared with the first, kept in the history, shows the difference of the totals in
// the status and each folder's change in the tree, which sorts by them.
TEST(WindowCompare, AnEarlierScanFromTheHistoryGivesTheGrowthInTheStatusAndTheTree) {
    TTempDir dir, state;
    const std::string tree = dir.Path() + "/tree";
    for (const char* folder : {"/sub", "/same", "/other"}) std::filesystem::create_directories(tree + folder);
    FileOfSize(tree + "/sub/grows.bin", 1 * kMiB);
    FileOfSize(tree + "/goes.bin", 1 * kMiB);
    FileOfSize(tree + "/same/stays.bin", 8 * kMiB);
    FileOfSize(tree + "/other/shrinks.bin", 2 * kMiB);
    TFakeSystem system;
    system.StateHome = state.Path();
    auto window = MakeWindow({"dorvale", tree}, system);
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Scan() != nullptr; }, 20000)) << Status(*window).toStdString();
    ASSERT_TRUE(Rescanned(*window)) << Status(*window).toStdString();

    FileOfSize(tree + "/sub/grows.bin", 4 * kMiB);
    FileOfSize(tree + "/sub/new.bin", 2 * kMiB);
    std::filesystem::remove(tree + "/goes.bin");
    FileOfSize(tree + "/other/shrinks.bin", 1 * kMiB);
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(Rescanned(*window)) << Status(*window).toStdString();

    size_t offered = 0;
    AnswerNextMenu([&offered](QMenu& menu) {
        const std::vector<QAction*> scans = ScanEntries(menu);
        offered = scans.size();
        if (scans.empty()) menu.close();
        else Choose(menu, scans.front());
    });
    auto* compare = Find<QAction>(*window, "actCompareWith");
    ASSERT_TRUE(compare->isEnabled());
    compare->trigger();
    // The current scan is in the history too, yet only the earlier one is offered.
    ASSERT_EQ(offered, 1u);
    const TFolderTreeModel& model = window->TreeModel();
    EXPECT_EQ(ChangeText(model, model.TopIndex()), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window).startsWith("Compared with the scan of "); }, 20000))
        << Status(*window).toStdString();
    ASSERT_TRUE(WaitForScan(*window));

    TFormatContext format;
    format.Locale = QLocale();
    format.Translate = [](const QString& key) { return Tr(key.toStdString()); };
    const QString expected = ": +" + FormatSize(3 * kMiB, format) + ", 1 file added, 1 removed";
    EXPECT_TRUE(Status(*window).endsWith(expected)) << Status(*window).toStdString() << " / " << expected.toStdString();
    EXPECT_TRUE(compare->isEnabled());

    EXPECT_EQ(ChangeText(model, model.TopIndex()), "+" + FormatSize(3 * kMiB, format));
    ASSERT_EQ(ChildNames(model), (QStringList{"same", "sub", "other"}));
    const auto change = [&](int k) { return ChangeText(model, model.index(k, 0, model.TopIndex())); };
    EXPECT_EQ(change(0), "");
    EXPECT_EQ(change(1), "+" + FormatSize(5 * kMiB, format));
    EXPECT_EQ(change(2), "-" + FormatSize(1 * kMiB, format));
    QHeaderView* header = Find<QTreeView>(*window, "vst")->header();
    emit header->sectionClicked(kColChange);
    EXPECT_EQ(ChildNames(model), (QStringList{"sub", "same", "other"}));
    emit header->sectionClicked(kColChange);
    EXPECT_EQ(ChildNames(model), (QStringList{"other", "same", "sub"}));
}

}  // namespace
}  // namespace dorvale
