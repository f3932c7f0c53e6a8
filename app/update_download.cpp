#include "update_download.h"

#include <QNetworkReply>
#include <QTimer>

#include "update_check_logic.h"

namespace dorvale {

namespace {

// An HTTP status other than success still brings an answer; everything else (no connection,
// a refused redirect, a cancel) is a failure of the request itself.
bool IsHttpAnswer(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

}  // namespace

TUpdateDownload::TUpdateDownload(QNetworkReply* reply, int deadlineMs)
    : QObject(reply), FReply(reply), FDeadline(new QTimer(this)) {
    // Without a limit Qt's network thread keeps reading into memory however much arrives.
    reply->setReadBufferSize(kMaxUpdateDocumentBytes + 1);
    QObject::connect(reply, &QNetworkReply::readyRead, this, &TUpdateDownload::TakeArrived);
    QObject::connect(reply, &QNetworkReply::finished, this, &TUpdateDownload::Settle);
    FDeadline->setSingleShot(true);
    QObject::connect(FDeadline, &QTimer::timeout, this, [this] { Stop(TDownloadEnd::TimedOut); });
    FDeadline->start(deadlineMs);
}

void TUpdateDownload::TakeArrived() {
    if (FStopped) return;
    FBody += FReply->read(kMaxUpdateDocumentBytes + 1 - FBody.size());
    if (FBody.size() > kMaxUpdateDocumentBytes) Stop(TDownloadEnd::TooLarge);
}

void TUpdateDownload::Stop(TDownloadEnd why) {
    if (FStopped) return;
    FStopped = true;
    FEnd = why;
    FBody.clear();
    if (!FReply->isFinished()) FReply->abort();
}

void TUpdateDownload::Settle() {
    FDeadline->stop();
    TakeArrived();
    if (!FStopped) {
        FHttpStatus = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!IsHttpAnswer(FReply->error())) {
            FEnd = TDownloadEnd::Failed;
            FErrorText = FReply->errorString();
        } else if (FHttpStatus < 200 || FHttpStatus > 299) {
            FEnd = TDownloadEnd::HttpStatus;
        }
    }
    if (FEnd != TDownloadEnd::Document) FBody.clear();
    emit Finished();
}

}  // namespace dorvale
