// An NTFS drive the window may not open, read through the one-shot MFT reader: a stand-in
// command streams a real dump, as `pkexec dorvale-cli dump-mft DEVICE -` would.
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "temp_dir.h"
#include "window_support.h"

namespace dorvale {
namespace {

void AnswerTheReaderOffer(QMessageBox::StandardButton answer) {
    AnswerNextDialog<QMessageBox>([answer](QMessageBox& box) {
        EXPECT_EQ(box.informativeText(), "Read the MFT with administrator rights?");
        box.button(answer)->click();
    });
}

// A window without administrator rights on an NTFS drive, `answer` ready for the reader's offer.
std::unique_ptr<TfrmDorvaleMain> OfferReader(const std::string& mountPoint, std::vector<std::string> reader,
                                             QMessageBox::StandardButton answer) {
    TFakeSystem system;
    system.Drives = {NtfsDrive(mountPoint, "Windows")};
    system.Admin = false;
    system.MftReader = std::move(reader);
    auto window = MakeWindow({"dorvale"}, system);
    ShowActive(*window);
    AnswerTheReaderOffer(answer);
    return window;
}

std::unique_ptr<TfrmDorvaleMain> ScanThroughReader(const std::string& mountPoint, std::vector<std::string> reader,
                                                   QMessageBox::StandardButton answer) {
    auto window = OfferReader(mountPoint, std::move(reader), answer);
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(WaitForScan(*window));
    return window;
}

TEST(WindowMftReader, TheStreamedDumpIsScannedLikeADump) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    TTempDir dir;
    auto window = ScanThroughReader(dir.Path(), {"cat", Fixture("win10-4k.MFT")}, QMessageBox::Yes);
    EXPECT_TRUE(Status(*window).startsWith("Scan completed in ")) << Status(*window).toStdString();
    ASSERT_NE(window->Scan(), nullptr);
    EXPECT_FALSE(window->Scan()->SlowMode());
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 24);
    EXPECT_EQ(window->CurrentDrive(), "");
    EXPECT_EQ(Find<QProgressBar>(*window, "ProgressBar1")->maximum(), 100);
    EXPECT_TRUE(Find<QPushButton>(*window, "btnScan")->isEnabled());
}

TEST(WindowMftReader, DecliningTheOfferWalksTheDrive) {
    TTempDir dir;
    WriteText(dir.File("a.txt"), "abc");
    auto window = ScanThroughReader(dir.Path(), {"false"}, QMessageBox::No);
    ASSERT_NE(window->Scan(), nullptr) << Status(*window).toStdString();
    EXPECT_TRUE(window->Scan()->SlowMode());
    EXPECT_EQ(window->CurrentDrive(), dir.Path());
}

TEST(WindowMftReader, AFailedReaderShowsItsErrorAndNoResult) {
    TTempDir dir;
    auto window = ScanThroughReader(
        dir.Path(), {"sh", "-c", "echo 'Error executing command as another user: Not authorized' >&2; exit 127"},
        QMessageBox::Yes);
    EXPECT_EQ(Status(*window), "Error: Error executing command as another user: Not authorized");
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_TRUE(Find<QPushButton>(*window, "btnScan")->isEnabled());
}

TEST(WindowMftReader, CancelEndsTheReaderAndLeavesNoResult) {
    TTempDir dir;
    auto window = OfferReader(dir.Path(), {"yes", "endless"}, QMessageBox::Yes);
    auto* cancel = Find<QPushButton>(*window, "btnCancel");
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (cancel->isVisible()) cancel->click();
    });
    clicker.start(0);
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(WaitForScan(*window));
    EXPECT_EQ(Status(*window), "Cancelled");
    EXPECT_EQ(window->Scan(), nullptr);
    EXPECT_FALSE(window->ScanInProgress());
}

}  // namespace
}  // namespace dorvale
