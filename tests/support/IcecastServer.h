#pragma once

#include "TestServer.h"

#include <QTemporaryDir>
#include <QUrl>

namespace orvanta::test {

// icecast2 on a free loopback port with an ffmpeg source client sending a
// generated MP3 tone in real time to a mount. Titles are changed through
// icecast's admin interface, which inserts them into the stream as ICY
// metadata. icecast refuses to run as root, so it runs as "nobody" then.
class IcecastServer {
public:
    IcecastServer();
    ~IcecastServer();

    // Starts icecast and a source on `mount` (e.g. "/worship.mp3").
    bool start(const QString& mount = QStringLiteral("/live.mp3"));
    // Starts icecast alone, ready for sources on `mounts`, on `port` (or a
    // free port when 0).
    bool startServer(const QStringList& mounts, quint16 port = 0);
    // Starts an ffmpeg source client reading `inputAndCodec` (ffmpeg's input
    // and codec options) into `mount` in real time and, when it `waits`,
    // waits until the mount serves listeners; null when it does not come up.
    // The caller owns it.
    std::unique_ptr<QProcess> startSourceFor(const QString& mount, const QStringList& inputAndCodec,
                                             const QString& contentType, const QString& format,
                                             bool waits = true) const;
    // Whether `mount` comes to serve listeners while `source` runs.
    bool waitForMount(const QString& mount, const QProcess& source) const;
    void stop();
    // Stops only the source client: the mount ends, listeners are cut off.
    void stopSource();
    bool startSource();

    quint16 port() const { return port_; }
    QUrl streamUrl() const;
    // Sets the title icecast inserts into the stream from now on.
    bool setTitle(const QString& title);
    bool setTitleOf(const QString& mount, const QString& title) const;
    QString mount() const { return mount_; }

    // More ffmpeg options for the source client (such as "-ice_genre"),
    // used from the next start of the source.
    QStringList sourceOptions;

private:
    void reportFailure() const;

    QTemporaryDir dir_;
    quint16 port_ = 0;
    QString mount_;
    ServerProcess icecast_;
    std::unique_ptr<QProcess> source_;
};

}  // namespace orvanta::test
