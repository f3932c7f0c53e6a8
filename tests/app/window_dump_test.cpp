// File > "Dump MFT File": its checks, the dialog, the overwrite question, the dump itself
// (byte for byte the command-line program's), and failures that leave nothing behind.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMessageBox>
#include <cstring>
#include <filesystem>

#include "temp_dir.h"
#include "tmpfs_mount.h"
#include "window_support.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

struct TAnswered {
    QStringList Messages;  // heading|text of every message box, in order
};

// Answers every message box of the next dump with `button` (the overwrite question) or OK.
std::shared_ptr<TAnswered> AnswerMessages(int count, QMessageBox::StandardButton button = QMessageBox::Ok) {
    auto answered = std::make_shared<TAnswered>();
    for (int i = 0; i < count; ++i)
        AnswerNextDialog<QMessageBox>([answered, button](QMessageBox& box) {
            answered->Messages << box.text() + "|" + box.informativeText();
            QAbstractButton* chosen = box.button(button) ? box.button(button) : box.button(QMessageBox::Ok);
            chosen->click();
        });
    return answered;
}

std::unique_ptr<TfrmDorvaleMain> WindowOnTheImage(const TFakeSystem& base = {},
                                                  const std::string& image = Fixture("win10-4k.ntfs")) {
    TFakeSystem system = base;
    system.Drives = {NtfsDrive(image, "Windows")};
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    Find<QComboBox>(*window, "cbDrive")->setCurrentIndex(0);
    return window;
}

void Dump(TfrmDorvaleMain& window) {
    Find<QAction>(window, "miDumpMFT")->trigger();
    QTest::qWait(0);
}

// Nothing but the files a test put there: no temporary file is left beside the output.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WindowDump, TheDumpOfAnImageIsTheCommandLineProgramsDump) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    auto window = WindowOnTheImage();
    ChooseFileInNextDialog(dir.File("volume.MFT"));
    const auto answered = AnswerMessages(1);
    Dump(*window);
    EXPECT_EQ(answered->Messages, QStringList{"Information|MFT data dumped to file " + QString::fromStdString(dir.File("volume.MFT"))});
    EXPECT_EQ(Status(*window), "MFT data dump complete.");
    EXPECT_TRUE(ReadText(dir.File("volume.MFT")) == ReadText(Fixture("win10-4k.MFT")));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"volume.MFT"});
    EXPECT_EQ(window->Scan(), nullptr);
}

TEST(WindowDump, TheDefaultSuffixIsAdded) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    auto window = WindowOnTheImage();
    ChooseFileInNextDialog(dir.File("volume"));
    AnswerMessages(1);
    Dump(*window);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"volume.MFT"});
}

TEST(WindowDump, AnsweringNoToTheOverwriteQuestionLeavesTheFileAlone) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    WriteText(dir.File("old.MFT"), "old dump");
    auto window = WindowOnTheImage();
    ChooseFileInNextDialog(dir.File("old.MFT"));
    const auto answered = AnswerMessages(1, QMessageBox::No);
    Dump(*window);
    EXPECT_EQ(answered->Messages, QStringList{"Warning|File exists - overwrite?"});
    EXPECT_EQ(Status(*window), "MFT dump cancelled...");
    EXPECT_EQ(ReadText(dir.File("old.MFT")), "old dump");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"old.MFT"});
}

TEST(WindowDump, AnsweringYesReplacesTheFile) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    WriteText(dir.File("old.MFT"), "old dump");
    auto window = WindowOnTheImage();
    ChooseFileInNextDialog(dir.File("old.MFT"));
    AnswerMessages(2, QMessageBox::Yes);
    Dump(*window);
    EXPECT_TRUE(ReadText(dir.File("old.MFT")) == ReadText(Fixture("win10-4k.MFT")));
}

// Replacing the volume being read would lose it: the dump says so and leaves it whole.
TEST(WindowDump, TheVolumeItselfIsNoOutputEvenWhenReplacingIsAllowed) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    const std::string image = dir.File("volume.ntfs");
    fs::copy_file(Fixture("win10-4k.ntfs"), image);
    auto window = WindowOnTheImage({}, image);
    ChooseFileInNextDialog(image);
    const auto answered = AnswerMessages(2, QMessageBox::Yes);
    Dump(*window);
    ASSERT_EQ(answered->Messages.size(), 2);
    EXPECT_TRUE(answered->Messages[1].contains("itself; the dump would replace it")) << answered->Messages[1].toStdString();
    EXPECT_TRUE(ReadText(image) == ReadText(Fixture("win10-4k.ntfs")));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"volume.ntfs"});
}

TEST(WindowDump, ACancelledDialogWritesNothing) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    auto window = WindowOnTheImage();
    const QString before = Status(*window);
    AnswerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    Dump(*window);
    EXPECT_EQ(Status(*window), before);
    EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(WindowDump, TheProgressTextGivesMegabytesWithOneDecimal) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const int64_t mb = 1048576;
    EXPECT_EQ(DumpProgressStatus(0, 0, 0, us), "Dumping file 0% (0.0/0.0 MB)");
    EXPECT_EQ(DumpProgressStatus(45, 123 * mb + mb / 2, 274 * mb, us), "Dumping file 45% (123.5/274.0 MB)");
    EXPECT_EQ(DumpProgressStatus(99, 1234 * mb, 2048 * mb, us), "Dumping file 99% (1,234.0/2,048.0 MB)");
}

// Closing the window while the dump runs cancels it: nothing is left behind and no message comes.
TEST(WindowDump, ClosingTheWindowCancelsTheDump) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    auto window = WindowOnTheImage();
    TfrmDorvaleMain* target = window.get();
    AnswerNextDialog<QFileDialog>([target, &dir](QFileDialog& dialog) {
        if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
        dialog.selectFile(QString::fromStdString(dir.File("volume.MFT")));
        // Arrives once the dump runs and lets window events in.
        QMetaObject::invokeMethod(target, &QWidget::close, Qt::QueuedConnection);
        dialog.QDialog::accept();
    });
    Dump(*window);
    EXPECT_EQ(Status(*window), "MFT dump cancelled...");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::qWait(0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// Without the rights, or on an entry that is no NTFS drive, only the warning comes.
TEST(WindowDump, TheChecksComeBeforeTheDialog) {
    TTempDir dir;
    MakeWindow({"dorvale"});  // the catalogs are loaded
    const struct {
        bool Admin;
        bool NtfsEntry;
        QString Message;
    } cases[] = {
        {false, true, "Warning|Please restart Dorvale with root rights to dump the MFT file"},
        {true, false, "Warning|Please select an NTFS formatted drive."},
    };
    for (const auto& c : cases) {
        TFakeSystem system;
        system.Admin = c.Admin;
        system.Drives = {NtfsDrive(dir.Path(), "Data")};
        auto window = MakeWindow({"dorvale"}, system);
        ShowActive(*window);
        auto* combo = Find<QComboBox>(*window, "cbDrive");
        combo->setCurrentIndex(c.NtfsEntry ? 0 : combo->count() - 1);
        const auto answered = AnswerMessages(1);
        Dump(*window);
        EXPECT_EQ(answered->Messages, QStringList{c.Message});
        EXPECT_TRUE(Names(dir.Path()).empty());
    }
}

// A drive that cannot be opened as a volume ends the command with the reason; the status
// does not stay at "please wait" and no file is made.
TEST(WindowDump, AVolumeThatCannotBeOpenedIsReported) {
    TTempDir dir;
    fs::create_directories(dir.File("drive"));
    fs::create_directories(dir.File("out"));
    TFakeSystem system;
    system.Drives = {NtfsDrive(dir.File("drive"), "Data")};
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    Find<QComboBox>(*window, "cbDrive")->setCurrentIndex(0);
    ChooseFileInNextDialog(dir.File("out/volume.MFT"));
    const auto answered = AnswerMessages(1);
    Dump(*window);
    ASSERT_EQ(answered->Messages.size(), 1);
    EXPECT_TRUE(answered->Messages[0].startsWith("Error|MFT dump failed: ")) << answered->Messages[0].toStdString();
    EXPECT_TRUE(Status(*window).startsWith("MFT dump failed: ")) << Status(*window).toStdString();
    EXPECT_TRUE(Names(dir.File("out")).empty());
    EXPECT_TRUE(Find<QWidget>(*window, "panTop")->isEnabled());
}

TEST(WindowDump, AFullDiskKeepsTheOldDumpAndSaysWhy) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    // A file system too small for the dump.
    const TTmpfsMount disk("size=64k,mode=0755");
    if (disk.Path().empty()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    WriteText(disk.File("old.MFT"), "old dump");
    auto window = WindowOnTheImage();
    ChooseFileInNextDialog(disk.File("old.MFT"));
    const auto answered = AnswerMessages(2, QMessageBox::Yes);
    Dump(*window);
    ASSERT_EQ(answered->Messages.size(), 2);
    EXPECT_TRUE(answered->Messages[1].startsWith("Error|MFT dump failed: No space left on device"))
        << answered->Messages[1].toStdString();
    EXPECT_TRUE(Status(*window).startsWith("MFT dump failed: No space left on device")) << Status(*window).toStdString();
    EXPECT_EQ(ReadText(disk.File("old.MFT")), "old dump");
    EXPECT_EQ(Names(disk.Path()), std::vector<std::string>{"old.MFT"});
    EXPECT_TRUE(Find<QWidget>(*window, "panTop")->isEnabled());
}

// Run as root, a link chosen as the output is refused, and so is a device node.
TEST(WindowDump, AsRootALinkOrADeviceIsNoOutput) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    if (::geteuid() != 0) GTEST_SKIP() << "the refusal applies to root only";
    TTempDir dir;
    WriteText(dir.File("precious"), "keep");
    fs::create_symlink(dir.File("precious"), dir.File("link.MFT"));
    // The null device under another name: writing into it would lose nothing.
    ASSERT_EQ(::mknod(dir.File("device.MFT").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << std::strerror(errno);
    for (const std::string& output : {dir.File("link.MFT"), dir.File("device.MFT")}) {
        auto window = WindowOnTheImage();
        ChooseFileInNextDialog(output);
        const auto answered = AnswerMessages(1);
        Dump(*window);
        ASSERT_EQ(answered->Messages.size(), 1);
        EXPECT_TRUE(answered->Messages[0].startsWith("Error|Not written to a link or device file: " +
                                                     QString::fromStdString(output)))
            << answered->Messages[0].toStdString();
    }
    EXPECT_EQ(ReadText(dir.File("precious")), "keep");
    EXPECT_TRUE(fs::is_symlink(dir.File("link.MFT")));
    EXPECT_TRUE(fs::is_character_file(dir.File("device.MFT")));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"device.MFT", "link.MFT", "precious"}));
}

// Run through pkexec, the dump belongs to the user who asked for it.
TEST(WindowDump, AsRootThroughPkexecTheDumpIsTheUsers) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    TTempDir dir;
    qputenv("PKEXEC_UID", "65534");
    auto window = WindowOnTheImage();
    ChooseFileInNextDialog(dir.File("volume.MFT"));
    AnswerMessages(1);
    Dump(*window);
    qunsetenv("PKEXEC_UID");
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("volume.MFT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

}  // namespace
}  // namespace dorvale
