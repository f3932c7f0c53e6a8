// What activation does to the window: nothing. Under a window manager every closed dialog
// activates the window again; the command line's folder is restored and scanned once, at the
// first show, and the once-a-day update check sends one request. Also run under Xvfb with
// openbox (run_under_window_manager.sh), where activation is the window manager's.
#include <QAction>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <ctime>

#include "http_test_server.h"
#include "ini_file.h"
#include "select_language.h"
#include "temp_dir.h"
#include "update_check_logic.h"
#include "window_support.h"

namespace dorvale {
namespace {

// A zero timer posted now runs after the work the last activation posted.
void LetPostedWorkRun() {
    bool done = false;
    QTimer::singleShot(0, [&done] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
}

TEST(WindowActivation, ClosedDialogsKeepWhatTheUserChoseAndOneUpdateRequestIsSent) {
    THttpTestServer server({{"/update.txt", {.Body = "VERSION=3.9\nINFOURL=https://example.org/new\n"}}});
    TTempDir dir;
    WriteText(dir.File("a.txt"), "aaaa");
    const TTempDir config;
    const std::string settings = config.File("Dorvale3.ini");
    WriteText(settings, "[frmDorvaleMain]\nLastUpdateCheck=0\nUpdateEndpoint=" +
                            server.Url("/update.txt").toStdString() + "\n");
    TFakeSystem system;
    system.SettingsPath = settings;
    auto window = MakeWindow({"dorvale", dir.Path()}, system);
    QSignalSpy sent(&window->Update(), &TUpdateHost::RequestSent);
    QSignalSpy finished(&window->Update(), &TUpdateHost::CheckFinished);
    ShowActive(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window).startsWith("Scan completed in "); }, 10000))
        << Status(*window).toStdString();
    EXPECT_EQ(sent.count(), 1);
    // Stored as it left, before any answer.
    EXPECT_EQ(TIniFile(settings).ReadString("frmDorvaleMain", "LastUpdateCheck", ""),
              std::to_string(LocalDayNumber(std::time(nullptr))));

    const TNTFS_FILES* scanned = window->Scan();
    auto* pages = Find<QTabWidget>(*window, "PageControl1");
    pages->setCurrentIndex(1);
    Find<QRadioButton>(*window, "rbMatchPath")->setChecked(true);
    WriteText(dir.File("b.txt"), "a rescan would count this");
    for (int i = 0; i < 3; ++i) {
        AnswerNextDialog<TfrmSelectLanguage>([](TfrmSelectLanguage& dialog) { dialog.reject(); });
        Find<QAction>(*window, "actLanguage")->trigger();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get())) << "cancel " << i + 1;
        LetPostedWorkRun();
    }
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(Find<QRadioButton>(*window, "rbMatchPath")->isChecked());
    EXPECT_EQ(window->Scan(), scanned);
    EXPECT_EQ(window->TreeModel().RootRecord()->SubFoldersNumFiles, 1);

    if (finished.isEmpty()) {
        EXPECT_TRUE(finished.wait(20000));
    }
    EXPECT_EQ(sent.count(), 1);
    EXPECT_EQ(server.Requests(), 1);
}

}  // namespace
}  // namespace dorvale
