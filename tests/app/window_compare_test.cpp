// "Compare with…" in the window: the current result against an earlier scan of its target.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "menu_support.h"
#include "temp_dir.h"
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

// Two scans of one folder, a file grown, one added and one removed in between: the second
// result compared with the first, kept in the history, shows the difference of the totals.
TEST(WindowCompare, AnEarlierScanFromTheHistoryGivesTheGrowthInTheStatus) {
    TTempDir dir, state;
    const std::string tree = dir.Path() + "/tree";
    std::filesystem::create_directories(tree + "/sub");
    FileOfSize(tree + "/sub/grows.bin", 1 * kMiB);
    FileOfSize(tree + "/goes.bin", 1 * kMiB);
    TFakeSystem system;
    system.StateHome = state.Path();
    auto window = MakeWindow({"dorvale", tree}, system);
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Scan() != nullptr; }, 20000)) << Status(*window).toStdString();
    ASSERT_TRUE(Rescanned(*window)) << Status(*window).toStdString();

    FileOfSize(tree + "/sub/grows.bin", 4 * kMiB);
    FileOfSize(tree + "/sub/new.bin", 2 * kMiB);
    std::filesystem::remove(tree + "/goes.bin");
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window).startsWith("Compared with the scan of "); }, 20000))
        << Status(*window).toStdString();
    ASSERT_TRUE(WaitForScan(*window));

    TFormatContext format;
    format.Locale = QLocale();
    format.Translate = [](const QString& key) { return Tr(key.toStdString()); };
    const QString expected = ": +" + FormatSize(4 * kMiB, format) + ", 1 file added, 1 removed";
    EXPECT_TRUE(Status(*window).endsWith(expected)) << Status(*window).toStdString() << " / " << expected.toStdString();
    EXPECT_TRUE(compare->isEnabled());
}

}  // namespace
}  // namespace dorvale
