// TUpdateHost: the update check and its notice above the top panel. It fetches the update
// document from the configured endpoint (never from anywhere else), announces a newer version
// in panUpdateAvailable, and reports every outcome of a check asked for with report always.
//
// Call order: construct -> the settings store sets the three settings -> CheckForUpdates
// (false, false) once, after the first restore; "Check for updates now" calls
// CheckForUpdates(true, true). UI thread only; replies arrive there asynchronously.
#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

#include "message_dialog.h"
#include "window_part.h"

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QPushButton;

namespace dorvale {

struct TActions;
class TUpdateDownload;

class TUpdateHost : public QObject, public TWindowPart {
    Q_OBJECT
public:
    using TReport = std::function<void(const QString& text, TMsgDlgType kind)>;
    TUpdateHost(const TActions& actions, TReport report);
    QFrame* Widget() const { return panUpdateAvailable; }
    void ApplyCaptions() override;

    void CheckForUpdates(bool force, bool reportAlways);

    // Settings: "LastUpdateCheck", "UpdateEndpoint" and "actCheckForUpdates.Checked".
    std::int64_t LastUpdateCheck() const { return FLastUpdateCheck; }
    void SetLastUpdateCheck(std::int64_t day) { FLastUpdateCheck = day; }
    QString UpdateEndpoint() const { return FUpdateEndpoint; }
    void SetUpdateEndpoint(const QString& address) { FUpdateEndpoint = address; }
    bool CheckForUpdatesOption() const;
    void SetCheckForUpdatesOption(bool on);

    // One deadline for the whole request, from connecting to the last byte of the answer.
    void SetTimeoutMs(int ms) { FTimeoutMs = ms; }
    // Today's day number (days since 30 December 1899, local time).
    std::function<std::int64_t()> Today;

signals:
    // A request left (its outcome follows) / its outcome has been shown or dropped.
    void RequestSent();
    void CheckFinished();

private:
    void SendRequest(const QUrl& endpoint, bool reportAlways);
    void HandleDownload(const TUpdateDownload& download, bool reportAlways);
    void HandleUpdateResponse(const QByteArray& body, bool reportAlways);
    void ShowAnnouncement();
    void ViewUpdate();

    const TActions& FActions;
    TReport FReport;
    QNetworkAccessManager* nhttp = nullptr;
    std::int64_t FLastUpdateCheck = 0;
    QString FUpdateEndpoint;
    int FTimeoutMs;
    QString FAnnouncedVersion;
    QUrl FInfoUrl;

    QFrame* panUpdateAvailable = nullptr;
    QLabel* lblUpdateAvailable = nullptr;
    QPushButton* btnViewUpdate = nullptr;
    QPushButton* btnDismiss = nullptr;
};

}  // namespace dorvale
