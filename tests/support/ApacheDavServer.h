#pragma once

#include "TestServer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace orvanta::test {

// Apache httpd with mod_dav over TLS (the test CA's certificate) on a free
// loopback port, in a server root of its own. The WebDAV folder /dav/ needs
// basic authentication as `user` with `password`; ETags are content digests
// ("FileETag Digest"), so they are strong and change with every write.
// Nothing outside /dav/ speaks WebDAV: a PROPFIND of the server root is
// refused. `extraConfig` goes into the server configuration as it is, for
// folders that answer with failures.
class ApacheDavServer {
public:
    static inline const QString user = QStringLiteral("anna");
    static inline const QString password = QStringLiteral("app-password-1");

    ApacheDavServer();
    ~ApacheDavServer();

    bool start(const QString& extraConfig = {});
    void stop();

    quint16 port() const { return port_; }
    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    QUrl davFolder() const { return url(QStringLiteral("/dav/")); }
    // The same server without TLS (loopback only), for relays that must read
    // the requests.
    quint16 plainPort() const { return plainPort_; }
    QUrl plainUrl(const QString& path) const;
    // The file system folder behind /dav/.
    QString davPath() const;
    // Writes a file behind the server's back (readable and writable by it).
    bool writeFile(const QString& relativePath, const QByteArray& content) const;
    QString errorLog() const;

private:
    QTemporaryDir dir_;
    quint16 port_ = 0;
    quint16 plainPort_ = 0;
    ServerProcess process_;
};

}  // namespace orvanta::test
