#pragma once

// The program run against the demo broadcast as a person starts it: a
// private session bus, a PulseAudio null sink, a home of its own, and the
// processes' command lines to tell whether anything of the demo is left.

#include "PrivateDbus.h"
#include "PulseAudioServer.h"
#include "TemporaryHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QVariantMap>

#include <signal.h>

namespace orvanta::test {

class DemoSession {
public:
    bool start() {
        if (!bus.start() || !pulse.start())
            return false;
        // icecast runs as "nobody" when the tests run as root: it must reach
        // its folder under the temporary folder.
        QFile::setPermissions(home.path(), QFile::permissions(home.path()) | QFileDevice::ExeOther);
        QDir().mkpath(home.filePath("tmp"));
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
        environment = pulse.environment(bus.clientEnvironment());
        environment.insert("TMPDIR", home.filePath("tmp"));
        environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("QT_QUICK_BACKEND", "software");
        environment.remove("QT_QPA_PLATFORMTHEME");
        environment.remove("ORVANTA_CATALOG_URL");
        environment.remove("ORVANTA_AUDIO_SINK");
        connection = QDBusConnection::connectToBus(bus.address(), "demo-session");
        return connection.isConnected();
    }

    // The demo's music and pictures, made once before anything is timed.
    bool prepareMedia() const {
        QProcess prepare;
        prepare.setProcessEnvironment(environment);
        prepare.setProcessChannelMode(QProcess::ForwardedChannels);
        prepare.start(DEMO_PATH, {"--prepare-only"});
        return prepare.waitForFinished(180000) && prepare.exitCode() == 0;
    }

    // The demo's NAME=VALUE lines, once run-with-demo has them.
    QMap<QString, QString> demoEnvironment() const {
        QMap<QString, QString> values;
        const QDir tmp(home.filePath("tmp"));
        for (const QString& folder : tmp.entryList({"orvanta-demo.*"}, QDir::Dirs)) {
            QFile file(tmp.filePath(folder + "/env"));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n')) {
                const int equals = line.indexOf('=');
                if (equals > 0)
                    values.insert(QString::fromUtf8(line.left(equals)),
                                  QString::fromUtf8(line.mid(equals + 1)));
            }
        }
        return values;
    }

    QVariant playerProperty(const QString& name) const {
        QDBusInterface player("org.mpris.MediaPlayer2.orvantaradio", "/org/mpris/MediaPlayer2",
                              "org.mpris.MediaPlayer2.Player", connection);
        return player.isValid() ? player.property(name.toLatin1()) : QVariant();
    }

    // Playing, with a title and a cover, as the desktop's widgets see it.
    bool isPlayingWithTitleAndCover() const {
        if (playerProperty("PlaybackStatus").toString() != QLatin1String("Playing"))
            return false;
        const QVariantMap metadata = qdbus_cast<QVariantMap>(playerProperty("Metadata"));
        return !metadata.value("xesam:title").toString().isEmpty() &&
               !metadata.value("mpris:artUrl").toString().isEmpty();
    }

    qint64 programProcessId() const {
        const QDBusReply<uint> reply =
            connection.interface()->servicePid("org.mpris.MediaPlayer2.orvantaradio");
        return reply.isValid() ? reply.value() : 0;
    }

    // Processes whose command line names this session's home: the demo's
    // servers, sources and controller, and the program's launcher.
    QStringList leftovers() const {
        QStringList found;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
            if (pid.toLongLong() <= 0 || pid.toLongLong() == QCoreApplication::applicationPid())
                continue;
            QFile file("/proc/" + pid + "/cmdline");
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QByteArray line = file.readAll();
            line.replace('\0', ' ');
            if (line.contains(home.path().toUtf8()))
                found.append(pid + ": " + QString::fromUtf8(line));
        }
        return found;
    }

    TemporaryHome home;
    PrivateDbus bus;
    PulseAudioServer pulse;
    QProcessEnvironment environment;
    QDBusConnection connection{QString()};
};

}  // namespace orvanta::test
