/*
 * Runs real server programs as child processes for tests: ServerProcess starts a program and waits
 * for its port, and stops it with terminate and then kill. NginxServer builds an nginx
 * configuration from a template in a temporary folder, filling in fresh loopback ports, the test
 * certificates and the caller's extra directives. It then starts nginx through ServerProcess and
 * retries with new ports when startup fails. The free functions supply ports, the readiness wait
 * and the placeholder filling that both use.
 */
#include "TestServer.h"

#include "TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace orvanta::test {

// The listening socket closes when server goes out of scope, so the port is only known to be free
// at that moment. Another program may take it before use, which is why NginxServer::start retries.
quint16 freeLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Each attempt costs up to a 200 ms connect plus a 20 ms pause. stillAlive is checked first, so a
// server that has died ends the wait early.
bool waitForPort(quint16 port, int timeoutMs, const std::function<bool()>& stillAlive) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (stillAlive && !stillAlive())
            return false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Every occurrence is replaced, and placeholders not in values stay as they are, so text can be
// filled in more than one pass.
QString fillTemplate(QString text, const QList<std::pair<QString, QString>>& values) {
    for (const auto& [name, value] : values)
        text.replace("{{" + name + "}}", value);
    return text;
}

bool ServerProcess::start(const QString& program, const QStringList& arguments, quint16 port,
                          const QProcessEnvironment& environment) {
    // Any previous process is stopped first, so start also serves as a restart.
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setProcessEnvironment(environment);
    process_->start(program, arguments);
    if (!process_->waitForStarted(10000))
        return false;
    // isRunning ends the wait early when the program exits before opening its port.
    return waitForPort(port, 10000, [this] { return isRunning(); });
}

void ServerProcess::stop() {
    if (!process_)
        return;
    // A process that has already exited is only released; a running one gets 5 s to end after
    // terminate before it is killed.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

QString ServerProcess::output() const {
    // readAll consumes what it returns, so each call gives only the output since the previous
    // call. It is empty if nothing was started.
    return process_ ? QString::fromUtf8(process_->readAll()) : QString();
}

// dir_ is declared before root_, so the temporary folder already exists when root_ is derived from
// it.
NginxServer::NginxServer() : root_(dir_.filePath("root")) {
    QDir().mkpath(root_);
}

NginxServer::~NginxServer() {
    stop();
}

QString NginxServer::relayTo(quint16 port, const QString& upstreamPath) {
    return QStringLiteral(
               "proxy_pass http://127.0.0.1:%1%2; proxy_buffering off; proxy_read_timeout 60s;")
        .arg(port)
        .arg(upstreamPath);
}

bool NginxServer::writeFile(const QString& relativePath, const QByteArray& content) const {
    const QString path = root_ + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // True only when the file opens and its whole content is written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QUrl NginxServer::httpsUrl(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(tlsPort_).arg(path));
}

QUrl NginxServer::httpUrl(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(plainPort_).arg(path));
}

QString NginxServer::errorLog() const {
    // A missing log cannot be opened, and then the result is empty.
    QFile file(dir_.filePath("error.log"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

bool NginxServer::start(const Options& options) {
    const TestCertificates& certificates = TestCertificates::instance();
    const CertificatePair& pair =
        options.untrustedCertificate ? certificates.untrusted : certificates.server;
    // daemon off and master_process off keep nginx as one foreground process, so ServerProcess
    // sees its exit and terminate stops it. The pid, log and temp paths under {{DIR}} keep nginx
    // out of system folders.
    static const char* const configuration = R"(
daemon off;
master_process off;
worker_processes 1;
error_log {{DIR}}/error.log warn;
pid {{DIR}}/nginx.pid;
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path {{DIR}}/tmp/body;
    proxy_temp_path {{DIR}}/tmp/proxy;
    fastcgi_temp_path {{DIR}}/tmp/fastcgi;
    uwsgi_temp_path {{DIR}}/tmp/uwsgi;
    scgi_temp_path {{DIR}}/tmp/scgi;
    {{HTTP}}
    server {
        listen 127.0.0.1:{{TLS_PORT}} ssl;
        server_name localhost;
        ssl_certificate {{CERT}};
        ssl_certificate_key {{KEY}};
        root {{ROOT}};
        {{TLS}}
    }
    server {
        listen 127.0.0.1:{{PLAIN_PORT}};
        server_name localhost;
        root {{ROOT}};
        {{PLAIN}}
    }
}
)";
    QDir().mkpath(dir_.filePath("tmp"));
    // Three attempts, each with newly chosen ports, in case a chosen port was taken in the
    // meantime.
    for (int attempt = 0; attempt < 3; ++attempt) {
        tlsPort_ = freeLoopbackPort();
        plainPort_ = freeLoopbackPort();
        const QList<std::pair<QString, QString>> values = {
            {"TLS_PORT", QString::number(tlsPort_)},
            {"PLAIN_PORT", QString::number(plainPort_)},
            {"ROOT", root_},
            {"DIR", dir_.path()},
        };
        // Two passes: the caller's text goes in first, and the ports and folders second, so
        // placeholders inside the caller's text are resolved too. For example, "root {{ROOT}}/x;"
        // in tlsServerConfig ends with the real root path.
        QString text =
            fillTemplate(QString::fromLatin1(configuration), {{"HTTP", options.httpConfig},
                                                              {"TLS", options.tlsServerConfig},
                                                              {"PLAIN", options.plainServerConfig},
                                                              {"CERT", pair.certificate},
                                                              {"KEY", pair.key}});
        text = fillTemplate(text, values);
        QFile file(dir_.filePath("nginx.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.toUtf8());
        file.close();
        // ServerProcess waits on the TLS port while nginx is alive; the plain port is then checked
        // for up to 5 s more.
        if (process_.start("/usr/sbin/nginx",
                           {"-p", dir_.path(), "-c", dir_.filePath("nginx.conf"), "-e",
                            dir_.filePath("error.log")},
                           tlsPort_) &&
            waitForPort(plainPort_, 5000)) {
            return true;
        }
        // A half-started nginx is stopped before the next attempt so it does not hold its ports.
        process_.stop();
    }
    qWarning("nginx did not start: %s", qPrintable(errorLog()));
    return false;
}

void NginxServer::stop() {
    process_.stop();
}

}  // namespace orvanta::test
