/*
 * Carries an update check from its settings to the notice panel. CheckForUpdates gathers the
 * option, the endpoint and the two days, and NextUpdateCheckStep picks what to do with them. A
 * sent request comes back through Finished to HandleDownload, which passes a complete body on to
 * be parsed and turns the other ends into an error text. A newer version with a usable page is
 * kept in FAnnouncedVersion and FInfoUrl, which the label, the tooltip and the view button use
 * from then on. Once a request has ended, an outcome without an announcement stays silent unless
 * that request was to report always.
 */
#include "update_host.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>

#include "actions.h"
#include "part_widgets.h"
#include "ui_text.h"
#include "update_check_logic.h"
#include "update_download.h"
#include "update_url.h"

namespace dorvale {

namespace {

std::string DocumentText(const QByteArray& body) {
    QString text = QString::fromUtf8(body);
    // A leading byte order mark would otherwise reach the parser as the document's first
    // character.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text.toStdString();
}

}  // namespace

TUpdateHost::TUpdateHost(const TActions& actions, TReport report)
    : Today([] { return LocalDayNumber(std::time(nullptr)); }),
      FActions(actions),
      FReport(std::move(report)),
      nhttp(new QNetworkAccessManager(this)),
      FTimeoutMs(kUpdateTimeoutMs) {
    // Redirects from http to http or https are followed, but one from https down to http ends the
    // request with an error.
    nhttp->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    panUpdateAvailable = NamedPanel("panUpdateAvailable");
    auto* row = new QHBoxLayout(panUpdateAvailable);
    lblUpdateAvailable = NamedLabel("lblUpdateAvailable");
    lblUpdateAvailable->setTextFormat(Qt::PlainText);
    // The version comes from the network: however long, it must not widen the window.
    lblUpdateAvailable->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btnViewUpdate = Named(new QPushButton, "btnViewUpdate");
    btnDismiss = Named(new QPushButton, "btnDismiss");
    row->addWidget(lblUpdateAvailable, 1);
    row->addWidget(btnViewUpdate);
    row->addWidget(btnDismiss);
    panUpdateAvailable->hide();
    // Dismissing hides the panel and keeps the announced version and page, so a later check that
    // finds a newer version shows it again.
    QObject::connect(btnDismiss, &QPushButton::clicked, panUpdateAvailable, &QWidget::hide);
    QObject::connect(btnViewUpdate, &QPushButton::clicked, this, &TUpdateHost::ViewUpdate);
    QObject::connect(FActions.actCheckForUpdatesNow, &QAction::triggered, this,
                     [this] { CheckForUpdates(true, true); });
}

void TUpdateHost::ApplyCaptions() {
    btnViewUpdate->setText(Tr("查看更新"));
    btnDismiss->setText(Tr("忽略"));
    // Null means that nothing has been announced yet. Otherwise the text is rebuilt in the new
    // language, and a dismissed panel stays hidden because ShowAnnouncement does not show it.
    if (!FAnnouncedVersion.isNull()) ShowAnnouncement();
}

// The action's check mark is the one place where the option is held, so the menu and the saved
// setting cannot differ.
bool TUpdateHost::CheckForUpdatesOption() const { return FActions.actCheckForUpdates->isChecked(); }

void TUpdateHost::SetCheckForUpdatesOption(bool on) { FActions.actCheckForUpdates->setChecked(on); }

void TUpdateHost::CheckForUpdates(bool force, bool reportAlways) {
    const std::optional<QUrl> endpoint = WebUrl(FUpdateEndpoint);
    TUpdateCheckRequest request;
    request.OptionOn = CheckForUpdatesOption();
    request.Force = force;
    request.ReportAlways = reportAlways;
    request.HasEndpoint = endpoint.has_value();
    request.LastCheckDay = FLastUpdateCheck;
    request.Today = Today();
    switch (NextUpdateCheckStep(request)) {
        case TUpdateCheckStep::Nothing: return;
        case TUpdateCheckStep::ReportNoEndpoint:
            FReport(Tr("未配置更新地址."), TMsgDlgType::Information);
            return;
        case TUpdateCheckStep::Send:
            // Before the request, so that a failed request still counts as today's check.
            FLastUpdateCheck = request.Today;
            // The dereference needs HasEndpoint to have been true, so NextUpdateCheckStep must not
            // choose Send without an endpoint.
            SendRequest(*endpoint, reportAlways);
            return;
    }
}

void TUpdateHost::SendRequest(const QUrl& endpoint, bool reportAlways) {
    QNetworkReply* reply = nhttp->get(QNetworkRequest(endpoint));
    auto* download = new TUpdateDownload(reply, FTimeoutMs);
    // Each request carries its own report-always flag; only its end is handled, so an error
    // is reported once.
    QObject::connect(download, &TUpdateDownload::Finished, this, [this, reply, download, reportAlways] {
        // The deletion waits for the event loop, so the download, which its reply owns, can still
        // be read on the next line.
        reply->deleteLater();
        HandleDownload(*download, reportAlways);
        emit CheckFinished();
    });
    emit RequestSent();
}

void TUpdateHost::HandleDownload(const TUpdateDownload& download, bool reportAlways) {
    QString failure;
    switch (download.End()) {
        case TDownloadEnd::Document: HandleUpdateResponse(download.Body(), reportAlways); return;
        case TDownloadEnd::TooLarge: failure = Tr("回答过大, 不是更新文件."); break;
        case TDownloadEnd::TimedOut: failure = Tr("请求超时."); break;
        case TDownloadEnd::HttpStatus:
            // A status of 404 gives the translated text followed by " 404.".
            failure = Tr("服务器回答的状态为") + " " + QString::number(download.HttpStatus()) + ".";
            break;
        case TDownloadEnd::Failed: failure = download.ErrorText(); break;
    }
    if (reportAlways) FReport(Tr("检查更新时出错:") + " " + failure, TMsgDlgType::Error);
}

void TUpdateHost::HandleUpdateResponse(const QByteArray& body, bool reportAlways) {
    const TUpdateDocument document = ParseUpdateDocument(DocumentText(body));
    const std::optional<QUrl> page = WebUrl(FromStd(document.InfoUrl));
    // A version is announced only together with a page that WebUrl accepts, so a visible panel has
    // an address for its button to open.
    if (IsNewerVersion(document.Version) && page) {
        FAnnouncedVersion = FromStd(document.Version);
        FInfoUrl = *page;
        ShowAnnouncement();
        panUpdateAvailable->show();
        return;
    }
    if (!reportAlways) return;
    // An empty version is taken as a sign that the body was no update document. Any other version
    // that was not announced counts as no update found.
    if (document.Version.empty())
        FReport(Tr("检查更新时出错:") + " " + Tr("回答不是更新文件."), TMsgDlgType::Error);
    else
        FReport(Tr("未找到更新."), TMsgDlgType::Information);
}

void TUpdateHost::ShowAnnouncement() {
    lblUpdateAvailable->setText(Tr("有可用的更新") + " (" + "v" + FAnnouncedVersion + "). " +
                                Tr("点击 \"查看更新\" 按钮了解更多信息."));
    // The tooltip shows where the button leads before it is pressed, in the same encoded form that
    // ViewUpdate offers for copying.
    btnViewUpdate->setToolTip(FInfoUrl.toString(QUrl::FullyEncoded));
}

// Only a page that passed WebUrl is ever opened, and by the desktop's handler, not a shell.
// Without a browser the address is shown for the user to copy.
void TUpdateHost::ViewUpdate() {
    // FInfoUrl is invalid until the first announcement, and the test then returns before the
    // desktop is asked. The report below is reached when openUrl returns false.
    if (!FInfoUrl.isValid() || QDesktopServices::openUrl(FInfoUrl)) return;
    FReport(Tr("No web browser could be started. Open this address yourself:") + "\n" +
                FInfoUrl.toString(QUrl::FullyEncoded),
            TMsgDlgType::Warning);
}

}  // namespace dorvale
