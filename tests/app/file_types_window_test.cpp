// The file-types panel in the window: filled after a scan of a real folder, its type texts and
// the tree's file icons fetched by the one cache, and the "Show File Types" command.
#include <QAction>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "file_types_model.h"
#include "temp_dir.h"
#include "type_cache.h"
#include "window_support.h"

namespace dorvale {
namespace {

// Reads the rows in the order the model gives them, so the tests check sorting along with the
// texts.
QStringList ColumnTexts(const QTreeView& view, int column) {
    QStringList texts;
    const QAbstractItemModel& model = *view.model();
    for (int r = 0; r < model.rowCount(); ++r) texts << model.index(r, column).data().toString();
    return texts;
}

// Two files share an extension in different case and come to 4 + 2 = 6 bytes; the one without an
// extension has 10.
void MakeFiles(const TTempDir& dir) {
    WriteText(dir.File("a.txt"), "aaaa");
    WriteText(dir.File("b.TXT"), "bb");
    WriteText(dir.File("notes"), "0123456789");
}

TEST(WindowFileTypes, AScanFillsTheTableAndTheCacheServesTheTree) {
    TTempDir dir;
    MakeFiles(dir);
    auto window = MakeWindow({"dorvale", dir.Path()});
    ShowActive(*window);
    // The scan runs while the event loop turns, so the test waits for its end before it reads the
    // table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000));
    auto* table = Find<QTreeView>(*window, "vstExt");
    ASSERT_EQ(table->model()->rowCount(), 2);
    // Largest first: the 10 bytes without an extension come before the 6 bytes of .txt, in which
    // .TXT is included.
    EXPECT_EQ(ColumnTexts(*table, kExtColExtension), (QStringList{"", ".txt"}));
    EXPECT_EQ(ColumnTexts(*table, kExtColFiles), (QStringList{"1", "2"}));
    EXPECT_EQ(table->model()->index(0, kExtColType).data().toString(), "(no extension)");

    auto* types = window->findChild<TFileAssociationDetails*>();
    ASSERT_NE(types, nullptr);
    auto* tree = Find<QTreeView>(*window, "vst");
    // The files lie below the top entry, so it must be open for their icons to be painted.
    tree->expand(window->TreeModel().TopIndex());
    // Rendering a view into an image paints its cells at once, and painting is what asks the cache
    // for types and icons.
    table->grab();
    tree->grab();
    EXPECT_GE(types->IndexOf(".TXT"), 0);
    EXPECT_EQ(types->Count(), 1);  // the table and the tree share the entry
    // The timer stops once the cache has nothing left to fetch; the type text and the icon can be
    // checked only then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !types->Timer()->isActive(); }, 5000));
    EXPECT_FALSE(table->model()->index(1, kExtColType).data().toString().isEmpty());
    EXPECT_FALSE(types->IconOf(".txt").isNull());
}

TEST(WindowFileTypes, TheSwatchesShowTheConfiguredColours) {
    TTempDir dir;
    WriteText(dir.File("a.txt"), "aaaa");
    WriteText(dir.File("b.log"), "bb");
    // The settings lie in a folder of their own, or the scan would count the .ini file as a
    // further type.
    const TTempDir config;
    const std::string settings = config.File("Dorvale3.ini");
    WriteText(settings, "[frmDorvaleMain]\ncolor0=255\ncolor1=65280\n");
    TFakeSystem system;
    system.SettingsPath = settings;
    auto window = MakeWindow({"dorvale", dir.Path()}, system);
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000));
    const QAbstractItemModel& table = *Find<QTreeView>(*window, "vstExt")->model();
    ASSERT_EQ(ColumnTexts(*Find<QTreeView>(*window, "vstExt"), kExtColExtension), (QStringList{".txt", ".log"}));
    // Colours are given out by rank in size: .txt with 4 bytes gets color0, .log with 2 bytes gets
    // color1.
    EXPECT_EQ(table.index(0, kExtColSwatch).data(ExtSwatchRole).toUInt(), 255u);
    EXPECT_EQ(table.index(1, kExtColSwatch).data(ExtSwatchRole).toUInt(), 65280u);
    // The treemap must use the same assignment as the table, or the swatches would not explain the
    // map.
    EXPECT_EQ(window->Treemap().FileColors().ColorOf(u"a.txt"), 255u);
}

// The statistics are built by the treemap refresh, which does not run while both are hidden.
TEST(WindowFileTypes, WithTheMapAndTheTableHiddenTheTableIsFilledWhenShown) {
    TTempDir dir;
    MakeFiles(dir);
    auto window = MakeWindow({"dorvale", dir.Path()});
    auto* command = Find<QAction>(*window, "actShowFileTypes");
    auto* panel = Find<QWidget>(*window, "panExt");
    // The panel is shown at the start, so the first trigger hides it. Both parts are hidden before
    // the window is shown, so that the scan ends with neither visible.
    command->trigger();
    EXPECT_FALSE(command->isChecked());
    Find<QAction>(*window, "actShowTreemap")->trigger();
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000));
    EXPECT_FALSE(panel->isVisible());
    auto* table = Find<QTreeView>(*window, "vstExt");
    EXPECT_EQ(table->model()->rowCount(), 0);
    command->trigger();
    EXPECT_TRUE(panel->isVisible());
    // Checked without waiting: showing the panel fills the table within the command itself, from
    // the scan already done.
    EXPECT_EQ(table->model()->rowCount(), 2);
}

TEST(WindowFileTypes, TheColumnsStartInTheirPlacesAndTheSwatchStaysFirst) {
    auto window = MakeWindow({"dorvale"});
    auto* header = Find<QTreeView>(*window, "vstExt")->header();
    const int visualOrder[] = {kExtColSwatch, kExtColExtension, kExtColType, kExtColPercent, kExtColSize, kExtColFiles};
    // logicalIndex turns a place on the screen into a column, so this compares the visible order
    // with the list.
    for (int place = 0; place < kExtColumnCount; ++place) EXPECT_EQ(header->logicalIndex(place), visualOrder[place]);
    EXPECT_EQ(header->sortIndicatorSection(), kExtColSize);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Dragging the swatch away must have no effect; it is back in the first place as soon as the
    // call returns.
    header->moveSection(0, 3);
    EXPECT_EQ(header->logicalIndex(0), kExtColSwatch);
    // moveSection takes visual places and not column numbers, hence visualIndex. The other columns
    // can still be moved.
    header->moveSection(header->visualIndex(kExtColFiles), 1);
    EXPECT_EQ(header->logicalIndex(1), kExtColFiles);
    EXPECT_EQ(header->sectionResizeMode(kExtColSwatch), QHeaderView::Fixed);
}

}  // namespace
}  // namespace dorvale
