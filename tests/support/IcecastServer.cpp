/*
 * Runs icecast2 for tests in a temporary folder, with ffmpeg source clients feeding its mounts.
 * startServer writes the XML configuration with one mount block per requested mount and launches
 * icecast, through runuser as nobody when running as root. startSourceFor launches ffmpeg pushing
 * to a mount and can poll until the mount answers listeners. start chains the two for a single
 * mount. port_ and mount_ are shared by every helper, so URLs and source targets follow the last
 * start.
 */
#include "IcecastServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace orvanta::test {

namespace {
// The source password appears both in the configuration and in each ffmpeg target URL. The admin
// password authorizes the metadata requests in setTitleOf.
const char* const sourcePassword = "orvanta-source";
const char* const adminPassword = "orvanta-admin";
}  // namespace

// Qt's 0x7777 flags give every user read, write and execute, which lets icecast write its logs
// into the folder.
IcecastServer::IcecastServer() {
    // The server may run as "nobody": it must reach its folder.
    QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
}

IcecastServer::~IcecastServer() {
    stop();
}

QUrl IcecastServer::streamUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(mount_));
}

// startServer retries ports itself, so its failure ends start at once. A source that does not come
// up is reported and everything is stopped. The second attempt gets a new port because startServer
// is called with port 0.
bool IcecastServer::start(const QString& mount) {
    mount_ = mount;
    // A busy machine can stall the source: try again on a fresh port.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!startServer({mount}))
            return false;
        if (startSource())
            return true;
        reportFailure();
        stop();
    }
    return false;
}

bool IcecastServer::startServer(const QStringList& mounts, quint16 port) {
    static const char* const configuration = R"(<icecast>
  <location>loopback</location>
  <admin>test@localhost</admin>
  <limits>
    <clients>20</clients>
    <sources>12</sources>
    <queue-size>524288</queue-size>
    <client-timeout>30</client-timeout>
    <header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect>
    <burst-size>16384</burst-size>
  </limits>
  <authentication>
    <source-password>{{SOURCE}}</source-password>
    <admin-user>admin</admin-user>
    <admin-password>{{ADMIN}}</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket>
    <port>{{PORT}}</port>
    <bind-address>127.0.0.1</bind-address>
  </listen-socket>
  <fileserve>1</fileserve>
  <paths>
    <basedir>/usr/share/icecast2</basedir>
    <logdir>{{DIR}}</logdir>
    <webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging>
    <accesslog>access.log</accesslog>
    <errorlog>error.log</errorlog>
    <loglevel>2</loglevel>
  </logging>
{{MOUNTS}}  <security>
    <chroot>0</chroot>
  </security>
</icecast>
)";
    // For mounts {"/a.mp3", "/b.mp3"} this yields two <mount> blocks, each declaring UTF-8
    // metadata, placed before <security>.
    QString mountBlocks;
    for (const QString& mount : mounts)
        mountBlocks += QStringLiteral(
                           "  <mount>\n    <mount-name>%1</mount-name>\n"
                           "    <charset>UTF-8</charset>\n  </mount>\n")
                           .arg(mount);
    // A fixed port gets one attempt. Port 0 gets three, each with a newly chosen free port.
    for (int attempt = 0; attempt < (port ? 1 : 3); ++attempt) {
        port_ = port ? port : freeLoopbackPort();
        const QString text =
            fillTemplate(QString::fromLatin1(configuration), {{"SOURCE", sourcePassword},
                                                              {"ADMIN", adminPassword},
                                                              {"PORT", QString::number(port_)},
                                                              {"MOUNTS", mountBlocks},
                                                              {"DIR", dir_.path()}});
        QFile file(dir_.filePath("icecast.xml"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.toUtf8());
        file.close();
        // Group and others may read the configuration, so icecast can load it when running as
        // nobody.
        QFile::setPermissions(file.fileName(), QFileDevice::Permissions(0x6644));
        const bool root = geteuid() == 0;
        const QString program = root ? QStringLiteral("runuser") : QStringLiteral("icecast2");
        QStringList arguments = {"-c", file.fileName()};
        if (root)
            arguments = QStringList{"-u", "nobody", "--", "icecast2"} + arguments;
        if (icecast_.start(program, arguments, port_))
            return true;
        // A busy machine can lose the race for the port; say what happened
        // and try again on a fresh port.
        reportFailure();
        stop();
    }
    return false;
}

bool IcecastServer::startSource() {
    // Stopping any previous source first keeps a single source_ per server. The input is a
    // generated 440 Hz stereo sine encoded as 128 kbit/s MP3, and sourceOptions follow the codec
    // options.
    stopSource();
    source_ =
        startSourceFor(mount_,
                       QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                                   "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"} +
                           sourceOptions,
                       QStringLiteral("audio/mpeg"), QStringLiteral("mp3"));
    return source_ != nullptr;
}

std::unique_ptr<QProcess> IcecastServer::startSourceFor(const QString& mount,
                                                        const QStringList& inputAndCodec,
                                                        const QString& contentType,
                                                        const QString& format, bool waits) const {
    auto source = std::make_unique<QProcess>();
    // Merged channels let reportFailure read ffmpeg's errors and output with one readAll.
    source->setProcessChannelMode(QProcess::MergedChannels);
    const QString target = QStringLiteral("icecast://source:%1@127.0.0.1:%2%3")
                               .arg(sourcePassword)
                               .arg(port_)
                               .arg(mount);
    // -re makes ffmpeg read its input at native speed, so the stream runs in real time.
    source->start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-re"} +
                                inputAndCodec +
                                QStringList{"-content_type", contentType, "-f", format, target});
    if (!source->waitForStarted(10000))
        return nullptr;
    // Without waits, the process is handed back as soon as it has started. Otherwise the result is
    // null unless the mount comes up, and the dropped unique_ptr ends the process.
    if (!waits || waitForMount(mount, *source))
        return source;
    return nullptr;
}

bool IcecastServer::waitForMount(const QString& mount, const QProcess& source) const {
    // The mount exists once icecast serves it to a listener.
    QDeadlineTimer deadline(10000);
    // Polls for up to ten seconds. Each pass sends a raw HTTP/1.0 GET for the mount and reads
    // until the end of the headers or 500 ms of silence. A 200 status line means the mount serves
    // listeners.
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port_);
        if (socket.waitForConnected(500)) {
            socket.write(QStringLiteral("GET %1 HTTP/1.0\r\n\r\n").arg(mount).toLatin1());
            socket.waitForBytesWritten(500);
            QByteArray head;
            while (!head.contains("\r\n\r\n") && socket.waitForReadyRead(500))
                head += socket.readAll();
            if (head.startsWith("HTTP/1.0 200") || head.startsWith("HTTP/1.1 200"))
                return true;
        }
        // A source that has exited can no longer create the mount, so waiting stops early.
        if (source.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(100);
    }
    return false;
}

void IcecastServer::reportFailure() const {
    QFile errorLog(dir_.filePath("error.log"));
    QByteArray logTail;
    if (errorLog.open(QIODevice::ReadOnly))
        logTail = errorLog.readAll().right(2000);
    qWarning("icecast on port %u did not come up. icecast: %s\nsource: %s\nerror.log: %s",
             unsigned(port_), qPrintable(icecast_.output()),
             source_ ? source_->readAll().constData() : "(not started)", logTail.constData());
}

void IcecastServer::stopSource() {
    if (!source_)
        return;
    source_->terminate();
    // terminate asks the process to exit. If it has not finished after five seconds, kill forces
    // it.
    if (!source_->waitForFinished(5000)) {
        source_->kill();
        source_->waitForFinished(5000);
    }
    source_.reset();
}

void IcecastServer::stop() {
    stopSource();
    icecast_.stop();
}

bool IcecastServer::setTitle(const QString& title) {
    return setTitleOf(mount_, title);
}

bool IcecastServer::setTitleOf(const QString& mount, const QString& title) const {
    // Mount and title are percent-encoded into the updinfo admin query; for example, title "A & B"
    // becomes song=A%20%26%20B.
    const QByteArray path = "/admin/metadata?mount=" + QUrl::toPercentEncoding(mount) +
                            "&mode=updinfo&charset=UTF-8&song=" + QUrl::toPercentEncoding(title);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    if (!socket.waitForConnected(2000))
        return false;
    const QByteArray credentials = QByteArray("admin:") + adminPassword;
    socket.write("GET " + path + " HTTP/1.0\r\nAuthorization: Basic " + credentials.toBase64() +
                 "\r\n\r\n");
    socket.waitForBytesWritten(2000);
    QByteArray answer;
    // The reply is collected until two seconds pass without data or the connection closes. Only
    // the status line is checked.
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer.startsWith("HTTP/1.0 200") || answer.startsWith("HTTP/1.1 200");
}

}  // namespace orvanta::test
