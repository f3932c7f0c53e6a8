// The treemap in the window: drawn after a scan of a real folder, the splitter's limits, F9,
// and the tree and the map selecting each other.
#include <QAction>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QToolTip>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "menu_support.h"
#include "temp_dir.h"
#include "tree_column_ids.h"
#include "tree_rows.h"
#include "treemap_drawing.h"
#include "treemap_view.h"
#include "window_support.h"

namespace dorvale {
namespace {

// Two folders of files of several types and sizes.
void MakeTypedTree(const std::string& root) {
    // With eight files a folder, f % 4 gives each of the four types twice; the empty one makes
    // names without an extension, such as f3 and f7.
    const char* types[] = {".txt", ".jpg", ".bin", ""};
    for (int d = 0; d < 2; ++d) {
        const std::string folder = root + "/d" + std::to_string(d);
        std::filesystem::create_directories(folder);
        // Sizes grow with both loops: d0 gets files of 1000 to 8000 bytes, 36000 in all, and d1
        // twice that, 72000, so the rectangles differ in size.
        for (int f = 0; f < 8; ++f)
            WriteText(folder + "/f" + std::to_string(f) + types[f % 4], std::string(1000 * (f + 1) * (d + 1), 'x'));
    }
}

// Waits up to ten seconds, running the event loop meanwhile. Both conditions count: a map exists,
// and no drawing is still under way that could replace it.
bool MapDrawn(TfrmDorvaleMain& window) {
    return QTest::qWaitFor([&] { return window.Treemap().ActiveTreemap() && !window.Treemap().DrawingRuns(); }, 10000);
}

// Scans the typed tree and waits for its map in the constructor. Dir stands before Window so that
// it outlives the window: members are destroyed in reverse order.
struct TScannedWindow {
    TTempDir Dir;
    std::unique_ptr<TfrmDorvaleMain> Window;

    TScannedWindow() {
        MakeTypedTree(Dir.Path());
        Window = MakeWindow({"dorvale", Dir.Path()});
        ShowActive(*Window);
        // ScanEnded also accepts an error status, so this proves only that the scan ended. gtest's
        // ASSERT macros do not compile in a constructor, so a failed wait is recorded and the test
        // body still runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*Window); }, 10000));
        EXPECT_TRUE(MapDrawn(*Window));
    }
    QWidget* Map() const { return Find<QWidget>(*Window, "pbTreemap"); }
    QTreeView* Tree() const { return Find<QTreeView>(*Window, "vst"); }
    TNodeId Selected() const {
        const QModelIndexList rows = Tree()->selectionModel()->selectedRows();
        return rows.size() == 1 ? Window->TreeModel().NodeOf(rows.front()) : kNoNode;
    }
};

// Counts opaque pure white alone; a pixel one step darker in one channel is left out, which tells
// the selection frame from bright cushions.
int WhitePixels(const QImage& image) {
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) white += image.pixel(x, y) == 0xFFFFFFFFu;
    return white;
}

TEST(WindowTreemap, AScanDrawsTheMapInTheTypesColours) {
    TScannedWindow w;
    const QImage& picture = w.Window->Treemap().Picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), w.Map()->size());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
    // Cushions shade every type's colour: far more than the frame and the background.
    EXPECT_GT(colours.size(), 50);
    EXPECT_TRUE(w.Window->Treemap().ActiveTreemap());
    EXPECT_EQ(w.Window->Result().ExtensionStats().Entries().size(), 4u);
}

TEST(WindowTreemap, AClickSelectsTheFileInTheTreeAndTheHoverNamesIt) {
    TScannedWindow w;
    const QPoint middle(w.Map()->width() / 2, w.Map()->height() / 2);
    QTest::mouseMove(w.Map(), middle);
    QTest::mouseClick(w.Map(), Qt::LeftButton, Qt::NoModifier, middle);
    const TNodeId file = w.Selected();
    ASSERT_NE(file, kNoNode);
    const TFolderTreeModel& model = w.Window->TreeModel();
    EXPECT_EQ(model.Kind(file), TRowKind::File);
    EXPECT_TRUE(w.Tree()->isExpanded(model.IndexOf(model.Node(file).Parent)));
    EXPECT_EQ(Find<QLabel>(*w.Window, "sbTreePanel1")->text(), model.FullPath(file));

    // Ctrl adds, a plain click replaces; the frame and the corner select nothing.
    QTest::mouseClick(w.Map(), Qt::LeftButton, Qt::ControlModifier, QPoint(6, 6));
    // Two rows also prove that (6, 6) and the middle lie on different files; on the same file the
    // count could not reach two.
    EXPECT_EQ(w.Tree()->selectionModel()->selectedRows().size(), 2);
    QTest::mouseClick(w.Map(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(w.Tree()->selectionModel()->selectedRows().size(), 2);
    QTest::mouseClick(w.Map(), Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(w.Selected(), file);

    // A right click on a row that is not selected makes it the only selection.
    QTest::mouseClick(w.Map(), Qt::LeftButton, Qt::ControlModifier, QPoint(6, 6));
    // The Ctrl click left its row current, so this notes the file at (6, 6) before the plain click
    // moves the selection back to the middle. The right click must then make this row the only one
    // selected.
    const TNodeId corner = model.NodeOf(w.Tree()->selectionModel()->currentIndex());
    QTest::mouseClick(w.Map(), Qt::LeftButton, Qt::NoModifier, middle);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(6, 6), w.Map()->mapToGlobal(QPoint(6, 6)));
    DismissNextMenu();
    QApplication::sendEvent(w.Map(), &menu);
    EXPECT_EQ(w.Selected(), corner);
}

// A right click soon after the pointer came: the hint's delay must not run out under the menu.
TEST(WindowTreemap, NoHintIsShownOrPendingWhileTheContextMenuIsOpen) {
    TScannedWindow w;
    const QPoint middle(w.Map()->width() / 2, w.Map()->height() / 2);
    const auto* hintDelay = Find<QTimer>(w.Window->Treemap(), "timMapHint");
    QTest::mouseMove(w.Map(), middle);
    // Without a running delay the final check would pass for the wrong reason, so the test stops
    // here if the hover did not start it.
    ASSERT_TRUE(hintDelay->isActive());
    // Starts as true so that a menu that does not open, and so runs no answer, fails the test.
    bool hintUnderMenu = true;
    AnswerNextMenu([&](QMenu& menu) {
        hintUnderMenu = hintDelay->isActive() || QToolTip::isVisible();
        menu.close();
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, middle, w.Map()->mapToGlobal(middle));
    QApplication::sendEvent(w.Map(), &menu);
    EXPECT_FALSE(hintUnderMenu);
}

TEST(WindowTreemap, ATreeSelectionIsFramedInWhite) {
    TScannedWindow w;
    EXPECT_EQ(WhitePixels(w.Map()->grab().toImage()), 0);
    const TFolderTreeModel& model = w.Window->TreeModel();
    const QModelIndex folder = model.index(0, 0, model.TopIndex());
    w.Tree()->selectionModel()->select(folder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    const TMapRect* block = w.Window->Treemap().RectOfRow(model.NodeOf(folder));
    ASSERT_NE(block, nullptr);
    const QImage framed = w.Map()->grab().toImage();
    // A one-pixel outline has about 2 * (W + H) pixels, so the limit is half of it: a 200 by 100
    // block needs more than 300 of roughly 600. The next check pins the frame to the block's left
    // edge at half height.
    EXPECT_GT(WhitePixels(framed), static_cast<int>(block->W + block->H));
    EXPECT_EQ(framed.pixel(static_cast<int>(block->X), static_cast<int>(block->Y + block->H / 2)), 0xFFFFFFFFu);
}

TEST(WindowTreemap, F9HidesAndShowsWithoutDrawingAgain) {
    TScannedWindow w;
    // QImage gives new image data a new cache key, so an equal key later means the very same
    // picture was kept, which comparing pixels could not show.
    const qint64 first = w.Window->Treemap().Picture().cacheKey();
    auto* show = Find<QAction>(*w.Window, "actShowTreemap");
    show->trigger();
    EXPECT_TRUE(Find<QWidget>(*w.Window, "panTreemap")->isHidden());
    show->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(Find<QWidget>(*w.Window, "panTreemap")->isHidden());
    EXPECT_EQ(w.Window->Treemap().Picture().cacheKey(), first);
    // Without Rebuild the same size draws nothing.
    w.Window->Treemap().DrawTreemap(false);
    EXPECT_EQ(w.Window->Treemap().Picture().cacheKey(), first);

    // A scan with the map hidden fills the file types and draws nothing; showing the map then
    // draws it.
    show->trigger();
    QTest::keyClick(w.Window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*w.Window));
    EXPECT_EQ(Find<QTreeView>(*w.Window, "vstExt")->model()->rowCount(), 4);
    EXPECT_FALSE(w.Window->Treemap().ActiveTreemap());
    EXPECT_TRUE(w.Window->Treemap().Picture().isNull());
    show->trigger();
    EXPECT_TRUE(MapDrawn(*w.Window));
    EXPECT_FALSE(w.Window->Treemap().Picture().isNull());
}

// Dragged through several sizes, the map is drawn again once the size settles, and then every
// point names the row a fresh layout at that size puts there.
TEST(WindowTreemap, AfterResizesSettleTheHitTestMatchesAFreshLayout) {
    TScannedWindow w;
    const QSize start = w.Window->size(), mapBefore = w.Map()->size();
    for (int step = 1; step <= 6; ++step) {
        // Each step is measured from the starting size, not the last one: step 6 asks for 222
        // pixels less width and 66 more height. Handling events in between lets the map see the
        // sizes one by one.
        w.Window->resize(start.width() - 37 * step, start.height() + 11 * step);
        QApplication::processEvents();
    }
    ASSERT_NE(w.Map()->size(), mapBefore) << "the window's resize reached the map";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return w.Window->Treemap().Picture().size() == w.Map()->size() && !w.Window->Treemap().DrawingRuns();
    }, 10000));

    const TFolderTreeModel& model = w.Window->TreeModel();
    TTreeRows fresh;
    // The fresh rows take over the model's sorting before they are filled, so both layouts start
    // from the same rows in the same order.
    fresh.SetSortState(model.Rows().SortColumn(), model.Rows().SortDescending());
    ASSERT_TRUE(fresh.Fill(model.Rows().Scan()));
    TFileColors colours;
    TTreemapDrawing drawing;
    drawing.Draw(fresh, colours, w.Map()->width(), w.Map()->height());
    int rowsHit = 0;
    for (int y = 0; y < w.Map()->height(); y += 7)
        for (int x = 0; x < w.Map()->width(); x += 7) {
            // The two ids come from separate TTreeRows and need not be equal for the same row, so
            // the comparison goes by path and kind, once both sides agree on hit or miss.
            const TNodeId expected = drawing.HitTest(fresh, x, y);
            const TNodeId shown = w.Window->Treemap().RowAt(QPoint(x, y));
            ASSERT_EQ(shown == kNoNode, expected == kNoNode) << x << "," << y;
            if (shown == kNoNode) continue;
            ++rowsHit;
            EXPECT_EQ(model.FullPath(shown).toStdU16String(), fresh.FullPath(expected)) << x << "," << y;
            EXPECT_EQ(model.Kind(shown), fresh.Kind(expected)) << x << "," << y;
        }
    // Guards against a loop that compared nothing but misses. A map of 700 by 210 pixels gives 100
    // * 30 = 3000 points, so 100 hits are a low bar.
    EXPECT_GT(rowsHit, 100);
}

TEST(WindowTreemap, SwatchIsACushionInTheTypesColour) {
    const QImage swatch = SwatchImage(30, 16, 0x0C509B);
    ASSERT_EQ(swatch.size(), QSize(30, 16));
    const QColor lit = swatch.pixelColor(3, 3), middle = swatch.pixelColor(15, 8);
    EXPECT_GT(middle.red(), middle.blue());  // red is the low byte
    // (3, 3) and (27, 13) lie opposite each other about the centre, so the brighter red at the
    // first shows that the light falls from the upper left.
    EXPECT_GT(lit.red(), swatch.pixelColor(27, 13).red());
    EXPECT_TRUE(SwatchImage(0, 16, 0x0C509B).isNull());
}

TEST(WindowTreemap, TheSplitterKeepsRoomForTheTreeAndTheMap) {
    auto window = MakeWindow({"dorvale"});
    ShowActive(*window);
    QApplication::processEvents();
    auto* splitter = Find<QSplitter>(*window, "spTreemap");
    EXPECT_EQ(splitter->sizes()[1], TTreemapPanel::kInitialHeight);
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    // Asks for a tree area of ten pixels, which the splitter has to raise to the minimum. The
    // second call squeezes the map to five in the same way.
    splitter->setSizes({10, total - 10});
    EXPECT_GE(splitter->sizes()[0], TTreemapPanel::kMinTreeAreaHeight);
    splitter->setSizes({total - 5, 5});
    EXPECT_GE(splitter->sizes()[1], TTreemapPanel::kMinHeight);
}

// A 5 GiB sparse file beside 3 MiB of data: with "Size on Disk" it leaves the map, its folder's
// share is none and the tree puts the data first; turned off, the sparse file is back.
TEST(WindowTreemap, SizeOnDiskTakesASparseFileOffTheMap) {
    TTempDir dir;
    std::filesystem::create_directories(dir.Path() + "/images");
    std::filesystem::create_directories(dir.Path() + "/docs");
    const std::string sparse = dir.Path() + "/images/disk.img";
    { std::ofstream create(sparse, std::ios::binary); }
    // Setting the length writes no data, so the file claims 5 * 2^30 = 5368709120 bytes yet needs
    // no blocks where holes are supported. The uint64_t keeps the shift from overflowing an int.
    std::filesystem::resize_file(sparse, uint64_t{5} << 30);
    WriteText(dir.Path() + "/docs/data.bin", std::string(3 << 20, 'x'));
    struct stat st {};
    // st_blocks counts allocated blocks; with some in use the size on disk is not zero, and the
    // expectations below would not hold.
    if (::stat(sparse.c_str(), &st) != 0 || st.st_blocks != 0) GTEST_SKIP() << "this file system fills sparse files";
    auto window = MakeWindow({"dorvale", dir.Path()});
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000)) << Status(*window).toStdString();
    QApplication::processEvents();
    const TFolderTreeModel& model = window->TreeModel();
    // Both lambdas ask the model afresh, so name(0) follows each new sorting, while images keeps
    // the folder's node id wherever its row moves.
    const auto child = [&](int k) { return model.index(k, kColFolder, model.TopIndex()); };
    const auto name = [&](int k) { return model.data(child(k), Qt::DisplayRole).toString(); };
    ASSERT_EQ(name(0), "images");
    const TNodeId images = model.NodeOf(child(0));
    const TTreemapPanel& map = window->Treemap();
    ASSERT_TRUE(MapDrawn(*window));
    ASSERT_NE(map.RectOfRow(images), nullptr);

    auto* onDisk = Find<QAction>(*window, "actSizeOnDisk");
    onDisk->trigger();
    ASSERT_TRUE(MapDrawn(*window));
    EXPECT_EQ(map.RectOfRow(images), nullptr);
    EXPECT_EQ(Find<QLabel>(*window, "lblTreemapCaption")->text(), "Treemap: sizes on disk");
    EXPECT_EQ(name(0), "docs");
    EXPECT_EQ(model.Rows().Share(images), 0);

    onDisk->trigger();
    ASSERT_TRUE(MapDrawn(*window));
    EXPECT_NE(map.RectOfRow(images), nullptr);
    EXPECT_EQ(name(0), "images");
}

}  // namespace
}  // namespace dorvale
