// Options ▸ "Exclude Folders…": the saved patterns keep the window's walks (scans and folders
// refreshed) out of matching folders, which show as rows without a size; the dialog's patterns
// apply from the next walk and are saved.
#include <QAction>
#include <QInputDialog>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "tree_column_ids.h"
#include "ui_text.h"
#include "value_format.h"
#include "window_support.h"

namespace dorvale {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Creates an empty file first because resize_file works only on an existing one; the inner braces
// close the stream before the size changes. The file gets its length without any data being
// written, so megabyte sizes stay cheap.
void FileOfSize(const std::string& path, uint64_t size) {
    { std::ofstream create(path, std::ios::binary); }
    std::filesystem::resize_file(path, size);
}

// Takes an index in any column of the row and reads the size cell beside it, as the user would see
// it.
QString SizeText(const TFolderTreeModel& model, const QModelIndex& row) {
    return model.data(model.index(row.row(), kColSize, row.parent()), Qt::DisplayRole).toString();
}

// Needs the wait to succeed and the status to announce completion, so a scan that ends with any
// other status text counts as a failure.
bool Rescanned(TfrmDorvaleMain& window) {
    return WaitForScan(window) && Status(window).startsWith("Scan completed in ");
}

// The tree holds 3 + 2 + 1 = 6 MiB in node_modules, work.tmp and keep. Each pattern hides a
// different folder, so the total at the top tells which rule a walk followed.
TEST(WindowExclude, SavedPatternsLeaveFoldersUnenteredAndTheDialogChangesThemForTheNextScan) {
    TTempDir dir;
    const std::string tree = dir.Path() + "/tree";
    for (const char* folder : {"/app/node_modules", "/work.tmp", "/keep"}) std::filesystem::create_directories(tree + folder);
    FileOfSize(tree + "/app/node_modules/big", 3 * kMiB);
    FileOfSize(tree + "/work.tmp/blob", 2 * kMiB);
    FileOfSize(tree + "/keep/small", 1 * kMiB);
    const std::string settings = dir.File("Dorvale3.ini");
    // The temporary stream is destroyed at the end of this statement, so the pattern is on disk
    // before the window is made.
    std::ofstream(settings) << "[frmDorvaleMain]\nExcludePatterns=node_modules\n";
    TFakeSystem system;
    system.SettingsPath = settings;
    // Expected sizes are built with FormatSize in the default locale rather than written out, so
    // the comparisons hold whatever the number format is.
    TFormatContext format;
    format.Locale = QLocale();
    format.Translate = [](const QString& key) { return Tr(key.toStdString()); };
    {
        auto window = MakeWindow({"dorvale", tree}, system);
        ShowActive(*window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Scan() != nullptr; }, 20000)) << Status(*window).toStdString();
        ASSERT_TRUE(Rescanned(*window)) << Status(*window).toStdString();
        const TFolderTreeModel& model = window->TreeModel();
        // 6 MiB less the 3 MiB under node_modules.
        EXPECT_EQ(SizeText(model, model.TopIndex()), FormatSize(3 * kMiB, format));
        const QModelIndex modules = ChildNamed(model, ChildNamed(model, model.TopIndex(), "app"), "node_modules");
        ASSERT_TRUE(modules.isValid());
        EXPECT_EQ(SizeText(model, modules), "excluded");
        EXPECT_EQ(model.rowCount(modules), 0);

        // Set up before the action is triggered, so that the answer is waiting when the dialog
        // appears. The upper-case pattern also shows that work.tmp is matched without regard to
        // case.
        AnswerNextDialog<QInputDialog>([](QInputDialog& dialog) {
            EXPECT_EQ(dialog.textValue(), "node_modules");
            dialog.setTextValue("*.TMP");
            dialog.accept();
        });
        Find<QAction>(*window, "actExcludeFolders")->trigger();
        Find<QAction>(*window, "actScan")->trigger();
        // Checked at once: the status still left by the first scan could otherwise satisfy
        // Rescanned before the second had started.
        ASSERT_TRUE(window->ScanInProgress());
        ASSERT_TRUE(Rescanned(*window)) << Status(*window).toStdString();
        // node_modules counts again and work.tmp drops out: 3 + 1 = 4 MiB.
        EXPECT_EQ(SizeText(model, model.TopIndex()), FormatSize(4 * kMiB, format));
        EXPECT_EQ(SizeText(model, ChildNamed(model, model.TopIndex(), "work.tmp")), "excluded");

        // A folder walked again keeps to the same rules.
        std::filesystem::create_directories(tree + "/keep/later.tmp");
        // Walking this file would raise the total to 9 MiB, so the unchanged 4 MiB below proves
        // that the refresh skipped it.
        FileOfSize(tree + "/keep/later.tmp/blob", 5 * kMiB);
        auto* view = Find<QTreeView>(*window, "vst");
        view->setCurrentIndex(ChildNamed(model, model.TopIndex(), "keep"));
        Find<QAction>(*window, "actRefreshFolder")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->ScanInProgress(); }, 20000)) << Status(*window).toStdString();
        const QModelIndex keep = ChildNamed(model, model.TopIndex(), "keep");
        view->expand(keep);
        EXPECT_EQ(SizeText(model, ChildNamed(model, keep, "later.tmp")), "excluded");
        EXPECT_EQ(SizeText(model, model.TopIndex()), FormatSize(4 * kMiB, format));
        window->close();
    }
    // The window is closed and destroyed by now, so settings written as late as that are in the
    // file too.
    std::ifstream in(settings);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ExcludePatterns=*.TMP"), std::string::npos) << text;
}

}  // namespace
}  // namespace dorvale
