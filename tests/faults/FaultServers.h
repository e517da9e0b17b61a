#pragma once

// Loopback servers that misbehave on purpose, run on the test's own event
// loop (so the test waits with QTest::qWaitFor, never blocking the loop).

#include "TestCertificates.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace orvanta::test {

// Plain HTTP: answers every request with the head of an MP3 stream and then
// either sends nothing more (`dripBytes` empty) or one byte of `dripBytes`
// a second, round and round.
class TricklingStream {
public:
    explicit TricklingStream(QByteArray dripBytes = {}) : drip_(std::move(dripBytes)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
        QObject::connect(&ticker_, &QTimer::timeout, [this] { dripOne(); });
        ticker_.start(1000);
    }
    ~TricklingStream() { qDeleteAll(listeners_); }

    quint16 port() const { return server_.serverPort(); }
    int requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket) {
        auto* head = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [head] { delete head; });
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, head] {
            if (head->contains("\r\n\r\n"))
                return;
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n"))
                return;
            ++requests_;
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nCache-Control: no-cache\r\n"
                "Connection: close\r\n\r\n");
            listeners_ << socket;
        });
    }
    void dripOne() {
        if (drip_.isEmpty())
            return;
        const char byte = drip_[at_++ % drip_.size()];
        for (QTcpSocket* socket : std::as_const(listeners_)) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(&byte, 1);
        }
    }

    QTcpServer server_;
    QTimer ticker_;
    QByteArray drip_;
    qsizetype at_ = 0;
    int requests_ = 0;
    QList<QTcpSocket*> listeners_;
};

// TLS in front of a plain HTTP server, with the certificate it presents
// swappable: new connections get the current one. `swapToUntrusted` also
// drops the open connections, as a server restarted with a new certificate
// would.
class SwappingTlsRelay {
public:
    explicit SwappingTlsRelay(quint16 upstreamPort) : upstreamPort_(upstreamPort) {
        use(TestCertificates::instance().server);
        server_.onConnection = [this](qintptr descriptor) { relay(descriptor); };
        server_.listen(QHostAddress::LocalHost, 0);
    }
    ~SwappingTlsRelay() {
        for (const QPointer<QSslSocket>& client : std::as_const(clients_))
            delete client.data();
    }

    quint16 port() const { return server_.serverPort(); }
    void swapToUntrusted() {
        use(TestCertificates::instance().untrusted);
        dropConnections();
    }

private:
    // Hands each accepted socket to the relay before Qt wraps it.
    class Server : public QTcpServer {
    public:
        std::function<void(qintptr)> onConnection;

    protected:
        void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
    };

    void use(const CertificatePair& pair) {
        QFile certificate(pair.certificate);
        QFile key(pair.key);
        certificate.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        certificate_ = QSslCertificate(certificate.readAll());
        key_ = QSslKey(key.readAll(), QSsl::Rsa);
        if (key_.isNull()) {
            key.seek(0);
            key_ = QSslKey(key.readAll(), QSsl::Ec);
        }
    }
    void relay(qintptr descriptor) {
        auto* client = new QSslSocket;
        if (!client->setSocketDescriptor(descriptor)) {
            delete client;
            return;
        }
        client->setLocalCertificate(certificate_);
        client->setPrivateKey(key_);
        auto* upstream = new QTcpSocket(client);
        upstream->connectToHost(QHostAddress::LocalHost, upstreamPort_);
        QObject::connect(client, &QSslSocket::readyRead, [client, upstream] {
            if (upstream->isOpen())
                upstream->write(client->readAll());
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, [client, upstream] {
            const QByteArray bytes = upstream->readAll();
            if (client->isOpen() && client->isEncrypted())
                client->write(bytes);
        });
        QObject::connect(upstream, &QTcpSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QSslSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QSslSocket::errorOccurred, client, &QObject::deleteLater);
        clients_ << client;
        client->startServerEncryption();
    }
    void dropConnections() {
        for (const QPointer<QSslSocket>& client : std::as_const(clients_)) {
            if (client)
                client->abort();
        }
        clients_.clear();
    }

    quint16 upstreamPort_;
    Server server_;
    QSslCertificate certificate_;
    QSslKey key_;
    QList<QPointer<QSslSocket>> clients_;
};

}  // namespace orvanta::test
