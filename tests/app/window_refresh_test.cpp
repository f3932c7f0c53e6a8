// Refresh Folder in the window: F5 on a selected folder of a walk walks that folder again, the
// tree's totals then equal a whole walk's, the folder stays selected and the monitor goes on
// watching, new subfolders included; results that cannot be walked again offer no refresh.
#include <QAction>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>

#include "menu_support.h"
#include "snapshot.h"
#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// Walks the folder without a window, as the reference that the window's totals are compared with.
// It reads the disk as it is at the call, so call it once the files are at rest.
std::unique_ptr<TNTFS_FILES> WholeWalk(const std::string& root) {
    auto walk = TNTFS_FILES::CreateSlow(root);
    walk->ProcessMFTRecords();
    // The sizes are summed up the tree before the sort, which orders by them.
    walk->CalculateDirSizes(false);
    walk->SortTreeSizeOrder();
    return walk;
}

// Returns a window whose first scan is over. The wait is an EXPECT because an ASSERT cannot return
// from a function with a value; after a timeout the test fails but still gets its window.
std::unique_ptr<TfrmDorvaleMain> ScannedWindow(const std::string& target) {
    auto window = MakeWindow({"dorvale", target});
    ShowActive(*window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window) && !window->ScanInProgress(); }, 20000));
    return window;
}

TEST(WindowRefresh, F5OnASelectedFolderWalksItAgainAndTheMonitorStaysOn) {
    TTempDir dir;
    const std::string root = dir.Path() + "/scanned";
    MakeSmallTree(root);
    auto window = ScannedWindow(root);
    // The monitor has to be watching before the generation is noted below, or its first start
    // could be taken for the restart after the refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().FolderMon().Watching(); }, 20000));
    EXPECT_TRUE(Find<QAction>(*window, "actRefreshFolder")->isEnabled());
    const TFolderTreeModel& model = window->TreeModel();
    // The pointer is read again after the refresh, so the test relies on the root record staying
    // in place while a subtree is replaced.
    const TMFT_RECORD* top = model.RootRecord();
    ASSERT_EQ(top->SubFoldersNumFiles, 16);
    auto* tree = Find<QTreeView>(*window, "vst");
    tree->setCurrentIndex(ChildNamed(model, model.TopIndex(), "d0"));
    tree->setFocus();

    // A cleanup from a shell, with what the monitor does not apply: new, grown, a new folder.
    fs::remove(root + "/d0/f0.txt");
    WriteText(root + "/d0/f2.txt", std::string(100, 'x'));
    WriteText(root + "/d0/new.txt", "1234567890");
    fs::create_directories(root + "/d0/sub");
    WriteText(root + "/d0/sub/z", "123");
    // Noted before F5, since the old watch may still report that it is watching; a higher number
    // tells the new watch from it.
    const uint64_t generation = window->Monitor().FolderMon().Generation();
    // The listener holds its own share of the counter, so the counter lives as long as the window
    // can still call it, even though this local goes first at the end of the test.
    const auto replaced = std::make_shared<int>(0);
    window->Result().Listen([replaced](TResultChange c) { *replaced += c == TResultChange::Replaced; });
    QTest::keyClick(tree, Qt::Key_F5);
    // One file went, two came and f2.txt was only rewritten: 16 - 1 + 2 = 17. The key press merely
    // starts the walk, so the end of the scan is awaited too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->SubFoldersNumFiles == 17 && !window->ScanInProgress(); }, 20000))
        << Status(*window).toStdString();
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    EXPECT_EQ(*replaced, 1) << "a new scan would first have emptied the result";
    // Walked after the refresh, so both totals describe the same state of the disk, with sub/z
    // still in it.
    auto whole = WholeWalk(root);
    EXPECT_EQ(top->SubFoldersNumDirs, whole->Root()->SubFoldersNumDirs);
    EXPECT_EQ(top->SubFoldersTotSize, whole->Root()->SubFoldersTotSize);
    EXPECT_EQ(top->SubFoldersTotSizeAlloc, whole->Root()->SubFoldersTotSizeAlloc);
    EXPECT_EQ(model.data(tree->currentIndex(), Qt::DisplayRole).toString(), "d0");

    // Watching again, the refreshed folder's new subfolder too.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window->Monitor().FolderMon().Generation() > generation && window->Monitor().FolderMon().Watching();
    }, 20000));
    fs::remove(root + "/d0/sub/z");
    // Removing z takes the count from 17 back to 16, which happens only if the new subfolder is
    // watched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->SubFoldersNumFiles == 16 && !window->Monitor().RefreshPending(); },
                                20000));
    // The reference was walked while z was there, so its three bytes are taken off here.
    EXPECT_EQ(top->SubFoldersTotSize, whole->Root()->SubFoldersTotSize - 3);
}

// The tree's menu on a folder below the top, with the subfolder's file list already shown.
TEST(WindowRefresh, TheTreesMenuRefreshesTheFolderUnderIt) {
    TTempDir dir;
    MakeSmallTree(dir.Path());
    auto window = ScannedWindow(dir.Path());
    const TFolderTreeModel& model = window->TreeModel();
    const TMFT_RECORD* top = model.RootRecord();
    auto* tree = Find<QTreeView>(*window, "vst");
    const QModelIndex d2 = ChildNamed(model, model.TopIndex(), "d2");
    // A row under a collapsed parent has no rectangle in the view, and the menu is asked for at
    // the centre of this one.
    tree->expand(d2);
    const QModelIndex inner = ChildNamed(model, d2, "inner");
    ASSERT_TRUE(inner.isValid());
    WriteText(dir.Path() + "/d2/inner/h", std::string(4000, 'h'));
    // The answer must be waiting before the signal below opens the menu.
    AnswerNextMenu([](QMenu& menu) { Choose(menu, EntryNamed(menu, "Refresh Folder")); });
    // The signal carries a position in viewport coordinates, which is what visualRect gives.
    emit tree->customContextMenuRequested(tree->visualRect(inner).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->SubFoldersNumFiles == 17 && !window->ScanInProgress(); }, 20000))
        << Status(*window).toStdString();
    EXPECT_EQ(top->SubFoldersTotSize, WholeWalk(dir.Path())->Root()->SubFoldersTotSize);
    // The test itself made no row current, so the menu or the refresh must have moved the current
    // row to "inner".
    EXPECT_EQ(model.data(tree->currentIndex(), Qt::DisplayRole).toString(), "inner");
}

// The MFT is read whole anyway: a folder of a volume image refreshed is the image read again.
TEST(WindowRefresh, AFolderOfAVolumeImageIsTheWholeImageReadAgain) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    fs::copy_file(Fixture("win10-4k.ntfs"), dir.File("volume.ntfs"));
    auto window = ScannedWindow(dir.File("volume.ntfs"));
    ASSERT_NE(window->Scan(), nullptr) << Status(*window).toStdString();
    ASSERT_TRUE(Find<QAction>(*window, "actRefreshFolder")->isEnabled());
    const TFolderTreeModel& model = window->TreeModel();
    // The number is kept, not the record: the new scan replaces the whole result, and a record of
    // the old one must not be read afterwards.
    const int32_t files = model.RootRecord()->SubFoldersNumFiles;
    auto* tree = Find<QTreeView>(*window, "vst");
    QModelIndex folder;
    // Stops at the first child of the top row that is a folder; files and other kinds of rows are
    // passed over.
    for (int i = 0; i < model.rowCount(model.TopIndex()) && !folder.isValid(); ++i) {
        const QModelIndex row = model.index(i, 0, model.TopIndex());
        if (model.Kind(model.NodeOf(row)) == TRowKind::Folder) folder = row;
    }
    ASSERT_TRUE(folder.isValid());
    tree->setCurrentIndex(folder);
    tree->setFocus();
    // Emptied for the new scan, then its result: a refreshed subtree would be told once.
    const auto replaced = std::make_shared<int>(0);
    window->Result().Listen([replaced](TResultChange c) { *replaced += c == TResultChange::Replaced; });
    QTest::keyClick(tree, Qt::Key_F5);
    // Waiting for the second change matters, because after the first one the result is empty and
    // has no root record to read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *replaced == 2 && !window->ScanInProgress(); }, 20000));
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    EXPECT_EQ(model.RootRecord()->SubFoldersNumFiles, files);
}

TEST(WindowRefresh, ExportsAndSnapshotsOfferNoRefresh) {
    TTempDir dir;
    MakeSmallTree(dir.Path() + "/tree");
    auto walk = WholeWalk(dir.Path() + "/tree");
    TSnapshotInfo info;
    info.Target = dir.Path() + "/tree";
    info.Traits = walk->Traits();
    const std::string snapshot = dir.Path() + "/tree.dvsnap";
    std::string error;
    ASSERT_TRUE(WriteSnapshot(walk->Table(), info, snapshot, error)) << error;
    const std::string export_ = dir.Path() + "/server.json";
    WriteText(export_, "[1,2,{\"progname\":\"ncdu\"},\n[{\"name\":\"/srv\"},[{\"name\":\"sub\"},{\"name\":\"f\",\"asize\":7}]]]\n");
    std::vector<std::string> kept{snapshot, export_};
    // The dump joins the list only where its fixture exists, so the snapshot and the export are
    // tested without it too.
    if (fs::exists(Fixture("win10-4k.MFT"))) kept.push_back(Fixture("win10-4k.MFT"));
    for (const std::string& file : kept) {
        auto window = ScannedWindow(file);
        // The file must have opened first: with no result at all, a disabled refresh would say
        // nothing about this kind of file.
        ASSERT_NE(window->Scan(), nullptr) << file;
        EXPECT_FALSE(Find<QAction>(*window, "actRefreshFolder")->isEnabled()) << file;
    }
}

}  // namespace
}  // namespace dorvale
