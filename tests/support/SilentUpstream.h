#pragma once

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvanta::test {

// A peer on 127.0.0.1 that accepts connections and never answers, not even
// a TLS handshake: what a hung server looks like from the client. Dropping
// its connections looks like the server resetting them; `send` lets a test
// make it say something after all, piece by piece, when it chooses.
class SilentUpstream {
public:
    SilentUpstream() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                sockets_.append(socket);
        });
    }
    ~SilentUpstream() { dropConnections(); }

    quint16 port() const { return server_.serverPort(); }
    int connections() const { return static_cast<int>(sockets_.size()); }
    // Writes `bytes` on every connection that is still open.
    void send(const QByteArray& bytes) {
        for (QTcpSocket* socket : sockets_) {
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(bytes);
                socket->flush();
            }
        }
    }
    void dropConnections() {
        qDeleteAll(sockets_);
        sockets_.clear();
    }

private:
    QTcpServer server_;
    QList<QTcpSocket*> sockets_;
};

}  // namespace orvanta::test
