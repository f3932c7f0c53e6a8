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
#include "update_url.h"

namespace dorvale {

namespace {

// An HTTP status other than success still brings a response whose body is read; everything
// else (no connection, time-out, refused redirect, a cancel) is an error of the check.
bool IsHttpStatus(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Qt ends a reply that outlived its transfer time-out as cancelled; nothing else cancels one
// whose size was within bounds, so the user is told what really happened.
QString ErrorText(const QNetworkReply& reply) {
    if (reply.error() == QNetworkReply::OperationCanceledError) return Tr("请求超时.");
    return reply.errorString();
}

std::string DocumentText(const QByteArray& body) {
    QString text = QString::fromUtf8(body);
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
    QObject::connect(btnDismiss, &QPushButton::clicked, panUpdateAvailable, &QWidget::hide);
    QObject::connect(btnViewUpdate, &QPushButton::clicked, this, &TUpdateHost::ViewUpdate);
    QObject::connect(FActions.actCheckForUpdatesNow, &QAction::triggered, this,
                     [this] { CheckForUpdates(true, true); });
}

void TUpdateHost::ApplyCaptions() {
    btnViewUpdate->setText(Tr("查看更新"));
    btnDismiss->setText(Tr("忽略"));
    if (!FAnnouncedVersion.isNull()) ShowAnnouncement();
}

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
            SendRequest(*endpoint, reportAlways);
            return;
    }
}

void TUpdateHost::SendRequest(const QUrl& endpoint, bool reportAlways) {
    QNetworkRequest request(endpoint);
    request.setTransferTimeout(FTimeoutMs);
    QNetworkReply* reply = nhttp->get(request);
    WatchSize(reply);
    // Each reply carries its own report-always flag; only its end is handled, so an error
    // is reported once.
    QObject::connect(reply, &QNetworkReply::finished, this,
                     [this, reply, reportAlways] { HandleReply(reply, reportAlways); });
    emit RequestSent();
}

void TUpdateHost::WatchSize(QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received <= kMaxUpdateDocumentBytes && total <= kMaxUpdateDocumentBytes) return;
        reply->setProperty("tooLarge", true);
        reply->abort();
    });
}

void TUpdateHost::HandleReply(QNetworkReply* reply, bool reportAlways) {
    reply->deleteLater();
    // An aborted reply is closed and has nothing to read.
    const QByteArray body = reply->isOpen() ? reply->read(kMaxUpdateDocumentBytes + 1) : QByteArray();
    if (reply->property("tooLarge").toBool() || body.size() > kMaxUpdateDocumentBytes)
        HandleUpdateResponse(QByteArray(), reportAlways);
    else if (!IsHttpStatus(reply->error())) {
        if (reportAlways) FReport(Tr("检查更新时出错:") + " " + ErrorText(*reply), TMsgDlgType::Error);
    } else
        HandleUpdateResponse(body, reportAlways);
    emit CheckFinished();
}

void TUpdateHost::HandleUpdateResponse(const QByteArray& body, bool reportAlways) {
    const TUpdateDocument document = ParseUpdateDocument(DocumentText(body));
    const std::optional<QUrl> page = WebUrl(FromStd(document.InfoUrl));
    if (IsNewerVersion(document.Version) && page) {
        FAnnouncedVersion = FromStd(document.Version);
        FInfoUrl = *page;
        ShowAnnouncement();
        panUpdateAvailable->show();
    } else if (reportAlways)
        FReport(Tr("未找到更新."), TMsgDlgType::Information);
}

void TUpdateHost::ShowAnnouncement() {
    lblUpdateAvailable->setText(Tr("有可用的更新") + " (" + "v" + FAnnouncedVersion + "). " +
                                Tr("点击 \"查看更新\" 按钮了解更多信息."));
    btnViewUpdate->setToolTip(FInfoUrl.toString(QUrl::FullyEncoded));
}

// Only a page that passed WebUrl is ever opened, and by the desktop's handler, not a shell.
void TUpdateHost::ViewUpdate() {
    if (FInfoUrl.isValid()) QDesktopServices::openUrl(FInfoUrl);
}

}  // namespace dorvale
