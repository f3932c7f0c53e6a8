// The update check against a real HTTP server on 127.0.0.1: what each answer announces or
// reports, answers that are no document or never end, time-outs and errors reported once, the
// daily rule, and the panel's buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "actions.h"
#include "http_test_server.h"
#include "streaming_test_server.h"
#include "update_check_logic.h"
#include "update_host.h"

namespace dorvale {

namespace {

// Days are counted from 30 December 1899, so the day after is simply kToday + 1.
constexpr std::int64_t kToday = 46377;  // 21 December 2026
constexpr int kWaitMs = 20000;

struct TReported {
    QString Text;
    TMsgDlgType Kind;
};

// The part with its own commands; reports are collected instead of shown.
struct TUpdateFixture {
    // The panel becomes a child of Window so that PanelShown can ask about it, and the clock is
    // fixed so that the once-a-day rule does not depend on when the test runs.
    TUpdateFixture() {
        Host.Widget()->setParent(&Window);
        Host.ApplyCaptions();
        Host.Today = [] { return kToday; };
    }
    // A check whose request goes out; false when it sent none or its outcome never came.
    bool CheckAndWait(bool force, bool reportAlways) {
        // Both spies have to exist before the call. RequestSent is counted right after it, before
        // any events run, so the request must be announced inside CheckForUpdates; a check that
        // sends nothing returns false at once instead of waiting out kWaitMs.
        QSignalSpy sent(&Host, &TUpdateHost::RequestSent);
        QSignalSpy finished(&Host, &TUpdateHost::CheckFinished);
        Host.CheckForUpdates(force, reportAlways);
        return sent.count() == 1 && finished.wait(kWaitMs);
    }
    // Window is never shown, so isVisible would be false in every case. isVisibleTo tells whether
    // the panel would appear if the window did.
    bool PanelShown() const { return Host.Widget()->isVisibleTo(&Window); }
    QString Label() const { return Host.Widget()->findChild<QLabel*>("lblUpdateAvailable")->text(); }
    // Widgets are found by object name. Renaming one in the panel makes findChild return null, and
    // the tests use the result unchecked.
    QPushButton* Button(const char* name) const { return Host.Widget()->findChild<QPushButton*>(name); }

    QObject Owner;
    TActions Actions = TActions::Create(&Owner, false);
    QWidget Window;
    std::vector<TReported> Reports;
    // Declared last, so it is built after the actions, the window and Reports and destroyed before
    // them; its callback writes into Reports.
    TUpdateHost Host{Actions, [this](const QString& text, TMsgDlgType kind) { Reports.push_back({text, kind}); }};
};

const QString kAnnounced311 =
    "An update is available (v3.11). Click on the \"View Update\" button to learn more.";

struct TAnswerCase {
    const char* Name;
    THttpAnswer Answer;
    bool Announces;
};

// The two lines at the start are a complete document of 47 bytes, so the body is 47 bytes over the
// cap. A client that parsed only the beginning would announce 3.11, which makes the expected error
// show that the whole size counts.
QByteArray HugeDocument() {
    QByteArray body = "VERSION=3.11\r\nINFOURL=https://example.org/new\r\n";
    body += QByteArray(kMaxUpdateDocumentBytes, '#');
    return body;
}

// A manual check reports `report` as its one error; an automatic one shows nothing at all.
void ExpectAnErrorOnlyWhenAsked(const QString& endpoint, int deadlineMs, const QString& report) {
    // Each round gets a new fixture, so a report of the first cannot be counted in the second.
    // Both rounds force the check; only the report flag differs.
    for (const bool reportAlways : {true, false}) {
        TUpdateFixture f;
        f.Host.SetTimeoutMs(deadlineMs);
        f.Host.SetUpdateEndpoint(endpoint);
        // A failed ASSERT leaves only this helper, so the calling test goes on with its next case.
        ASSERT_TRUE(f.CheckAndWait(true, reportAlways));
        EXPECT_FALSE(f.PanelShown());
        if (!reportAlways) {
            EXPECT_TRUE(f.Reports.empty());
            continue;
        }
        ASSERT_EQ(f.Reports.size(), 1u);
        EXPECT_EQ(f.Reports[0].Text, report);
        EXPECT_EQ(f.Reports[0].Kind, TMsgDlgType::Error);
    }
}

}  // namespace

TEST(UpdateCheck, EachAnswerAnnouncesOrSaysNoUpdateFound) {
    // The version parts compare as numbers: 3.9 is older than 3.10, although it is greater both as
    // text and as a decimal. A missing INFOURL, or one that is no web address, counts as no update
    // and not as an error. The cases hold only while the running version is at least 3.10 and
    // below 3.11.
    const TAnswerCase cases[] = {
        {"newer", {.Body = "VERSION=3.11\r\nINFOURL=https://example.org/new\r\n"}, true},
        {"newer, LF lines", {.Body = "INFOURL=https://example.org/new\nVERSION=3.11\n"}, true},
        {"equal", {.Body = "VERSION=3.10\r\nINFOURL=https://example.org/new\r\n"}, false},
        {"older, 3.9", {.Body = "VERSION=3.9\r\nINFOURL=https://example.org/new\r\n"}, false},
        {"no INFOURL", {.Body = "VERSION=3.11\r\n"}, false},
        {"a file INFOURL", {.Body = "VERSION=3.11\r\nINFOURL=file:///etc/passwd\r\n"}, false},
        {"a script INFOURL", {.Body = "VERSION=3.11\r\nINFOURL=javascript:alert(1)\r\n"}, false},
    };
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THttpTestServer server({{"/update.txt", c.Answer}});
        TUpdateFixture f;
        f.Host.SetUpdateEndpoint(server.Url("/update.txt"));
        ASSERT_TRUE(f.CheckAndWait(true, true));
        EXPECT_EQ(f.PanelShown(), c.Announces);
        if (c.Announces) {
            EXPECT_EQ(f.Label(), kAnnounced311);
            EXPECT_EQ(f.Button("btnViewUpdate")->toolTip(), "https://example.org/new");
            EXPECT_TRUE(f.Reports.empty());
        } else {
            ASSERT_EQ(f.Reports.size(), 1u);
            EXPECT_EQ(f.Reports[0].Text, "No update found.");
            EXPECT_EQ(f.Reports[0].Kind, TMsgDlgType::Information);
        }
    }
}

// An answer that is no update document is an error of a manual check; an automatic check
// shows nothing. Every check ends, however long the answer goes on.
TEST(UpdateCheck, AnAnswerThatIsNoDocumentIsAnErrorWhenAsked) {
    // The 500 answer carries a valid document, so the status has to decide before the body is read
    // as one. The huge body is served with and without a declared length: the first can be refused
    // from the header, the second only by counting what arrives.
    THttpTestServer server({{"/404", {.Status = 404, .Body = "<html>Not Found</html>"}},
                            {"/500", {.Status = 500, .Body = "VERSION=3.11\r\nINFOURL=https://example.org/new\r\n"}},
                            {"/page", {.Body = "<html>Welcome</html>"}},
                            {"/declared", {.Body = HugeDocument()}},
                            {"/undeclared", {.Body = HugeDocument(), .DeclareLength = false}}});
    // Each streaming server takes one connection at a time and is used for two checks. The second
    // check gets its answer only after the first has closed its connection.
    TStreamingServer flood(TStreamingServer::TKind::Flood);
    TStreamingServer drip(TStreamingServer::TKind::Drip);
    const QString tooLarge = "Error checking for updates: The answer is too large to be an update document.";
    const struct {
        const char* Name;
        QString Endpoint;
        QString Report;
        // Only the drip sets its own deadline. It sends a byte about every 50 ms, so some ten
        // bytes arrive within 500 ms, less than the response head. The deadline therefore has to
        // cover the whole request; one that began again with each byte would not expire.
        int DeadlineMs = kUpdateTimeoutMs;
    } cases[] = {
        {"404", server.Url("/404"), "Error checking for updates: The server answered with status 404."},
        {"500 with a document", server.Url("/500"), "Error checking for updates: The server answered with status 500."},
        {"no VERSION line", server.Url("/page"), "Error checking for updates: The answer is not an update document."},
        {"huge body, declared", server.Url("/declared"), tooLarge},
        {"huge body, undeclared", server.Url("/undeclared"), tooLarge},
        {"endless chunked body", flood.Url(), tooLarge},
        {"a byte now and then", drip.Url(), "Error checking for updates: The request timed out.", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectAnErrorOnlyWhenAsked(c.Endpoint, c.DeadlineMs, c.Report);
    }
}

// Qt's network thread reads on while the window is busy; what it may take in is bounded by
// the document's cap, whatever the server sends. The server counts what the connection took:
// Qt's buffers plus the kernel's, which stay far below the limit.
TEST(UpdateCheck, AnEndlessBodyIsBoundedWhileItArrives) {
    // The document's cap plus 16 MiB of room for the buffers on the way. The count also includes
    // the response head and the chunk framing.
    constexpr uint64_t kLimit = kMaxUpdateDocumentBytes + 16 * 1024 * 1024;
    TStreamingServer flood(TStreamingServer::TKind::Flood, true);
    TUpdateFixture f;
    f.Host.SetUpdateEndpoint(flood.Url());
    QSignalSpy finished(&f.Host, &TUpdateHost::CheckFinished);
    f.Host.CheckForUpdates(true, true);
    // Sending the request needs this thread's event loop, so the test runs it until the server has
    // the request, and only then lets the answer start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.RequestArrived(); }, kWaitMs));
    flood.Release();
    // Blocks this thread without running events, so the host cannot react to the data meanwhile.
    // True also comes back when the limit was passed; the next line tells the two apart. False
    // means that 60 seconds went by without a stall, a hang-up or too many bytes.
    ASSERT_TRUE(flood.WaitUntilHeldBackOrPast(kLimit));
    EXPECT_LE(flood.BytesSent(), kLimit);
    // The count is looked at first because wait needs a new signal and would miss one that has
    // already come.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(kWaitMs));
    ASSERT_EQ(f.Reports.size(), 1u);
    EXPECT_EQ(f.Reports[0].Text, "Error checking for updates: The answer is too large to be an update document.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.HungUp(); }, kWaitMs)) << "the request was ended";
}

TEST(UpdateCheck, AnAutomaticCheckShowsOnlyNews) {
    THttpTestServer server({{"/same", {.Body = "VERSION=3.10\r\nINFOURL=https://example.org/\r\n"}},
                            {"/newer", {.Body = "VERSION=4\r\nINFOURL=https://example.org/4\r\n"}}});
    TUpdateFixture f;
    f.Host.SetUpdateEndpoint(server.Url("/same"));
    ASSERT_TRUE(f.CheckAndWait(false, false));
    EXPECT_TRUE(f.Reports.empty());
    EXPECT_FALSE(f.PanelShown());

    f.Host.SetUpdateEndpoint(server.Url("/newer"));
    // The first check used up today. Without setting the date back, this automatic check would
    // send nothing and CheckAndWait would return false.
    f.Host.SetLastUpdateCheck(kToday - 1);
    ASSERT_TRUE(f.CheckAndWait(false, false));
    EXPECT_TRUE(f.PanelShown());
    EXPECT_EQ(f.Label(), "An update is available (v4). Click on the \"View Update\" button to learn more.");
}

TEST(UpdateCheck, ARedirectIsFollowedOnlyToTheWeb) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile local(folder.filePath("update.txt"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    // The local file holds a valid newer document, so following the redirect to it would show the
    // panel. The hidden panel below thus means that it was not accepted as an answer.
    local.write("VERSION=3.11\nINFOURL=https://example.org/new\n");
    local.close();
    THttpTestServer server({{"/old", {.Status = 301, .Location = "/new"}},
                            {"/new", {.Body = "VERSION=3.11\r\nINFOURL=https://example.org/new\r\n"}},
                            {"/local", {.Status = 302, .Location = QUrl::fromLocalFile(local.fileName()).toEncoded()}}});
    TUpdateFixture f;
    f.Host.SetUpdateEndpoint(server.Url("/old"));
    ASSERT_TRUE(f.CheckAndWait(true, true));
    EXPECT_TRUE(f.PanelShown());
    // One request for /old and one for /new.
    EXPECT_EQ(server.Requests(), 2);

    TUpdateFixture toFile;
    toFile.Host.SetUpdateEndpoint(server.Url("/local"));
    ASSERT_TRUE(toFile.CheckAndWait(true, true));
    EXPECT_FALSE(toFile.PanelShown());
    ASSERT_EQ(toFile.Reports.size(), 1u);
    EXPECT_EQ(toFile.Reports[0].Kind, TMsgDlgType::Error) << toFile.Reports[0].Text.toStdString();
}

TEST(UpdateCheck, AnErrorIsReportedOnceAndOnlyWhenAsked) {
    THttpTestServer silent({{"/update.txt", {.Silent = true}}});
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves a port
    // number where nobody listens, so connecting is refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/update.txt").arg(closed.serverPort());
    closed.close();
    const struct {
        const char* Name;
        QString Endpoint;
        QString Report;
    } cases[] = {{"time-out", silent.Url("/update.txt"), "Error checking for updates: The request timed out."},
                 {"connection refused", refused, "Error checking for updates: Connection refused"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectAnErrorOnlyWhenAsked(c.Endpoint, 300, c.Report);
    }
}

// Each reply keeps the flag it was sent with, whatever was asked after it.
TEST(UpdateCheck, EveryReplyKeepsItsOwnReportFlag) {
    THttpTestServer server({{"/update.txt", {.Body = "VERSION=3.10\r\n"}}});
    TUpdateFixture f;
    f.Host.SetUpdateEndpoint(server.Url("/update.txt"));
    QSignalSpy finished(&f.Host, &TUpdateHost::CheckFinished);
    // The first two checks are forced, so both go out although no answer has come yet. The third
    // is automatic on the same day and is expected to send nothing, hence two outcomes. A flag
    // shared by all requests would already be false when the first answer arrives, and its report
    // would be lost.
    f.Host.CheckForUpdates(true, true);
    f.Host.CheckForUpdates(true, false);
    f.Host.CheckForUpdates(false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, kWaitMs));
    ASSERT_EQ(f.Reports.size(), 1u);
    EXPECT_EQ(f.Reports[0].Text, "No update found.");
}

TEST(UpdateCheck, ACheckInFlightWhenThePartGoesReportsNothing) {
    THttpTestServer silent({{"/update.txt", {.Silent = true}}});
    // Shared with the callback, so the counter can still be read after the host is gone.
    auto reports = std::make_shared<int>(0);
    {
        QObject owner;
        const TActions actions = TActions::Create(&owner, false);
        QWidget window;
        TUpdateHost host(actions, [reports](const QString&, TMsgDlgType) { ++*reports; });
        host.Widget()->setParent(&window);
        host.SetUpdateEndpoint(silent.Url("/update.txt"));
        host.CheckForUpdates(true, true);
        // The block must not end before the server has the request; otherwise the host would go
        // away with nothing in flight.
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.Requests() == 1; }, kWaitMs));
    }
    // Delivers what is still queued, so that a late outcome would be counted before the check
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(*reports, 0);
}

TEST(UpdateCheck, OnceADayAutomaticallyAndAlwaysWhenAsked) {
    THttpTestServer server({{"/update.txt", {.Body = "VERSION=3.10\r\n"}}});
    TUpdateFixture f;
    f.Host.SetUpdateEndpoint(server.Url("/update.txt"));
    ASSERT_EQ(f.Host.LastUpdateCheck(), 0);

    ASSERT_TRUE(f.CheckAndWait(false, false));
    EXPECT_EQ(f.Host.LastUpdateCheck(), kToday);
    EXPECT_FALSE(f.CheckAndWait(false, false)) << "a second automatic check on the same day";

    // Moving the clock on by one day is enough to allow the next automatic check.
    f.Host.Today = [] { return kToday + 1; };
    ASSERT_TRUE(f.CheckAndWait(false, false));
    EXPECT_EQ(f.Host.LastUpdateCheck(), kToday + 1);

    f.Host.SetCheckForUpdatesOption(false);
    // The last check is set to the day before the host's current one, so the daily rule would
    // allow a check and only the switched-off option can stop it.
    f.Host.SetLastUpdateCheck(kToday);
    EXPECT_FALSE(f.CheckAndWait(false, false)) << "the option is off";
    EXPECT_EQ(f.Host.LastUpdateCheck(), kToday);

    // The command ignores both the option and the daily rule, and it reports its outcome. The spy
    // can follow the trigger because the answer comes in through the event loop, which runs again
    // only in wait.
    f.Actions.actCheckForUpdatesNow->trigger();
    QSignalSpy finished(&f.Host, &TUpdateHost::CheckFinished);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(f.Host.LastUpdateCheck(), kToday + 1);
    ASSERT_EQ(f.Reports.size(), 1u);
    EXPECT_EQ(f.Reports[0].Text, "No update found.");
    // The first day, the next day and the command; the two checks that returned false sent
    // nothing.
    EXPECT_EQ(server.Requests(), 3);
}

TEST(UpdateCheck, WithoutAWebEndpointNothingIsSent) {
    // The last address has a web scheme but no host, so looking at the scheme alone is not enough.
    for (const char* endpoint : {"", "file:///etc/hostname", "ftp://example.org/update.txt", "http:///update.txt"}) {
        SCOPED_TRACE(endpoint);
        TUpdateFixture f;
        f.Host.SetUpdateEndpoint(endpoint);
        EXPECT_FALSE(f.CheckAndWait(false, false));
        EXPECT_TRUE(f.Reports.empty());
        EXPECT_FALSE(f.CheckAndWait(true, true));
        ASSERT_EQ(f.Reports.size(), 1u);
        EXPECT_EQ(f.Reports[0].Text, "No update address is configured.");
        // A check that could not be sent does not use up the day, so an automatic one can still
        // run once an address is set.
        EXPECT_EQ(f.Host.LastUpdateCheck(), 0);
    }
}

namespace {

// setUrlHandler calls the slot by its name through the meta-object, which is why this class needs
// Q_OBJECT and the moc file included at the end. Renaming Open means changing the string passed
// there too.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened.push_back(url); }
};

}  // namespace

TEST(UpdateCheck, ViewUpdateOpensThePageAndDismissHidesThePanel) {
    // The address contains an equals sign itself, so the line must be split at the first one only;
    // the comparison with the opened address below would fail if the query were cut.
    THttpTestServer server({{"/update.txt", {.Body = "VERSION=3.11\r\nINFOURL=https://example.org/new?from=dorvale\r\n"}}});
    TUrlCatcher catcher;
    // The handler applies to the whole process and keeps the click from opening a real browser. It
    // is removed right after the click, while catcher still exists.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    TUpdateFixture f;
    f.Host.SetUpdateEndpoint(server.Url("/update.txt"));
    ASSERT_TRUE(f.CheckAndWait(true, true));
    ASSERT_TRUE(f.PanelShown());
    f.Button("btnViewUpdate")->click();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.Opened.size(), 1u);
    EXPECT_EQ(catcher.Opened[0], QUrl("https://example.org/new?from=dorvale"));
    f.Button("btnDismiss")->click();
    EXPECT_FALSE(f.PanelShown());
}

}  // namespace dorvale

#include "update_check_test.moc"
