// A small HTTP server on 127.0.0.1 for the update check's tests: each path has its answer,
// read once the request's head has arrived. It runs on the test's own event loop.
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

namespace dorvale {

struct THttpAnswer {
    int Status = 200;
    QByteArray Body{};
    bool DeclareLength = true;  // else the end of the connection ends the body
    bool Silent = false;        // accept the request and never answer
    QByteArray Location{};      // for a redirect
};

class THttpTestServer {
public:
    explicit THttpTestServer(QMap<QByteArray, THttpAnswer> answers) : FAnswers(std::move(answers)) {
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0)) << FServer.errorString().toStdString();
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection()) Serve(socket);
        });
    }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(QLatin1String(path));
    }
    int Requests() const { return FRequests; }

private:
    void Serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head = QByteArray()]() mutable {
            head += socket->readAll();
            if (!head.contains("\r\n\r\n")) return;
            ++FRequests;
            const QByteArray path = head.split(' ').value(1);
            const THttpAnswer answer = FAnswers.value(path, THttpAnswer{.Status = 404, .Body = "no such document"});
            if (answer.Silent) return;
            socket->write(Response(answer));
            socket->disconnectFromHost();
        });
    }

    static QByteArray Response(const THttpAnswer& answer) {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.Status) + " Answer\r\n";
        response += "Content-Type: text/plain\r\nConnection: close\r\n";
        if (answer.DeclareLength) response += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n";
        if (!answer.Location.isEmpty()) response += "Location: " + answer.Location + "\r\n";
        return response + "\r\n" + answer.Body;
    }

    QTcpServer FServer;
    QMap<QByteArray, THttpAnswer> FAnswers;
    int FRequests = 0;
};

}  // namespace dorvale
