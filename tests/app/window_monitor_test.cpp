// The folder monitor in the window, on both back ends: removals strike rows through at once
// and one refresh 250 ms after a burst corrects the totals; moving to the trash is a removal;
// the monitor is re-armed after a rescan, stopped while a scan runs, and says in the status
// bar when the watch limit is reached or changes overflowed.
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "fed_watch.h"
#include "temp_dir.h"
#include "tmpfs_mount.h"
#include "tree_roles.h"
#include "window_support.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// Removes files below a scanned folder and checks that the window's result follows: struck-out
// rows, lowered totals and the number of refreshes. The fixture runs its tests once per back end
// and hands out a window that has finished its scan and is watching; the two tests at the end
// stand apart from it and cover the note in the status bar. Changes arrive through the event loop
// at no fixed moment, so the tests wait for a condition, for up to 20 seconds, instead of
// sleeping. Totals are read through the root record, which a refresh updates in place and a rescan
// replaces.
bool StruckOut(const TFolderTreeModel& model, const QModelIndex& index) {
    return model.data(index, StruckOutRole).toBool();
}

class WindowMonitor : public ::testing::TestWithParam<TWatchBackend> {
protected:
    // Inotify works in the plain temporary folder. Fanotify marks a whole file system, so it gets
    // a tmpfs of its own, which takes root rights. A skip here returns at once and keeps the test
    // body from running on an empty Scanned path.
    void SetUp() override {
        Root = FTemp.Path();
        if (GetParam() == TWatchBackend::Fanotify) {
            if (!MayMarkFileSystems()) GTEST_SKIP() << "fanotify needs CAP_SYS_ADMIN (run as root)";
            FMount = std::make_unique<TTmpfsMount>();
            if (FMount->Path().empty()) GTEST_SKIP() << "cannot mount a tmpfs to mark";
            Root = FMount->Path();
        }
        // The scan covers a subfolder, which leaves room beside it on the same file system for
        // things that must not be scanned, such as the trash test's data folder.
        Scanned = Root + "/scanned";
        MakeSmallTree(Scanned);
    }

    std::unique_ptr<TfrmDorvaleMain> ScanWindow(size_t maxWatches = 0) {
        auto window = MakeWindow({"dorvale", Scanned});
        TWatchOptions options;
        options.Backend = GetParam();
        options.MaxWatches = maxWatches;
        // Set before the window is shown and the event loop runs, so that the monitor starts with
        // the back end under test.
        window->Monitor().FolderMon().SetWatchOptions(options);
        ShowActive(*window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 20000));
        // The end of the scan and the start of the watch are separate moments; a file removed
        // between them could go unnoticed. EXPECT is used because ASSERT cannot leave a function
        // that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Monitor().FolderMon().Watching(); }, 20000));
        return window;
    }

    // The count alone is not enough: with another refresh pending the totals could still change
    // after the wait. False means the 20 seconds ran out.
    static bool Refreshed(TfrmDorvaleMain& window, int count) {
        return QTest::qWaitFor([&] { return window.Monitor().RefreshCount() >= count && !window.Monitor().RefreshPending(); },
                               20000);
    }

    TTempDir FTemp;
    // Stays null for inotify. The window is local to the test body, so it is gone before the mount
    // is.
    std::unique_ptr<TTmpfsMount> FMount;
    std::string Root;
    std::string Scanned;
};

TEST_P(WindowMonitor, RemovalsStrikeRowsThroughAndOneRefreshCorrectsTheTotals) {
    auto window = ScanWindow();
    const TFolderTreeModel& model = window->TreeModel();
    const TMFT_RECORD* root = model.RootRecord();
    ASSERT_EQ(16, root->SubFoldersNumFiles);
    // Copied now, since the refresh changes the root record itself.
    const uint64_t size = root->SubFoldersTotSize;
    // d1's rows exist before the removal, d2's are made after it.
    auto* tree = Find<QTreeView>(*window, "vst");
    const QModelIndex d1 = ChildNamed(model, model.TopIndex(), "d1");
    ASSERT_TRUE(d1.isValid());
    tree->expand(d1);
    // The first row under d1 is the one that groups its files. It has no removal of its own to
    // report, so it must take its state from the folder.
    const QModelIndex d1Files = model.index(0, 0, d1);
    ASSERT_TRUE(d1Files.isValid());
    ASSERT_FALSE(StruckOut(model, d1Files));

    // The burst takes 5 files with d1, 2 from d0 and 1 with d2/inner, so 8 of the 16 remain.
    fs::remove_all(Scanned + "/d1");
    fs::remove(Scanned + "/d0/f0.txt");
    fs::remove(Scanned + "/d0/f1.txt");
    fs::remove_all(Scanned + "/d2/inner");
    ASSERT_TRUE(QTest::qWaitFor([&] { return StruckOut(model, d1); }, 20000));
    EXPECT_TRUE(StruckOut(model, d1Files)) << "the file-group row of a removed folder";
    // Every removal counted, and no refresh still to come.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Waiting for the pending flag as well makes the refresh count below final.
        return root->SubFoldersNumFiles == 16 - 5 - 2 - 1 && !window->Monitor().RefreshPending();
    }, 20000));
    EXPECT_EQ(1, window->Monitor().RefreshCount()) << "a burst gives one refresh";
    // Five files of 5 bytes, two of 5 and one of 10: the total drops by 45 bytes.
    EXPECT_EQ(size - 5 * 5 - 2 * 5 - 10, root->SubFoldersTotSize);

    // d2 itself was not removed and must stay plain, while the row of its removed subfolder is
    // struck out as soon as it is made.
    const QModelIndex d2 = ChildNamed(model, model.TopIndex(), "d2");
    tree->expand(d2);
    const QModelIndex inner = ChildNamed(model, d2, "inner");
    ASSERT_TRUE(inner.isValid());
    EXPECT_TRUE(StruckOut(model, inner)) << "a row made after the removal";
    EXPECT_FALSE(StruckOut(model, d2));
}

TEST_P(WindowMonitor, AFileMovedToTheTrashIsARemoval) {
    // The home trash lies below XDG_DATA_HOME. Placed on the scanned folder's file system but
    // outside the scan, it makes the move a rename out of the watched tree, and the user's own
    // trash is left alone.
    const std::string dataHome = Root + "/data-home";
    fs::create_directories(dataHome);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
    auto window = ScanWindow();
    const TMFT_RECORD* root = window->TreeModel().RootRecord();
    ASSERT_TRUE(QFile::moveToTrash(QString::fromStdString(Scanned + "/d0/f3.txt")));
    EXPECT_TRUE(Refreshed(*window, 1));
    EXPECT_EQ(15, root->SubFoldersNumFiles);
    // A null array means the variable was not set, which differs from set but empty, so it is
    // unset again instead of being given an empty value.
    if (saved.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", saved);
}

TEST_P(WindowMonitor, ARescanReArmsTheMonitorOnTheNewResult) {
    auto window = ScanWindow();
    const uint64_t first = window->Monitor().FolderMon().Generation();
    WriteText(Scanned + "/d0/new.txt", "new");
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().FolderMon().Watching(); }, 20000));
    // Watching() would be true of the old watch too; the higher generation proves that the monitor
    // was armed anew.
    EXPECT_GT(window->Monitor().FolderMon().Generation(), first);
    // Fetched only after the rescan, because the new scan has a table of its own. Its 17th file is
    // new.txt, which the first result did not hold, so removing it tests the new table.
    const TMFT_RECORD* root = window->TreeModel().RootRecord();
    ASSERT_EQ(17, root->SubFoldersNumFiles);
    fs::remove(Scanned + "/d0/new.txt");
    ASSERT_TRUE(Refreshed(*window, 1));
    EXPECT_EQ(16, root->SubFoldersNumFiles);
}

TEST_P(WindowMonitor, RemovalsDuringAScanTouchNoTable) {
    // 40 folders of 100 files add 4000 files, so that the rescan lasts long enough for removals to
    // fall into it.
    for (int d = 0; d < 40; ++d) {
        const std::string folder = Scanned + "/many" + std::to_string(d);
        fs::create_directories(folder);
        for (int f = 0; f < 100; ++f) WriteText(folder + "/x" + std::to_string(f), "x");
    }
    auto window = ScanWindow();
    // A rescan; while it runs on its thread, files go away.
    int removed = 0;
    QTimer remover;
    QObject::connect(&remover, &QTimer::timeout, [&] {
        // Ticks before and after the scan do nothing. During it each tick removes one folder, so
        // the removals are spread over the scan, and the last index used is 39.
        if (!window->ScanInProgress() || removed >= 40) return;
        fs::remove_all(Scanned + "/many" + std::to_string(removed++));
    });
    remover.start(0);
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*window));
    remover.stop();
    ASSERT_TRUE(ScanEnded(*window));
    // Without this the test could pass with no removal during the scan, having shown nothing.
    ASSERT_GT(removed, 0) << "nothing went away while the scan ran";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().FolderMon().Watching(); }, 20000));
    EXPECT_EQ(0, window->Monitor().RefreshCount());
    // Watching again: the next removal applies to the new table, and it alone; whatever the
    // scan's removals left to deliver comes before it.
    fs::remove(Scanned + "/d0/f0.txt");
    ASSERT_TRUE(Refreshed(*window, 1));
    EXPECT_EQ(1, window->Monitor().RefreshCount());
    std::vector<std::u16string> deleted;
    // The list can hold null entries. Names are built from pointer and length, not read up to a
    // terminator.
    for (const TMFT_RECORD* r : window->Scan()->FileList())
        if (r && r->Deleted) deleted.emplace_back(r->Filename, r->FilenameLen);
    // None of the files that went away during the scan may be marked here, though they are missing
    // from the disk.
    EXPECT_EQ(deleted, std::vector<std::u16string>{u"f0.txt"});
}

// With the empty prefix the names read WindowMonitor.<test>/Inotify and /Fanotify, so one back end
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(, WindowMonitor, ::testing::Values(TWatchBackend::Inotify, TWatchBackend::Fanotify),
                         [](const auto& info) {
                             return std::string(info.param == TWatchBackend::Inotify ? "Inotify" : "Fanotify");
                         });

TEST(WindowMonitorNotes, TheWatchLimitShowsInTheStatusBarAndWatchedFoldersStillReport) {
    TTempDir dir;
    MakeSmallTree(dir.Path());
    auto window = MakeWindow({"dorvale", dir.Path()});
    TWatchOptions options;
    options.Backend = TWatchBackend::Inotify;
    // The tree has several folders, so a single watch is sure to reach the limit.
    options.MaxWatches = 1;
    window->Monitor().FolderMon().SetWatchOptions(options);
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 20000));
    auto* note = Find<QLabel>(*window, "sbTreeMonitor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, 20000));
    EXPECT_EQ("Folder watch limit reached: removals in some folders are not shown", note->text());
    fs::remove_all(dir.File("d1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().RefreshCount() == 1; }, 20000));
    // The removal of d1 with its 5 files still arrives: 16 - 5 = 11.
    EXPECT_EQ(11, window->TreeModel().RootRecord()->SubFoldersNumFiles);
}

TEST(WindowMonitorNotes, AnOverflowSaysSoAndWhatArrivedStillApplies) {
    TTempDir dir;
    MakeSmallTree(dir.Path());
    auto window = MakeWindow({"dorvale", dir.Path()});
    // Shared between the test and the watch, so the test can still deliver events after the window
    // has taken the options.
    auto feed = std::make_shared<TFedWatch::TFeed>();
    window->Monitor().FolderMon().SetWatchOptions(FedWatchOptions(feed));
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().FolderMon().Watching(); }, 20000));
    // Nothing is removed on disk: the event alone must bring the total from 16 to 15. It comes
    // together with the overflow note, so both have to be handled from one delivery.
    feed->Feed({{"d0/f0.txt", TWatchAction::Removed}}, kNoteOverflow);
    auto* note = Find<QLabel>(*window, "sbTreeMonitor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible() && window->Monitor().RefreshCount() == 1; }, 20000));
    EXPECT_EQ("Too many changes at once: some removals are not shown; scan again to see them", note->text());
    EXPECT_EQ(15, window->TreeModel().RootRecord()->SubFoldersNumFiles);
    // A new scan starts without the old note.
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*window));
    ASSERT_TRUE(ScanEnded(*window));
    EXPECT_FALSE(note->isVisible());
}

}  // namespace
}  // namespace dorvale
