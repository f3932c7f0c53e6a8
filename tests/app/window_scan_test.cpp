// Scans through the window: dumps, a volume image read through its MFT, folders walked.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QImage>
#include <QTreeView>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "command_output.h"
#include "dir_calls.h"
#include "scan_history.h"
#include "snapshot.h"
#include "temp_dir.h"
#include "tree_roles.h"
#include "window_support.h"

namespace dorvale {
namespace {

using std::chrono::milliseconds;

// Asking for the top row needs a tree; without one the text is empty, so a comparison fails
// instead of reading a missing row.
QString TopRowText(const TfrmDorvaleMain& window) {
    const TFolderTreeModel& model = window.TreeModel();
    return model.HasTree() ? model.data(model.TopIndex(), Qt::DisplayRole).toString() : QString();
}

// With `last` set the kind is ignored and the final entry is taken, which is where the dump entry
// stands. Otherwise the first entry of that kind is returned, or -1 if there is none.
int EntryOfKind(const TfrmDorvaleMain& window, int kind, bool last = false) {
    const auto* combo = Find<QComboBox>(window, "cbDrive");
    return last ? combo->count() - 1 : combo->findData(kind);
}

// True when both commands are on, so false means that at least one of them is off.
bool ItemCommandsEnabled(const TfrmDorvaleMain& window) {
    return Find<QAction>(window, "actCopyPath")->isEnabled() && Find<QAction>(window, "actDeleteRecycle")->isEnabled();
}

// Picks the dump entry the way a user does: the combo's choice starts the scan and opens the
// dialog, whose name filters it returns.
QStringList ScanDump(TfrmDorvaleMain& window, const std::string& file) {
    auto* combo = Find<QComboBox>(window, "cbDrive");
    const int dumpEntry = EntryOfKind(window, kDriveOther, true);
    // Setting the index in code does not emit activated, which Qt keeps for the user's choice; it
    // is emitted by hand below, and that starts the scan.
    combo->setCurrentIndex(dumpEntry);
    QStringList filters;
    // Prepared before activated is emitted, since the dialog opens during that call. The filters
    // are noted while the dialog exists.
    ChooseFileInNextDialog(file, &filters);
    emit combo->activated(dumpEntry);
    EXPECT_TRUE(WaitForScan(window));
    return filters;
}

// A folder of `folders` subfolders with `files` small files each.
void MakeTree(const std::string& root, int folders, int files) {
    // Each file holds one byte, and the root itself gets no files: 3 folders of 4 files make 12
    // files and 3 folders in the totals.
    for (int d = 0; d < folders; ++d) {
        const std::string folder = root + "/d" + std::to_string(d);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < files; ++f) WriteText(folder + "/f" + std::to_string(f) + ".txt", "x");
    }
}

// Whatever the scanner can read opens from the dump entry's dialog and from the command line.
void ExpectOpensFromTheDialogAndTheCommandLine(const std::string& target) {
    {
        // This window lives in the inner block alone and is gone before the second one is made, so
        // the command line case starts afresh.
        auto window = MakeWindow({"dorvale"});
        window->show();
        ScanDump(*window, target);
        EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << target << ": " << Status(*window).toStdString();
        ASSERT_NE(window->Scan(), nullptr) << target;
        EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24) << target;
    }
    // No dialog is answered here: the target comes from the arguments and the scan starts when the
    // window is first shown.
    auto window = MakeWindow({"dorvale", target});
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000)) << target;
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << target << ": " << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr) << target;
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24) << target;
    // A target from the command line also moves the combo to the dump entry, and no drive is
    // current, just as after the dialog.
    EXPECT_EQ(Find<QComboBox>(*window, "cbDrive")->currentIndex(), EntryOfKind(*window, kDriveOther, true));
    EXPECT_EQ(window->CurrentDrive(), "");
}

TEST(WindowScan, ADumpNamedWithoutExtensionOpens) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    // The copy has no extension, so its name gives no hint of what it holds.
    std::filesystem::copy_file(Fixture("win10-4k.MFT"), dir.File("voldump"));
    ExpectOpensFromTheDialogAndTheCommandLine(dir.File("voldump"));
}

TEST(WindowScan, AnUnmountedNtfsDeviceOpens) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    TTempDir dir;
    std::filesystem::copy_file(Fixture("win10-4k.ntfs"), dir.File("volume.ntfs"));
    // Prints the loop device it attached. Its error text is thrown away, so empty output means
    // that no device was to be had, and the test is skipped.
    const std::string loop = CommandOutput("losetup -f --show --read-only " + dir.File("volume.ntfs") + " 2>/dev/null");
    if (loop.empty()) GTEST_SKIP() << "no loop device available";
    // An ASSERT that fails in the helper leaves only the helper, so the device is still detached
    // on the next line.
    ExpectOpensFromTheDialogAndTheCommandLine(loop);
    CommandOutput("losetup -d " + loop);
}

// Runs the dump entry and notes the folder its dialog opened in, cancelling it.
QString DumpDialogFolder(TfrmDorvaleMain& window) {
    QString folder;
    // The handler writes into a local by reference, which works because the dialog opens and
    // closes within the emit below, before this function returns.
    AnswerNextDialog<QFileDialog>([&folder](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        // Rejecting keeps a scan from starting, so asking for the folder leaves the result as it
        // was.
        dialog.reject();
    });
    auto* combo = Find<QComboBox>(window, "cbDrive");
    combo->setCurrentIndex(EntryOfKind(window, kDriveOther, true));
    emit combo->activated(combo->currentIndex());
    return folder;
}

TEST(WindowScan, FileDialogsOpenInTheLastFolderUsedElseHome) {
    TTempDir dir;
    WriteText(dir.File("notes.txt"), "not a dump");
    auto window = MakeWindow({"dorvale"});
    window->show();
    // No file has been chosen yet, so there is no last folder and the home folder is used.
    EXPECT_EQ(DumpDialogFolder(*window), QDir::homePath());
    // The scan of this text file fails, but the folder it was chosen from is remembered all the
    // same.
    ScanDump(*window, dir.File("notes.txt"));
    EXPECT_TRUE(Status(*window).startsWith("Error: ")) << Status(*window).toStdString();
    EXPECT_EQ(DumpDialogFolder(*window), QString::fromStdString(dir.Path()));
    QString folder;
    AnswerNextDialog<QFileDialog>([&folder](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        dialog.reject();
    });
    Find<QAction>(*window, "actSelectFolder")->trigger();
    // The folder dialog starts in the folder that the dump dialog left behind, so the two share
    // one memory.
    EXPECT_EQ(folder, QString::fromStdString(dir.Path()));
}

TEST(WindowScan, ADumpOpensThroughTheDumpEntry) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    auto window = MakeWindow({"dorvale"});
    window->show();
    ScanDump(*window, Fixture("win10-4k.MFT"));
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    EXPECT_FALSE(Status(*window).contains("Cancelled"));
    ASSERT_NE(window->Scan(), nullptr);
    // The name of the top row comes from the dump and not from the path of the file that was
    // opened, hence a drive root with a backslash.
    EXPECT_EQ(TopRowText(*window), "C:\\");
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24);
    EXPECT_EQ(window->windowTitle(), "<MFT File> - Dorvale");
    EXPECT_EQ(window->CurrentDrive(), "");
    // A dump's paths are not on this machine: Copy Path only.
    EXPECT_TRUE(Find<QAction>(*window, "actCopyPath")->isEnabled());
    EXPECT_FALSE(Find<QAction>(*window, "actDeleteRecycle")->isEnabled());
    // Scan and Cancel take each other's place while a scan runs; once it is over, Scan has to be
    // back.
    EXPECT_TRUE(Find<QPushButton>(*window, "btnScan")->isVisible());
    EXPECT_FALSE(Find<QPushButton>(*window, "btnCancel")->isVisible());
    EXPECT_TRUE(Find<QLabel>(*window, "lblSpaceUsed")->text().endsWith(" MB"));
}

// An ncdu export opens like a dump: nothing to watch or rescan here, paths with "/".
TEST(WindowScan, AnNcduExportOpensThroughTheDumpEntry) {
    TTempDir dir;
    const std::string good = dir.Path() + "/server.json";
    // The byte 0xff is not valid UTF-8. A file name on Linux may contain it, so such a name must
    // not make the export unreadable.
    WriteText(good, "[1,2,{\"progname\":\"ncdu\"},\n[{\"name\":\"/srv/data\"},{\"name\":\"bad\xffname\",\"asize\":5,"
                    "\"dsize\":4096},[{\"name\":\"sub\"},{\"name\":\"f\",\"asize\":7,\"dsize\":8192}]]]\n");
    const std::string broken = dir.Path() + "/broken.json";
    WriteText(broken, "[1,2,{},\n[{\"name\":\"/srv\"},{\"asize\":5}]]");
    auto window = MakeWindow({"dorvale"});
    window->show();
    const QStringList filters = ScanDump(*window, good);
    EXPECT_TRUE(filters.contains("ncdu or gdu Export (*.json)")) << filters.join("|").toStdString();
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    EXPECT_EQ(TopRowText(*window), "/srv/data");
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 2);
    // Allocated size is the sum of the dsize values, 4096 + 8192 = 12288; the asize values would
    // give 5 + 7 = 12.
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersTotSizeAlloc, 12288u);
    EXPECT_EQ(window->CurrentDrive(), "");
    EXPECT_TRUE(Find<QAction>(*window, "actCopyPath")->isEnabled());
    for (const char* fileOperation : {"actOpen", "actExplorerHere", "actDeleteRecycle", "actDeleteNoRecycle"})
        EXPECT_FALSE(Find<QAction>(*window, fileOperation)->isEnabled()) << fileOperation;

    ScanDump(*window, broken);
    // The error points at the entry's opening brace: on the second line, the array bracket and the
    // folder's object take columns 1 to 16 and the comma column 17, so the nameless entry starts
    // at 18.
    EXPECT_EQ(Status(*window).toStdString(), "Error: Cannot read the ncdu export: line 2, column 18: an entry has no name");
    // The good export was still shown before this scan. A failed one must leave no result at all,
    // not the previous one.
    EXPECT_EQ(window->Scan(), nullptr);
}

// A snapshot opens like a dump, with the kept scan's root and separator and nothing to act on;
// a damaged one shows nothing.
TEST(WindowScan, ASnapshotOpensThroughTheDumpEntry) {
    TTempDir dir;
    MakeTree(dir.Path() + "/tree", 3, 4);
    // The kept scan is made without a window. Sizes are summed before the sort that uses them, and
    // the table is written in its finished state.
    auto walk = TNTFS_FILES::CreateSlow(dir.Path() + "/tree");
    walk->ProcessMFTRecords();
    walk->CalculateDirSizes(false);
    walk->SortTreeSizeOrder();
    TSnapshotInfo info;
    info.Target = dir.Path() + "/tree";
    // The traits travel with the snapshot, so that the reopened scan shows paths the way the walk
    // did.
    info.Traits = walk->Traits();
    const std::string kept = dir.Path() + "/tree.dvsnap";
    std::string error;
    ASSERT_TRUE(WriteSnapshot(walk->Table(), info, kept, error)) << error;
    auto window = MakeWindow({"dorvale"});
    window->show();
    const QStringList filters = ScanDump(*window, kept);
    EXPECT_TRUE(filters.contains("Dorvale Snapshot (*.dvsnap)")) << filters.join("|").toStdString();
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    // The top row names the folder that was walked, although the file opened is the snapshot next
    // to it.
    EXPECT_EQ(TopRowText(*window).toStdString(), dir.Path() + "/tree");
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 12);
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumDirs, 3);
    EXPECT_EQ(window->CurrentDrive(), "");
    EXPECT_TRUE(Find<QAction>(*window, "actCopyPath")->isEnabled());
    for (const char* fileOperation : {"actOpen", "actExplorerHere", "actDeleteRecycle", "actDeleteNoRecycle"})
        EXPECT_FALSE(Find<QAction>(*window, fileOperation)->isEnabled()) << fileOperation;

    const std::string cut = dir.Path() + "/cut.dvsnap";
    std::filesystem::copy_file(kept, cut);
    // Cuts the last five bytes off a copy, so the beginning is still that of a good snapshot and
    // the loss has to be noticed further on.
    std::filesystem::resize_file(cut, std::filesystem::file_size(kept) - 5);
    ScanDump(*window, cut);
    EXPECT_TRUE(Status(*window).contains("damaged or cut short")) << Status(*window).toStdString();
    // The good snapshot was open until now; the damaged one replaces it with nothing instead of a
    // partial tree.
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_FALSE(window->TreeModel().HasTree());
}

// Every walk is kept in the history as a snapshot, within the settings' count per target; a
// snapshot opened is a kept file already and adds none.
TEST(WindowScan, WalksAreKeptInTheHistory) {
    TTempDir dir, state;
    MakeTree(dir.Path() + "/tree", 2, 3);
    const std::string ini = dir.Path() + "/Dorvale3.ini";
    // The limit is below the number of scans made here: the first walk and two rescans give three,
    // of which two may stay.
    WriteText(ini, "[frmDorvaleMain]\nHistoryScansPerTarget=2\n");
    TFakeSystem system;
    system.StateHome = state.Path();
    // Settings and history are both led into temporary folders, so the test neither reads nor
    // changes the user's own.
    system.SettingsPath = ini;
    auto window = MakeWindow({"dorvale", dir.Path() + "/tree"}, system);
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 20000)) << Status(*window).toStdString();
    ASSERT_TRUE(WaitForScan(*window));
    for (int rescan = 0; rescan < 2; ++rescan) {
        QTest::keyClick(window.get(), Qt::Key_F5);
        // Each rescan has to end before the next F5, or two key presses might not make two scans.
        ASSERT_TRUE(WaitForScan(*window));
        ASSERT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
        // Even a scan over before its progress was taken.
        EXPECT_EQ(Find<QProgressBar>(*window, "ProgressBar1")->value(), 100);
    }
    // Closing waits for the snapshot still being written.
    window.reset();
    std::string folder;
    // ScansOf also fills in the folder where this target's snapshots lie; the name of a kept scan
    // is only complete together with it.
    const std::vector<TKeptScan> kept = TScanHistory(state.Path(), std::nullopt).ScansOf(dir.Path() + "/tree", folder);
    ASSERT_EQ(kept.size(), 2u);
    auto again = MakeWindow({"dorvale"}, system);
    again->show();
    ScanDump(*again, folder + "/" + kept.front().Name);
    ASSERT_TRUE(Status(*again).startsWith("Scan completed in ")) << Status(*again).toStdString();
    // Two folders of three files give 6, so the kept file holds the whole walk.
    EXPECT_EQ(again->TreeModel().RootRecord()->SubFoldersNumFiles, 6);
    // Closed before counting, so that a snapshot wrongly being written would be finished and show
    // up in the count.
    again.reset();
    EXPECT_EQ(TScanHistory(state.Path(), std::nullopt).ScansOf(dir.Path() + "/tree", folder).size(), 2u);
}

// Pixels of exactly `colour` inside `area` of the picture.
int CountColour(const QImage& picture, const QRect& area, const QColor& colour) {
    // QRect's bottom and right are the last row and column inside it, so the loops include them.
    // Blended edge pixels of a letter differ from the colour and do not count.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += picture.pixelColor(x, y) == colour;
    return n;
}

TEST(WindowScan, TheTreePaintsShareBarsAndDeletedRowsInRed) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    auto window = MakeWindow({"dorvale"});
    window->show();
    ScanDump(*window, Fixture("win10-4k.MFT"));
    const TFolderTreeModel& model = window->TreeModel();
    ASSERT_TRUE(model.HasTree());
    auto* tree = Find<QTreeView>(*window, "vst");
    const QRect topShare = tree->visualRect(model.index(0, 1, {}));
    const QRect firstChild = tree->visualRect(model.index(0, 2, model.TopIndex()));
    // The viewport is grabbed and not the whole tree, because visualRect is measured from the
    // viewport; with the header in the picture all rows would be shifted.
    QImage picture = tree->viewport()->grab().toImage();
    // The top row holds 100 %: its bar fills the cell after one indent step.
    const int indent = topShare.width() / 12;
    // Two pixels right of the indent must be in the bar and two pixels left of it still
    // background. The margin keeps both samples off the bar's edge.
    EXPECT_EQ(picture.pixelColor(topShare.left() + indent + 2, topShare.center().y()), QColor(157, 164, 255));
    EXPECT_EQ(picture.pixelColor(topShare.left() + indent - 2, topShare.center().y()), QColor(Qt::white));
    // Counted before the row is marked, so the red found later comes from the mark.
    EXPECT_EQ(CountColour(picture, firstChild, Qt::red), 0);

    // The flag is set straight on the record and no model signal is sent; the next grab paints
    // anew and reads it.
    model.Node(model.NodeOf(model.index(0, 0, model.TopIndex()))).Rec->Deleted = true;
    picture = tree->viewport()->grab().toImage();
    // Compares a number of pixels with a quarter of the width: in a cell 80 wide, more than 20
    // pixels must be pure red.
    EXPECT_GT(CountColour(picture, firstChild, Qt::red), firstChild.width() / 4);
}

// Every walked root starts with "/", which the tree's type-ahead search would jump to.
TEST(WindowScan, KeypadSlashClimbsOneLevelAPress) {
    TTempDir dir;
    MakeTree(dir.Path(), 2, 2);
    auto window = MakeWindow({"dorvale", dir.Path()});
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000));
    const TFolderTreeModel& model = window->TreeModel();
    ASSERT_TRUE(model.HasTree());
    auto* tree = Find<QTreeView>(*window, "vst");
    const QModelIndex folder = model.index(0, 0, model.TopIndex());
    tree->expand(folder);
    const QModelIndex file = model.index(0, 0, folder);
    ASSERT_TRUE(file.isValid());
    tree->setCurrentIndex(file);
    // Key presses need a focused tree in an active window, so the window is activated before the
    // focus is set.
    QApplication::setActiveWindow(window.get());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Slash, Qt::KeypadModifier);
    const QItemSelectionModel& selection = *tree->selectionModel();
    // From the file the key leads to its own folder. The next check rules out the top row, where a
    // type-ahead search for "/" would have landed.
    EXPECT_TRUE(selection.isRowSelected(folder.row(), folder.parent()));
    EXPECT_FALSE(selection.isRowSelected(0, {}));
    // Climbing remembers the child that was left, which gives the command something to go back to.
    EXPECT_TRUE(Find<QAction>(*window, "actReselectChild")->isEnabled());
    // The keypad asterisk undoes the climb and selects the file again.
    QTest::keyClick(tree, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_TRUE(selection.isRowSelected(file.row(), file.parent()));
    EXPECT_FALSE(selection.isRowSelected(folder.row(), folder.parent()));

    // Each press climbs one more level, up to the top row.
    QTest::keyClick(tree, Qt::Key_Slash, Qt::KeypadModifier);
    // Starting from the file once more, the first press reaches the folder and this one the top
    // row.
    QTest::keyClick(tree, Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_TRUE(selection.isRowSelected(model.TopIndex().row(), model.TopIndex().parent()));
    EXPECT_FALSE(selection.isRowSelected(folder.row(), folder.parent()));
}

TEST(WindowScan, AFailingDumpShowsTheErrorAndNoResult) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    auto window = MakeWindow({"dorvale"});
    window->show();
    ScanDump(*window, Fixture("truncated.MFT"));
    EXPECT_EQ(Status(*window), "Error: Did not read correct number of bytes");
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_FALSE(window->TreeModel().HasTree());
    EXPECT_FALSE(ItemCommandsEnabled(*window));
    // An error must end the scan like a success does, with the combo and the Scan button ready for
    // another try.
    EXPECT_TRUE(Find<QComboBox>(*window, "cbDrive")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*window, "btnScan")->isVisible());
}

TEST(WindowScan, ATableWithoutItsRootIsAnErrorWithNoResult) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    auto window = MakeWindow({"dorvale"});
    window->show();
    // The box appears while the scan below is being handled, so its answer has to be set up first;
    // an open box would hold the test.
    AnswerNextDialog<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.informativeText(), "MFT root not found!");
        box.accept();
    });
    ScanDump(*window, Fixture("noroot.MFT"));
    EXPECT_EQ(Status(*window), "Error: MFT root not found!");
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_FALSE(window->TreeModel().HasTree());
    EXPECT_FALSE(ItemCommandsEnabled(*window));
    // Space figures are taken back as well, so no number stands beside an empty tree.
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceUsed")->text(), "n/a");
}

TEST(WindowScan, ACancelledDialogChangesNothing) {
    auto window = MakeWindow({"dorvale"});
    window->show();
    auto* combo = Find<QComboBox>(*window, "cbDrive");
    combo->setCurrentIndex(combo->count() - 1);
    AnswerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    emit combo->activated(combo->count() - 1);
    // Status and title are still those of a fresh window, so no scan was begun before the dialog
    // gave its answer.
    EXPECT_EQ(Status(*window), "Ready...");
    EXPECT_EQ(window->windowTitle(), "Dorvale v3.10");
}

TEST(WindowScan, AFixedNtfsDriveIsReadThroughItsMftWhenVolumesMayBeOpened) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TFakeSystem system;
    // The fake drive's path is an image file, so reading "the volume" needs neither a real disk
    // nor special rights.
    system.Drives = {NtfsDrive(Fixture("win10-4k.ntfs"), "Windows")};
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    auto* combo = Find<QComboBox>(*window, "cbDrive");
    // The drive is offered as one to be read through its MFT; the next lines start the scan by
    // key, without the combo's activated signal.
    EXPECT_EQ(combo->itemData(0).toInt(), kDriveMft);
    combo->setCurrentIndex(0);
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*window));
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    // Slow mode is the folder walk. A walk could not list an image file, but this check names the
    // path taken.
    EXPECT_FALSE(window->Scan()->SlowMode());
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24);
    EXPECT_EQ(window->CurrentDrive(), Fixture("win10-4k.ntfs"));
    EXPECT_EQ(window->windowTitle(), "[" + QString::fromStdString(Fixture("win10-4k.ntfs")) + "] Windows - Dorvale");
    // The two shares do not fill the drive: 70 % and 25 % leave 5 % that is in neither.
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceUsedPerc")->text(), "(70.00%)");
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceFreePerc")->text(), "(25.00%)");
}

TEST(WindowScan, ShiftAtTheStartReadsEveryRecordThroughTheRecordQuery) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TFakeSystem system;
    system.Drives = {NtfsDrive(Fixture("win10-4k.ntfs"), "Windows")};
    // A shared counter, because the fake is handed to the window while the test keeps its own hold
    // on the number.
    system.ShiftQueries = std::make_shared<int>(0);
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    Find<QComboBox>(*window, "cbDrive")->setCurrentIndex(0);
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*window));
    // Shift is asked for once in the whole scan, so letting go of the key later cannot change how
    // the records are read.
    EXPECT_EQ(*system.ShiftQueries, 1);
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    // The same 24 files as when the table is read the usual way, so both ways of reading agree.
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24);
}

TEST(WindowScan, AChosenFolderThatIsADrivesRootIsScannedAsThatDrive) {
    TTempDir dir;
    TFakeSystem system;
    // The drive's path is the very folder that is chosen below, so the choice can be matched to a
    // drive.
    system.Drives = {NtfsDrive(dir.Path(), "Data")};
    auto window = MakeWindow({"dorvale"}, system);
    window->show();
    auto* combo = Find<QComboBox>(*window, "cbDrive");
    const int folderEntry = EntryOfKind(*window, kFolderEntry);
    combo->setCurrentIndex(folderEntry);
    ChooseFileInNextDialog(dir.Path());
    emit combo->activated(folderEntry);
    // The combo moves from the folder entry to the drive's, the first in the list.
    EXPECT_EQ(combo->currentIndex(), 0);
    // Read through the MFT, which this folder has not: the volume cannot be opened, and says so.
    EXPECT_TRUE(Status(*window).startsWith("Error: Could not open volume ")) << Status(*window).toStdString();
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_EQ(window->windowTitle(), "Dorvale v3.10");
}

// Folder walks: these pass once the folder walk is part of the engine.
TEST(WindowScan, WithoutTheRightToOpenVolumesANtfsDriveIsWalked) {
    TTempDir dir;
    MakeTree(dir.Path(), 2, 3);
    TFakeSystem system;
    system.Drives = {NtfsDrive(dir.Path(), "Data")};
    system.Admin = false;
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    // No entry is picked before F5, so the scan takes the one the window starts with, which is
    // this drive.
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*window));
    ASSERT_NE(window->Scan(), nullptr) << Status(*window).toStdString();
    // The drive is listed as NTFS, yet the walk is used: the missing right decides here, not the
    // file system.
    EXPECT_TRUE(window->Scan()->SlowMode());
    EXPECT_EQ(window->CurrentDrive(), dir.Path());
}

TEST(WindowScan, AFolderOnTheCommandLineIsScannedWhenTheWindowIsFirstShown) {
    TTempDir dir;
    MakeTree(dir.Path(), 3, 4);
    // The trailing slash is given on purpose of the check on the top row below, which expects the
    // path without it.
    auto window = MakeWindow({"dorvale", dir.Path() + "/"});
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000));
    ASSERT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    EXPECT_EQ(TopRowText(*window), QString::fromStdString(dir.Path()));
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 12);
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumDirs, 3);
    EXPECT_EQ(window->windowTitle(), QString::fromStdString(dir.Path()) + " - Dorvale");
    const auto* combo = Find<QComboBox>(*window, "cbDrive");
    EXPECT_EQ(combo->currentData().toInt(), kFolderEntry);
    EXPECT_EQ(Find<QLabel>(*window, "lblDrive")->text(), "<Folder>");
    EXPECT_EQ(Find<QLabel>(*window, "lblDriveSerial")->text(), QString::fromStdString(dir.Path()));
    // A folder has no capacity of its own, so total space reads "n/a" and the percentage stays
    // empty.
    EXPECT_EQ(Find<QLabel>(*window, "lblTotalSpace")->text(), "n/a");
    EXPECT_EQ(Find<QLabel>(*window, "lblSpaceUsedPerc")->text(), "");

    // F5 rescans the same folder without asking.
    WriteText(dir.File("d0/new.txt"), "new");
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*window));
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in "));
    // One file was added to the 12. No dialog is answered before F5, so the rescan has to know its
    // folder by itself.
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 13);
}

TEST(WindowScan, ALinkToAFolderShowsAsALinkWithItsTargetInTheHint) {
    TTempDir dir;
    MakeTree(dir.Path(), 1, 2);
    // The link stands beside the folder it points to, so one scan shows both kinds of row.
    std::filesystem::create_directory_symlink(dir.File("d0"), dir.File("toD0"));
    auto window = MakeWindow({"dorvale", dir.Path()});
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 10000));
    const TFolderTreeModel& model = window->TreeModel();
    QModelIndex link, folder;
    // The two rows are found by name, since their order depends on the tree's sorting.
    for (int r = 0; r < model.rowCount(model.TopIndex()); ++r) {
        const QModelIndex row = model.index(r, 0, model.TopIndex());
        if (row.data().toString() == "toD0") link = row;
        if (row.data().toString() == "d0") folder = row;
    }
    ASSERT_TRUE(link.isValid() && folder.isValid());
    EXPECT_EQ(link.data(IconRole).toInt(), static_cast<int>(TRowIcon::LinkFolder));
    EXPECT_EQ(folder.data(IconRole).toInt(), static_cast<int>(TRowIcon::Folder));

    auto* tree = Find<QTreeView>(*window, "vst");
    // The plain folder comes first, while no hint from the link can still be on show.
    for (const QModelIndex& row : {folder, link}) {
        const QPoint at = tree->visualRect(row).center();
        // The event is sent to the viewport, where item views handle hints. It carries the same
        // point twice, in the viewport's and in the screen's coordinates.
        QHelpEvent hint(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &hint);
        // sendEvent has finished by now, so the hint can be read at once; a hidden one counts as
        // empty text.
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        if (row == link) {
            EXPECT_EQ(shown, QString::fromStdString(dir.File("toD0") + "\nLink to: " + dir.File("d0")));
        } else {
            EXPECT_EQ(shown, "");
        }
    }
}

TEST(WindowScan, AMissingFolderOnTheCommandLineStartsNoScan) {
    auto window = MakeWindow({"dorvale", "/no/such/folder"});
    ShowActive(*window);
    // The first show's work runs from a zero timer posted before this one.
    bool activationDone = false;
    QTimer::singleShot(0, [&activationDone] { activationDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&activationDone] { return activationDone; }, 20000));
    // By now a scan of an existing folder would have changed the status, so this text shows that
    // none was started.
    EXPECT_EQ(Status(*window), "Ready...");
    EXPECT_EQ(window->Scan(), nullptr);
}

// The walk's folders after the first few are opened only once the test let them, so that
// Cancel lands while most of the tree is still to be read.
class THeldWalk : public TDirCalls {
public:
    int OpenAt(int dirFd, const char* name, int flags) override {
        // The first five calls pass and the sixth is the first to wait. The count is atomic
        // because it is raised before the lock is taken.
        if (++FOpened > 5) {
            std::unique_lock hold(FLock);
            // The condition is checked before sleeping, so a release that came earlier is not
            // missed. After ten seconds the folder is opened anyway, which keeps a failed test
            // from hanging.
            FLetGo.wait_for(hold, std::chrono::seconds(10), [this] { return FReleased; });
        }
        return TDirCalls::OpenAt(dirFd, name, flags);
    }
    void Release() {
        // The flag changes under the lock, so a walker cannot check it, miss the wake-up and then
        // sleep. It stays set, and later calls pass without waiting.
        const std::lock_guard hold(FLock);
        FReleased = true;
        FLetGo.notify_all();
    }

private:
    std::atomic<int> FOpened{0};
    std::mutex FLock;
    std::condition_variable FLetGo;
    bool FReleased = false;
};

TEST(WindowScan, CancelDuringALargeWalkKeepsWhatWasRead) {
    TTempDir dir;
    MakeTree(dir.Path(), 60, 200);
    // Declared before the window and therefore destroyed after it, since the system holds only a
    // pointer to it.
    THeldWalk walk;
    TFakeSystem system;
    system.WalkCalls = &walk;
    auto window = MakeWindow({"dorvale", dir.Path()}, system);
    window->show();
    auto* cancel = Find<QPushButton>(*window, "btnCancel");
    const std::vector<QAction*> longWork = {Find<QAction>(*window, "actScan"), Find<QAction>(*window, "actSelectFolder"),
                                            Find<QAction>(*window, "miDumpMFT"), Find<QAction>(*window, "actRestartAsAdmin")};
    const auto enabled = [&] {
        return std::count_if(longWork.begin(), longWork.end(), [](const QAction* a) { return a->isEnabled(); });
    };
    // Stays -1 if the clicker finds no moment during the scan, which is told apart from 0, the
    // expected number of enabled commands.
    long enabledWhileScanning = -1;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // The timer also fires before the scan and after it; those turns do nothing.
        if (!cancel->isVisible() || !Status(*window).startsWith("Scanning...")) return;
        // The window answers while the walk waits on its thread.
        enabledWhileScanning = enabled();
        // The cancel comes before the release. The other way round, the walk could run on and
        // perhaps finish before it hears of the cancel.
        cancel->click();
        walk.Release();
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, so the clicker gets
    // its turn as soon as the scan shows.
    clicker.start(0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScanEnded(*window); }, 20000));
    // Repeats the release for the case that the clicker had no turn; doing it twice changes
    // nothing.
    walk.Release();
    ASSERT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    EXPECT_TRUE(Status(*window).endsWith(" (Cancelled)")) << Status(*window).toStdString();
    ASSERT_TRUE(window->TreeModel().HasTree());
    // A whole walk would count 60 * 200 = 12000 files. Fewer, together with a tree, means that the
    // part already read was kept.
    EXPECT_LT(window->TreeModel().RootRecord()->SubFoldersNumFiles, 60 * 200);
    EXPECT_EQ(enabledWhileScanning, 0) << "commands that start long work wait for the scan";
    // All four commands are back, so cancelling frees them just as a finished scan does.
    EXPECT_EQ(enabled(), static_cast<long>(longWork.size()));
}

TEST(WindowScan, ClosingDuringAScanStopsItAndThenCloses) {
    TTempDir dir;
    MakeTree(dir.Path(), 60, 200);
    auto window = MakeWindow({"dorvale", dir.Path()});
    window->show();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Asks again on each turn of the timer while the scan runs, so closing must bear being
        // asked more than once.
        if (window->ScanInProgress()) window->close();
    });
    closer.start(0);
    window->activateWindow();
    // The window goes only after the scan has stopped, so its disappearance is awaited and not
    // expected right after close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000));
    // A hidden window with a scan still running would leave the walk working on a result that is
    // about to be destroyed.
    EXPECT_FALSE(window->ScanInProgress());
}

}  // namespace
}  // namespace dorvale
