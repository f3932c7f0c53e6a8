// A removal reaches every view through the one result: the tree's totals, the treemap, the file
// types, the file list with its total and the selection summary.
#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "file_list_model.h"
#include "file_types_model.h"
#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// Compares the text shown in the first column, among the direct children of the top row only.
// Gives kNoNode when no child has that name.
TNodeId TopChildNamed(const TFolderTreeModel& model, const QString& name) {
    const QModelIndex top = model.TopIndex();
    for (int i = 0; i < model.rowCount(top); ++i)
        if (model.data(model.index(i, 0, top), Qt::DisplayRole).toString() == name)
            return model.NodeOf(model.index(i, 0, top));
    return kNoNode;
}

// The cast is unchecked and holds as long as the view uses the file types model directly; a proxy
// model in between would break it. The extension is given with its dot, as in u".bin".
bool HasType(const QAbstractItemModel& types, const std::u16string& ext) {
    const auto& model = static_cast<const TFileTypesModel&>(types);
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.Row(r).Ext == ext) return true;
    return false;
}

QString Panel(const TfrmDorvaleMain& window, int i) {
    return Find<QLabel>(window, QStringLiteral("sbFilesPanel%1").arg(i).toUtf8().constData())->text();
}

TEST(WindowRemoval, ARemovedFileLeavesTheTreemapTheFileTypesAndTheFileList) {
    TTempDir dir;
    WriteText(dir.File("big.bin"), std::string(50000, 'b'));
    WriteText(dir.File("a.txt"), "12345");
    WriteText(dir.File("b.txt"), "1234567");
    auto window = MakeWindow({"dorvale", dir.Path()});
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window).startsWith("Scan completed in "); }, 10000));
    // The removal has to come after the watch has started, or there would be no event to hear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().FolderMon().Watching(); }, 10000));
    auto* showTypes = Find<QAction>(*window, "actShowFileTypes");
    // Triggering toggles the action, so it is done only when the file types are hidden; otherwise
    // it would hide them.
    if (!showTypes->isChecked()) showTypes->trigger();
    auto* list = Find<QTreeView>(*window, "vstFiles");
    const auto* files = static_cast<const TFileListModel*>(list->model());
    const QAbstractItemModel& types = *Find<QTreeView>(*window, "vstExt")->model();
    // Bringing the file list to the front makes it fill. It is filled once here so that the
    // removal later meets a list that already holds the file.
    Find<QTabWidget>(*window, "PageControl1")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::overrideCursor() && files->RowCount() == 3; }, 5000));
    Find<QTabWidget>(*window, "PageControl1")->setCurrentIndex(0);
    QApplication::processEvents();

    // With no drawing under way, the rectangles and the picture noted below belong to one finished
    // map.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Treemap().ActiveTreemap() && !window->Treemap().DrawingRuns(); }, 10000));
    const TNodeId big = TopChildNamed(window->TreeModel(), "big.bin");
    ASSERT_NE(big, kNoNode);
    // The file has a rectangle now, so finding none later is the removal's doing.
    ASSERT_NE(window->Treemap().RectOfRow(big), nullptr);
    ASSERT_TRUE(HasType(types, u".bin"));
    // A pixmap's cache key changes with its contents, so a different key later shows a new drawing
    // without comparing pixels.
    const qint64 before = window->Treemap().Picture().cacheKey();

    Find<QTabWidget>(*window, "PageControl1")->setCurrentIndex(1);
    fs::remove(dir.File("big.bin"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Nothing is pending before the event arrives either, so at least one refresh must have
        // been counted as well.
        return window->Monitor().RefreshCount() >= 1 && !window->Monitor().RefreshPending();
    }, 10000));
    // Only a.txt and b.txt are left: 5 + 7 = 12 bytes.
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersTotSize, 12u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Treemap().Picture().cacheKey() != before; }, 10000))
        << "the map is drawn again";
    EXPECT_EQ(window->Treemap().RectOfRow(big), nullptr);
    EXPECT_FALSE(HasType(types, u".bin"));
    EXPECT_TRUE(HasType(types, u".txt"));

    // The list is refilled in its own time, with the wait cursor up meanwhile; rows are counted
    // only when it is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::overrideCursor() && files->RowCount() == 2; }, 5000));
    for (int r = 0; r < files->RowCount(); ++r) EXPECT_FALSE(files->Record(r)->Deleted);
    EXPECT_TRUE(Panel(*window, 2).startsWith("(2 ")) << Panel(*window, 2).toStdString();
    list->selectAll();
    // The summary follows the selection with a delay, so its panel is awaited before its text is
    // checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Panel(*window, 0).isEmpty(); }, 2000));
    EXPECT_TRUE(Panel(*window, 0).contains(": 2 ")) << Panel(*window, 0).toStdString();
}

}  // namespace
}  // namespace dorvale
