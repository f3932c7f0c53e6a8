// Zooming the treemap into a folder of a real scanned tree: the commands and their keys, the
// double click, the tree's current row following the map and the map following the tree, the
// status text, and what rescans and removals on disk do to the zoom.
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "menu_support.h"
#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// a/b/c two levels below a, x beside b, z beside a.
void MakeDeepTree(const TTempDir& dir) {
    fs::create_directories(dir.File("a/b/c"));
    fs::create_directories(dir.File("a/x"));
    fs::create_directories(dir.File("z"));
    WriteText(dir.File("a/b/c/c1.txt"), std::string(4000, 'c'));
    WriteText(dir.File("a/b/c/c2.jpg"), std::string(3000, 'c'));
    WriteText(dir.File("a/b/b1.bin"), std::string(2000, 'b'));
    WriteText(dir.File("a/x/x1.txt"), std::string(5000, 'x'));
    WriteText(dir.File("z/z1.txt"), std::string(9000, 'z'));
    WriteText(dir.File("top.bin"), std::string(1000, 't'));
}

struct TZoomWindow {
    TTempDir Dir;
    std::unique_ptr<TfrmDorvaleMain> Window;

    TZoomWindow() {
        MakeDeepTree(Dir);
        Window = MakeWindow({"dorvale", Dir.Path()});
        ShowActive(*Window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status(*Window).startsWith("Scan completed in "); }, 10000));
        EXPECT_TRUE(WaitForScan(*Window));
        QApplication::processEvents();
    }
    const TFolderTreeModel& Model() const { return Window->TreeModel(); }
    QTreeView* Tree() const { return Find<QTreeView>(*Window, "vst"); }
    QWidget* Map() const { return Find<QWidget>(*Window, "pbTreemap"); }
    TNodeId Root() const { return Window->TreemapZoom().Root(); }
    TNodeId Current() const { return Model().NodeOf(Tree()->currentIndex()); }
    std::string Shown() const { return Find<QLabel>(*Window, "sbTreemapRoot")->toolTip().toStdString(); }
    std::string TreemapOf(TNodeId row) const { return "Treemap of " + Model().FullPath(row).toStdString(); }
    bool Enabled(const char* command) const { return Find<QAction>(*Window, command)->isEnabled(); }

    // The first row in tree order whose path is the folder's path followed by `relative`.
    TNodeId Row(const std::string& relative) const {
        const QString want = Model().FullPath(kTopNode) + "/" + QString::fromStdString(relative);
        std::vector<TNodeId> pending{kTopNode};
        while (!pending.empty()) {
            const TNodeId n = pending.front();
            pending.erase(pending.begin());
            if (Model().FullPath(n) == want) return n;
            for (uint32_t k = 0; k < Model().Rows().ChildCount(n); ++k) pending.push_back(Model().Rows().Child(n, k));
        }
        ADD_FAILURE() << relative;
        return kNoNode;
    }
    void MakeCurrent(TNodeId row) const {
        Tree()->selectionModel()->setCurrentIndex(Model().IndexOf(row),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
    }
    void Press(Qt::Key key) const {
        QTest::keyClick(Tree(), key, Qt::ControlModifier);
        QApplication::processEvents();
    }
    TNodeId FolderOf(TNodeId row) const {
        while (Model().Kind(row) == TRowKind::File || Model().Kind(row) == TRowKind::FileGroup)
            row = Model().Node(row).Parent;
        return row;
    }
    bool IsBelow(TNodeId row, TNodeId folder) const {
        for (TNodeId p = Model().Node(row).Parent; p != kNoNode; p = Model().Node(p).Parent)
            if (p == folder) return true;
        return false;
    }
    // The map's drawing runs on a thread of its own: these wait for its picture.
    const TMapRect* RectOf(TNodeId row) const {
        EXPECT_TRUE(Drawn());
        return Window->Treemap().RectOfRow(row);
    }
    TNodeId HitAt(int x, int y) const {
        EXPECT_TRUE(Drawn());
        return Window->Treemap().RowAt(QPoint(x, y));
    }
    bool Drawn() const {
        return QTest::qWaitFor([&] { return Window->Treemap().ActiveTreemap() && !Window->Treemap().DrawingRuns(); }, 10000);
    }
    // The zoomed row fills the map inside its frame.
    void ExpectFillsTheMap(TNodeId row) const {
        const TMapRect* whole = RectOf(row);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->W, Map()->width() - 2 * kMapFrame);
        EXPECT_EQ(whole->H, Map()->height() - 2 * kMapFrame);
    }
};

TEST(WindowTreemapZoom, TheCommandsZoomInOutAndToTheRootWithTheTreeInStep) {
    TZoomWindow w;
    const TNodeId a = w.Row("a"), b = w.Row("a/b"), c = w.Row("a/b/c"), z = w.Row("z");
    EXPECT_EQ(w.Root(), kTopNode);
    EXPECT_EQ(w.Shown(), w.TreemapOf(kTopNode));
    EXPECT_TRUE(Find<QLabel>(*w.Window, "sbTreemapRoot")->text().startsWith("Treemap of "));
    for (const char* command : {"actZoomOut", "actZoomToRoot"}) EXPECT_FALSE(w.Enabled(command)) << command;

    // A file's Zoom In zooms to its folder, which becomes the tree's current row.
    w.MakeCurrent(w.Row("a/b/c/c1.txt"));
    ASSERT_TRUE(w.Enabled("actZoomIn"));
    w.Press(Qt::Key_Plus);
    EXPECT_EQ(w.Root(), c);
    EXPECT_EQ(w.Current(), c);
    EXPECT_EQ(w.Shown(), w.TreemapOf(c));
    w.ExpectFillsTheMap(c);
    EXPECT_EQ(w.RectOf(z), nullptr);
    const TNodeId centre =
        w.HitAt(w.Map()->width() / 2, w.Map()->height() / 2);
    ASSERT_NE(centre, kNoNode);
    EXPECT_EQ(w.Model().Kind(centre), TRowKind::File);
    EXPECT_EQ(w.FolderOf(centre), c);
    EXPECT_FALSE(w.Enabled("actZoomIn")) << "the map already shows the current folder";

    w.Press(Qt::Key_Minus);
    EXPECT_EQ(w.Root(), b);
    EXPECT_EQ(w.Current(), c) << "the current row is still on the map";
    EXPECT_EQ(w.Shown(), w.TreemapOf(b));
    w.ExpectFillsTheMap(b);
    w.Press(Qt::Key_0);
    EXPECT_EQ(w.Root(), kTopNode);
    EXPECT_EQ(w.Shown(), w.TreemapOf(kTopNode));
    w.ExpectFillsTheMap(kTopNode);
    EXPECT_FALSE(w.Enabled("actZoomOut"));

    // A double click zooms to the folder of the file under it.
    w.MakeCurrent(a);
    w.Press(Qt::Key_Equal);
    ASSERT_EQ(w.Root(), a);
    const QPoint middle(w.Map()->width() / 2, w.Map()->height() / 2);
    const TNodeId under = w.FolderOf(w.HitAt(middle.x(), middle.y()));
    ASSERT_TRUE(w.IsBelow(under, a));
    QTest::mouseDClick(w.Map(), Qt::LeftButton, Qt::NoModifier, middle);
    QApplication::processEvents();
    EXPECT_EQ(w.Root(), under);
    EXPECT_EQ(w.Current(), under);
    w.ExpectFillsTheMap(under);
}

// The map's context menu offers the zoom for the row right-clicked.
TEST(WindowTreemapZoom, TheMapsContextMenuZoomsIntoTheFolderUnderThePointer) {
    TZoomWindow w;
    const QPoint middle(w.Map()->width() / 2, w.Map()->height() / 2);
    const TNodeId folder = w.FolderOf(w.HitAt(middle.x(), middle.y()));
    ASSERT_NE(folder, kTopNode);
    bool zoomOutOffered = true;
    AnswerNextMenu([&](QMenu& menu) {
        zoomOutOffered = EntryNamed(menu, "Zoom Out")->isEnabled();
        Choose(menu, EntryNamed(menu, "Zoom In"));
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, middle, w.Map()->mapToGlobal(middle));
    QApplication::sendEvent(w.Map(), &menu);
    QApplication::processEvents();
    EXPECT_FALSE(zoomOutOffered);
    EXPECT_EQ(w.Root(), folder);
    EXPECT_EQ(w.Current(), folder);
}

// A row chosen in the tree outside the map zooms out to the nearest folder holding both.
TEST(WindowTreemapZoom, TheMapZoomsOutToShowTheTreesCurrentRow) {
    TZoomWindow w;
    const TNodeId a = w.Row("a"), c = w.Row("a/b/c");
    w.MakeCurrent(c);
    w.Press(Qt::Key_Plus);
    ASSERT_EQ(w.Root(), c);
    w.MakeCurrent(w.Row("a/b/c/c2.jpg"));
    EXPECT_EQ(w.Root(), c) << "a row on the map keeps the zoom";
    w.MakeCurrent(w.Row("a/x/x1.txt"));
    EXPECT_EQ(w.Root(), a);
    EXPECT_EQ(w.Shown(), w.TreemapOf(a));
    w.ExpectFillsTheMap(a);
    w.MakeCurrent(w.Row("z/z1.txt"));
    EXPECT_EQ(w.Root(), kTopNode);
    // Clicking a rectangle selects a row on the map and keeps the zoom.
    w.MakeCurrent(c);
    w.Press(Qt::Key_Plus);
    ASSERT_TRUE(w.Drawn());
    QTest::mouseClick(w.Map(), Qt::LeftButton, Qt::NoModifier, QPoint(w.Map()->width() / 2, w.Map()->height() / 2));
    EXPECT_TRUE(w.IsBelow(w.Current(), c));
    EXPECT_EQ(w.Root(), c);
}

TEST(WindowTreemapZoom, ARescanShowsTheWholeMapAgain) {
    TZoomWindow w;
    w.MakeCurrent(w.Row("a/b"));
    w.Press(Qt::Key_Plus);
    ASSERT_NE(w.Root(), kTopNode);
    QTest::keyClick(w.Window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*w.Window));
    QApplication::processEvents();
    EXPECT_EQ(w.Root(), kTopNode);
    EXPECT_EQ(w.Shown(), w.TreemapOf(kTopNode));
    w.ExpectFillsTheMap(kTopNode);
    EXPECT_FALSE(w.Enabled("actZoomOut"));
    EXPECT_FALSE(w.Enabled("actZoomToRoot"));
}

// Files removed on disk reach the map through the folder monitor.
TEST(WindowTreemapZoom, ARemovalKeepsTheZoomUnlessItTakesTheZoomedFolder) {
    TZoomWindow w;
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Window->Monitor().FolderMon().Watching(); }, 10000));
    const TNodeId a = w.Row("a"), b = w.Row("a/b");
    w.MakeCurrent(b);
    w.Press(Qt::Key_Plus);
    ASSERT_EQ(w.Root(), b);
    const auto removedAndShown = [&](const std::string& relative) {
        const int refreshes = w.Window->Monitor().RefreshCount();
        fs::remove_all(w.Dir.File(relative));
        return QTest::qWaitFor([&] {
            return w.Window->Monitor().RefreshCount() > refreshes && !w.Window->Monitor().RefreshPending();
        }, 10000);
    };

    const TNodeId gone = w.Row("a/b/c/c2.jpg");
    ASSERT_TRUE(removedAndShown("a/b/c/c2.jpg"));
    EXPECT_EQ(w.Root(), b);
    w.ExpectFillsTheMap(b);
    EXPECT_EQ(w.RectOf(gone), nullptr);

    ASSERT_TRUE(removedAndShown("a/b"));
    EXPECT_EQ(w.Root(), a);
    EXPECT_EQ(w.Shown(), w.TreemapOf(a));
    w.ExpectFillsTheMap(a);
    EXPECT_EQ(w.RectOf(b), nullptr);
}

}  // namespace
}  // namespace dorvale
