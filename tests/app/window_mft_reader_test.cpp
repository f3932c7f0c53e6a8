// An NTFS drive the window may not open, read through the one-shot MFT reader. pkexec is a
// script of the test's own, started by its absolute path as /usr/bin/pkexec would be: it runs
// the reader it is given (a stand-in streaming a real dump, or dorvale-cli itself on a loop
// device), or answers as pkexec does when the user declines.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "loop_fixture.h"
#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

const QString kNotAuthorised = "; Reading the MFT was not authorised; the drive was walked instead";

std::string WriteScript(const std::string& path, const std::string& body) {
    WriteText(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// A pkexec in `programs` that notes every start (its own path and arguments, one line) and
// then runs `body`.
std::string FakePkexec(const TTempDir& programs, const std::string& body) {
    return WriteScript(programs.File("pkexec"),
                       "echo \"$0 $*\" >> '" + programs.File("starts") + "'\n" + body);
}

std::vector<std::string> Starts(const TTempDir& programs) {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(programs.File("starts")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void AnswerTheReaderOffer(QMessageBox::StandardButton answer) {
    AnswerNextDialog<QMessageBox>([answer](QMessageBox& box) {
        EXPECT_EQ(box.informativeText(), "Read the MFT with root rights?\n\nThe MFT read this way also holds the contents "
                                         "of small files, which NTFS stores inside the MFT.");
        box.button(answer)->click();
    });
}

// Fails and closes every message box that comes while it lives.
class TNoQuestions {
public:
    TNoQuestions() {
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "asked: " << box->informativeText().toStdString();
                box->QDialog::done(QDialog::Rejected);
            }
        });
        FTimer.start(10);
    }

private:
    QTimer FTimer;
};

// A window without administrator rights on an NTFS drive at `mountPoint` of `device`.
std::unique_ptr<TfrmDorvaleMain> ReaderWindow(const std::string& mountPoint, const std::string& pkexec,
                                              const std::string& reader, const std::string& device = "/dev/loop9") {
    TFakeSystem system;
    system.Drives = {NtfsDrive(mountPoint, "Windows")};
    system.Drives[0].Device = device;
    system.Admin = false;
    system.Pkexec = pkexec;
    system.MftReaderProgram = reader;
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    return window;
}

// F5 as the user presses it, the window active again after the last question; the scan runs on
// its own thread, so this waits for its end.
void ScanAnswering(TfrmDorvaleMain& window, QMessageBox::StandardButton answer) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    AnswerTheReaderOffer(answer);
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_TRUE(WaitForScan(window));
}

TEST(WindowMftReader, TheStreamedDumpIsScannedLikeADump) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir drive, programs;
    const std::string pkexec = FakePkexec(programs, "exec \"$@\"");
    const std::string reader = WriteScript(programs.File("reader"), "exec cat '" + Fixture("win10-4k.MFT") + "'");
    auto window = ReaderWindow(drive.Path(), pkexec, reader);
    ScanAnswering(*window, QMessageBox::Yes);
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    EXPECT_FALSE(window->Scan()->SlowMode());
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24);
    EXPECT_EQ(window->CurrentDrive(), "");
    EXPECT_EQ(Find<QProgressBar>(*window, "ProgressBar1")->maximum(), 100);
    EXPECT_TRUE(Find<QPushButton>(*window, "btnScan")->isEnabled());
    EXPECT_EQ(Starts(programs), std::vector<std::string>{pkexec + " " + reader + " dump-mft /dev/loop9 -"});
}

TEST(WindowMftReader, TheRealReaderStreamsAnNtfsBlockDevice) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
    const TLoopDevice loop(Fixture("win10-4k.ntfs"));
    if (loop.Device().empty()) GTEST_SKIP() << "no loop device could be set up";
    TTempDir drive, programs;
    auto window = ReaderWindow(drive.Path(), FakePkexec(programs, "exec \"$@\""), DORVALE_CLI, loop.Device());
    ScanAnswering(*window, QMessageBox::Yes);
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24);
}

TEST(WindowMftReader, DecliningTheOfferWalksTheDrive) {
    TTempDir drive, programs;
    WriteText(drive.File("a.txt"), "abc");
    auto window = ReaderWindow(drive.Path(), FakePkexec(programs, "exit 1"), "/bin/true");
    ScanAnswering(*window, QMessageBox::No);
    ASSERT_NE(window->Scan(), nullptr) << Status(*window).toStdString();
    EXPECT_TRUE(window->Scan()->SlowMode());
    EXPECT_EQ(window->CurrentDrive(), drive.Path());
    EXPECT_TRUE(Starts(programs).empty());
}

// pkexec says "Error executing command as another user: Not authorized" and, last, "This
// incident has been reported."; or that no agent could ask. Its status tells, not its words.
TEST(WindowMftReader, ARefusedReaderIsSaidInOneLineAndTheDriveIsWalked) {
    for (const int status : {126, 127}) {
        TTempDir drive, programs;
        WriteText(drive.File("a.txt"), "abc");
        const std::string pkexec = FakePkexec(
            programs, "printf 'Error executing command as another user: Not authorized\\n\\nThis incident has been "
                      "reported.\\n' >&2; exit " + std::to_string(status));
        auto window = ReaderWindow(drive.Path(), pkexec, "/bin/true");
        ScanAnswering(*window, QMessageBox::Yes);
        const QString shown = Status(*window);
        EXPECT_TRUE(shown.startsWith("Scan completed in ") && shown.endsWith(kNotAuthorised))
            << status << ": " << shown.toStdString();
        EXPECT_FALSE(shown.contains('\n'));
        ASSERT_NE(window->Scan(), nullptr);
        EXPECT_TRUE(window->Scan()->SlowMode());
        EXPECT_EQ(window->Scan()->FileList().size(), 2u);
        EXPECT_EQ(window->CurrentDrive(), drive.Path());
        EXPECT_EQ(window->Monitor().WhatToWatch, drive.Path());
    }
}

TEST(WindowMftReader, AfterARefusalOnlyTheUsersOwnScanAsksAgain) {
    TTempDir drive, programs;
    auto window = ReaderWindow(drive.Path(), FakePkexec(programs, "exit 126"), "/bin/true");
    ScanAnswering(*window, QMessageBox::Yes);
    ASSERT_EQ(Starts(programs).size(), 1u);
    {
        // The window's own scans, as of a drive named on the command line.
        const TNoQuestions none;
        for (int scan = 0; scan < 2; ++scan) {
            window->actScanExecute(TScanSender::None);
            ASSERT_TRUE(WaitForScan(*window));
        }
    }
    EXPECT_EQ(Starts(programs).size(), 1u);
    EXPECT_TRUE(Status(*window).endsWith(kNotAuthorised)) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    EXPECT_TRUE(window->Scan()->SlowMode());
    ScanAnswering(*window, QMessageBox::Yes);
    EXPECT_EQ(Starts(programs).size(), 2u);
    // Declining the question counts as a refusal too.
    ScanAnswering(*window, QMessageBox::No);
    const TNoQuestions none;
    window->actScanExecute(TScanSender::None);
    ASSERT_TRUE(WaitForScan(*window));
    EXPECT_EQ(Starts(programs).size(), 2u);
}

TEST(WindowMftReader, WithoutPkexecTheDriveIsWalkedAndTheStatusSaysWhy) {
    TTempDir drive, programs;
    auto window = ReaderWindow(drive.Path(), programs.File("no-pkexec"), "/bin/true");
    const TNoQuestions none;
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForScan(*window));
    ASSERT_NE(window->Scan(), nullptr) << Status(*window).toStdString();
    EXPECT_TRUE(window->Scan()->SlowMode());
    EXPECT_TRUE(
        Status(*window).endsWith("; Reading the MFT needs pkexec, which is not installed; the drive was walked instead"))
        << Status(*window).toStdString();
}

TEST(WindowMftReader, AFailedReaderShowsItsErrorAndNoResult) {
    TTempDir drive, programs;
    auto window = ReaderWindow(
        drive.Path(), FakePkexec(programs, "echo 'dorvale-cli: /dev/loop9 is not a block device' >&2; exit 1"),
        "/bin/true");
    ScanAnswering(*window, QMessageBox::Yes);
    EXPECT_EQ(Status(*window), "Error: dorvale-cli: /dev/loop9 is not a block device");
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_TRUE(Find<QPushButton>(*window, "btnScan")->isEnabled());
}

char ProcessState(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const auto paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// The reader as root is out of reach of our signals and may be busy for long: Cancel returns
// the window at once, and the reader, once it ends, does not stay a zombie.
TEST(WindowMftReader, CancelLetsTheReaderGoAtOnceAndItIsReapedWhenItEnds) {
    TTempDir drive, programs;
    const std::string pidFile = programs.File("pid");
    const std::string pkexec = FakePkexec(
        programs, "trap '' TERM; echo $$ > '" + pidFile + ".new'; mv '" + pidFile + ".new' '" + pidFile +
                      "'; exec sleep 1000");
    auto window = ReaderWindow(drive.Path(), pkexec, "/bin/true");
    auto* cancel = Find<QPushButton>(*window, "btnCancel");
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (cancel->isVisible() && ::access(pidFile.c_str(), F_OK) == 0) cancel->click();
    });
    clicker.start(10);
    ScanAnswering(*window, QMessageBox::Yes);
    clicker.stop();
    EXPECT_EQ(Status(*window), "Cancelled");
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_FALSE(window->ScanInProgress());
    const pid_t pid = std::stoi(ReadText(pidFile));
    const char running = ProcessState(pid);
    EXPECT_TRUE(running != 0 && running != 'Z') << "Cancel waited for the reader to end: " << running;
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessState(pid) == 0; }, 10000))
        << "the ended reader is left a zombie: " << ProcessState(pid);
}

}  // namespace
}  // namespace dorvale
