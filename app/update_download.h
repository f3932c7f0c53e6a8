// One request for the update document, bounded while it arrives: Qt holds no more of the body
// than the document may be, the body is taken on every readyRead and the request ends as soon
// as it grows past the cap, and one deadline covers connecting and the whole answer, however
// slowly its bytes come. UI thread only; owned by its reply.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;
class QTimer;

namespace dorvale {

enum class TDownloadEnd { Document, TooLarge, TimedOut, HttpStatus, Failed };

class TUpdateDownload : public QObject {
    Q_OBJECT
public:
    TUpdateDownload(QNetworkReply* reply, int deadlineMs);

    TDownloadEnd End() const { return FEnd; }
    const QByteArray& Body() const { return FBody; }
    int HttpStatus() const { return FHttpStatus; }
    // The network's own text for Failed.
    QString ErrorText() const { return FErrorText; }

signals:
    // Once, whatever ended the request.
    void Finished();

private:
    void TakeArrived();
    void Stop(TDownloadEnd why);
    void Settle();

    QNetworkReply* FReply;
    QTimer* FDeadline;
    QByteArray FBody;
    TDownloadEnd FEnd = TDownloadEnd::Document;
    bool FStopped = false;
    int FHttpStatus = 0;
    QString FErrorText;
};

}  // namespace dorvale
