/*
 * Listens on a free localhost port and answers each connection once its request head is complete.
 * The reply is picked by exact request target from the answer() entries, then from the script, and
 * otherwise is an empty 404. Every target is counted and logged in order. Heads and bodies are
 * written raw, so they need not agree.
 */
#include "CannedUpstream.h"

#include <QTcpSocket>

#include <memory>

namespace orvanta::test {

namespace {
// Cap on how much an endless body sends: 64 MiB.
constexpr qint64 endlessLimit = 64 * 1024 * 1024;
}

CannedUpstream::CannedUpstream() {
    // Port 0 lets the system pick a free port, which port() reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                // After the head is complete, later data is ignored, so each connection is served
                // at most once.
                if (request->contains("\r\n\r\n"))
                    return;
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                // The target is the second space-separated token of the request line, for example
                // "/a?b" from "GET /a?b HTTP/1.1".
                socket->setProperty("path", request->split(' ').value(1));
                serve(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void CannedUpstream::serve(QTcpSocket* socket) {
    const QByteArray path = socket->property("path").toByteArray();
    requests_[path] += 1;
    received_.append(path);
    const auto found = replies_.constFind(path);
    std::optional<Reply> scripted;
    if (found == replies_.constEnd() && script_)
        scripted = script_(path);
    if (found == replies_.constEnd() && !scripted) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const Reply reply = scripted ? *scripted : *found;
    socket->write(reply.head + "\r\n\r\n");
    switch (reply.mode) {
        case Body::thenClose:
            socket->write(reply.body);
            socket->disconnectFromHost();
            break;
        case Body::stall:
            break;
        case Body::endless: {
            auto sent = std::make_shared<qint64>(0);
            auto more = [socket, body = reply.body, sent] {
                // Keeps under 256 KiB queued and refills on bytesWritten. Once the total reaches
                // the cap, it disconnects.
                while (socket->bytesToWrite() < 256 * 1024 && *sent < endlessLimit) {
                    socket->write(body);
                    *sent += body.size();
                }
                if (*sent >= endlessLimit)
                    socket->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            break;
        }
    }
}

}  // namespace orvanta::test
