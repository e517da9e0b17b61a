/*
 * Runs a throwaway Apache httpd with WebDAV for tests, in a temporary server root that holds its
 * configuration, password file, logs, lock database and served files. The constructor lays out the
 * folders. start writes the htpasswd file, fills the configuration template with fresh ports,
 * paths and the test certificate, and launches apache2 in the foreground, making up to three
 * attempts. The URL helpers depend on the ports chosen there. stop, which the destructor also
 * runs, ends the process.
 */
#include "ApacheDavServer.h"

#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace orvanta::test {

namespace {

// Template whose {{NAME}} placeholders start fills in. The TLS virtual host listens on {{PORT}`},
// while {{PLAIN_PORT}} is served without TLS. Access is denied everywhere except htdocs, and only
// htdocs/dav speaks WebDAV with basic authentication. {{USER}} is empty unless running as root,
// and {{EXTRA}} comes last.
const char* const configuration = R"(
ServerRoot "{{DIR}}"
ServerName 127.0.0.1
Listen 127.0.0.1:{{PORT}}
Listen 127.0.0.1:{{PLAIN_PORT}}
PidFile "{{DIR}}/httpd.pid"
DefaultRuntimeDir "{{DIR}}/run"
Mutex file:{{DIR}}/run default
ErrorLog "{{DIR}}/error.log"
LogLevel warn
{{USER}}
LoadModule mpm_event_module /usr/lib/apache2/modules/mod_mpm_event.so
LoadModule authz_core_module /usr/lib/apache2/modules/mod_authz_core.so
LoadModule authn_core_module /usr/lib/apache2/modules/mod_authn_core.so
LoadModule authn_file_module /usr/lib/apache2/modules/mod_authn_file.so
LoadModule authz_user_module /usr/lib/apache2/modules/mod_authz_user.so
LoadModule auth_basic_module /usr/lib/apache2/modules/mod_auth_basic.so
LoadModule dav_module /usr/lib/apache2/modules/mod_dav.so
LoadModule dav_fs_module /usr/lib/apache2/modules/mod_dav_fs.so
LoadModule socache_shmcb_module /usr/lib/apache2/modules/mod_socache_shmcb.so
LoadModule ssl_module /usr/lib/apache2/modules/mod_ssl.so
LoadModule headers_module /usr/lib/apache2/modules/mod_headers.so
LoadModule rewrite_module /usr/lib/apache2/modules/mod_rewrite.so
StartServers 1
ServerLimit 1
ThreadsPerChild 16
MaxRequestWorkers 16
SSLSessionCache none
<VirtualHost 127.0.0.1:{{PORT}}>
    SSLEngine on
    SSLCertificateFile "{{CERT}}"
    SSLCertificateKeyFile "{{KEY}}"
</VirtualHost>
DocumentRoot "{{DIR}}/htdocs"
DavLockDB "{{DIR}}/lock/DavLock"
FileETag Digest
LimitXMLRequestBody 1000000
<Directory />
    Require all denied
</Directory>
<Directory "{{DIR}}/htdocs">
    Require all granted
</Directory>
<Directory "{{DIR}}/htdocs/dav">
    Dav On
    AuthType Basic
    AuthName "Orvanta test"
    AuthUserFile "{{DIR}}/htpasswd"
    Require valid-user
</Directory>
{{EXTRA}}
)";

}  // namespace

ApacheDavServer::ApacheDavServer() {
    // These folders must exist before apache2 starts: the configuration uses lock for DavLockDB
    // and run for the runtime folder and mutex files.
    QDir().mkpath(dir_.filePath("htdocs/dav"));
    QDir().mkpath(dir_.filePath("lock"));
    QDir().mkpath(dir_.filePath("run"));
}

ApacheDavServer::~ApacheDavServer() {
    stop();
}

QUrl ApacheDavServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path));
}

QUrl ApacheDavServer::plainUrl(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(plainPort_).arg(path));
}

QString ApacheDavServer::davPath() const {
    return dir_.filePath("htdocs/dav");
}

bool ApacheDavServer::writeFile(const QString& relativePath, const QByteArray& content) const {
    const QString path = davPath() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Adding read and write for others lets httpd workers running as www-data reach the file
    // through WebDAV. A failed open or a short write returns false before this point.
    file.setPermissions(file.permissions() | QFileDevice::ReadOther | QFileDevice::WriteOther);
    return true;
}

QString ApacheDavServer::errorLog() const {
    QFile file(dir_.filePath("error.log"));
    // If the log cannot be opened, readAll yields nothing and the result is empty.
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

bool ApacheDavServer::start(const QString& extraConfig) {
    const TestCertificates& certificates = TestCertificates::instance();
    QProcess htpasswd;
    // -b takes the password from the arguments, -c creates the file anew and -B hashes with
    // bcrypt.
    htpasswd.start("/usr/bin/htpasswd", {"-bcB", dir_.filePath("htpasswd"), user, password});
    if (!htpasswd.waitForFinished(10000) || htpasswd.exitCode() != 0) {
        qWarning("htpasswd failed: %s", htpasswd.readAllStandardError().constData());
        return false;
    }
    // Run as root (a container), httpd hands its workers to www-data, which
    // must then reach the folders it writes.
    QString userConfig;
    if (geteuid() == 0) {
        userConfig = QStringLiteral("User www-data\nGroup www-data");
        for (const QString& path : {dir_.path(), dir_.filePath("htdocs"), davPath(),
                                    dir_.filePath("lock"), dir_.filePath("run")})
            QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
        // This makes the password file readable by others, so the workers can check credentials.
        QFile::setPermissions(dir_.filePath("htpasswd"), QFileDevice::Permissions(0x6644));
    }
    // Each attempt picks two fresh ports and rewrites the configuration. A failed start is logged
    // with the process output and error log, and the process is stopped before the next try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freeLoopbackPort();
        plainPort_ = freeLoopbackPort();
        const QString text = fillTemplate(QString::fromLatin1(configuration),
                                          {{"EXTRA", extraConfig},
                                           {"USER", userConfig},
                                           {"DIR", dir_.path()},
                                           {"PORT", QString::number(port_)},
                                           {"PLAIN_PORT", QString::number(plainPort_)},
                                           {"CERT", certificates.server.certificate},
                                           {"KEY", certificates.server.key}});
        QFile file(dir_.filePath("httpd.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.toUtf8());
        file.close();
        if (process_.start("/usr/sbin/apache2", {"-f", dir_.filePath("httpd.conf"), "-DFOREGROUND"},
                           port_))
            return true;
        qWarning("apache2 did not start: %s %s", qPrintable(process_.output()),
                 qPrintable(errorLog()));
        process_.stop();
    }
    return false;
}

void ApacheDavServer::stop() {
    process_.stop();
}

}  // namespace orvanta::test
