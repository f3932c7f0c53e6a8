// The update check in the window: its command, its messages and its notice.
#include "http_test_server.h"
#include "window_support.h"

#include <QPushButton>
#include <QSignalSpy>

namespace dorvale {

TEST(WindowUpdate, CheckNowWithoutAnAddressSaysSo) {
    auto window = MakeWindow({"dorvale"});
    ShowActive(*window);
    QString text;
    // Armed before the trigger, since the answer has to come while the dialog is open. The text is
    // read straight after trigger, so the message must have been shown and closed before trigger
    // returns.
    AnswerNextDialog<QMessageBox>([&text](QMessageBox& box) {
        text = box.informativeText();
        box.button(QMessageBox::Ok)->click();
    });
    Find<QAction>(*window, "actCheckForUpdatesNow")->trigger();
    EXPECT_EQ(text, "No update address is configured.");
    EXPECT_FALSE(Find<QFrame>(*window, "panUpdateAvailable")->isVisible());
}

// A shown window whose update check, asked for now, read `server`'s document; null when it did not end.
std::unique_ptr<TfrmDorvaleMain> CheckedAgainst(THttpTestServer& server) {
    auto window = MakeWindow({"dorvale"});
    ShowActive(*window);
    window->Update().SetUpdateEndpoint(server.Url("/update.txt"));
    // The spy is connected before the check starts. The wait then allows 20 seconds; on a timeout
    // the window is destroyed and the callers stop at ASSERT_TRUE(window).
    QSignalSpy finished(&window->Update(), &TUpdateHost::CheckFinished);
    Find<QAction>(*window, "actCheckForUpdatesNow")->trigger();
    if (!finished.wait(20000)) return nullptr;
    return window;
}

TEST(WindowUpdate, ANewerVersionShowsTheNoticeUntilDismissed) {
    THttpTestServer server({{"/update.txt", {.Body = "VERSION=3.11\nINFOURL=https://example.org/new\n"}}});
    auto window = CheckedAgainst(server);
    ASSERT_TRUE(window);
    auto* panel = Find<QFrame>(*window, "panUpdateAvailable");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(Find<QLabel>(*window, "lblUpdateAvailable")->text(),
              "An update is available (v3.11). Click on the \"View Update\" button to learn more.");
    EXPECT_EQ(Find<QPushButton>(*window, "btnViewUpdate")->text(), "View Update");
    Find<QPushButton>(*window, "btnDismiss")->click();
    EXPECT_FALSE(panel->isVisible());
}

// The offscreen platform starts no browser, as a desktop without one would not.
TEST(WindowUpdate, WithoutABrowserViewUpdateShowsTheAddressToCopy) {
    // The address itself contains an equals sign, so splitting the line at each one would lose its
    // end; the expected text keeps ?v=3.11 whole.
    THttpTestServer server({{"/update.txt", {.Body = "VERSION=3.11\nINFOURL=https://example.org/new?v=3.11\n"}}});
    auto window = CheckedAgainst(server);
    ASSERT_TRUE(window);
    QString text;
    bool selectable = false;
    AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
        text = box.informativeText();
        // The box keeps its informative text in a child label, found here by its content; without
        // such a label selectable stays false and the test fails.
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == text) selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        box.button(QMessageBox::Ok)->click();
    });
    Find<QPushButton>(*window, "btnViewUpdate")->click();
    EXPECT_EQ(text, "No web browser could be started. Open this address yourself:\nhttps://example.org/new?v=3.11");
    EXPECT_TRUE(selectable);
}

TEST(WindowUpdate, NothingNewerIsReportedWhenAsked) {
    // 3.9 must not count as newer while 3.11 in the tests above must, so these tests hold for a
    // program version from 3.9 up to, but not including, 3.11.
    THttpTestServer server({{"/update.txt", {.Body = "VERSION=3.9\nINFOURL=https://example.org/new\n"}}});
    auto window = MakeWindow({"dorvale"});
    ShowActive(*window);
    window->Update().SetUpdateEndpoint(server.Url("/update.txt"));
    QString text;
    AnswerNextDialog<QMessageBox>([&text](QMessageBox& box) {
        text = box.informativeText();
        box.button(QMessageBox::Ok)->click();
    });
    QSignalSpy finished(&window->Update(), &TUpdateHost::CheckFinished);
    Find<QAction>(*window, "actCheckForUpdatesNow")->trigger();
    // The text is compared as soon as wait returns, so the dialog has to be answered by then.
    // AnswerNextDialog gives up after 5 seconds, earlier than this limit of 20.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(text, "No update found.");
    EXPECT_FALSE(Find<QFrame>(*window, "panUpdateAvailable")->isVisible());
}

}  // namespace dorvale
