#pragma once
// A one-page HTTP server on 127.0.0.1 for the version-check tests: records
// the request line of each request and answers with the scripted response.
// Without a response a request waits until answerWaiting(); with a trickle
// period the response goes out one byte at a time.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

namespace ale::test {

// An HTTP/1.1 response with a text body; extraHeaders end with CR LF each.
inline QByteArray httpResponse(int status, const QByteArray &body, const QByteArray &extraHeaders = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/html\r\n" +
           extraHeaders + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

class LocalHttpServer {
public:
    std::optional<QByteArray> response; // none: requests wait
    int tricklePeriodMs = 0;            // 0: the response goes out whole
    qsizetype wholeBytes = 0;           // with a trickle: these first bytes go out at once
    QList<QByteArray> requestLines;
    qint64 bytesSent = 0;

    LocalHttpServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    void close() { server_.close(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

    // Answers every waiting request with the response now set.
    void answerWaiting() {
        const QList<QPointer<QTcpSocket>> waiting = std::exchange(waiting_, {});
        for (const QPointer<QTcpSocket> &socket : waiting)
            if (socket)
                send(socket);
    }

private:
    void accept() {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                if (!received->contains("\r\n\r\n"))
                    return;
                requestLines.append(received->left(received->indexOf("\r\n")));
                received->clear();
                if (response)
                    send(socket);
                else
                    waiting_.append(socket);
            });
        }
    }

    void send(QTcpSocket *socket) {
        if (tricklePeriodMs <= 0) {
            bytesSent += socket->write(*response);
            socket->disconnectFromHost();
            return;
        }
        bytesSent += socket->write(response->left(wholeBytes));
        trickle(socket, response->mid(wholeBytes));
    }

    void trickle(QPointer<QTcpSocket> socket, QByteArray rest) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (rest.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
        bytesSent += socket->write(rest.left(1));
        QTimer::singleShot(tricklePeriodMs, socket,
                           [this, socket, rest = rest.mid(1)] { trickle(socket, rest); });
    }

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> waiting_;
};

} // namespace ale::test
