#pragma once

// What the benchmarks that run whole players share: the catalog server's
// worship programme live from icecast behind nginx (over TLS with the test
// CA, and over plain HTTP for peers that trust only the system's
// certificates), a private PulseAudio with a null sink and a private session
// bus, all on loopback; and readings of a player process from /proc.

#include "IcecastServer.h"
#include "PrivateDbus.h"
#include "PulseAudioServer.h"
#include "TestCertificates.h"
#include "TestServer.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <unistd.h>

namespace orvanta::bench {

class LocalBroadcast {
public:
    bool start() {
        if (!icecast_.start("/worship.mp3"))
            return false;
        const QString relay = test::NginxServer::relayTo(icecast_.port(), "/worship.mp3");
        test::NginxServer::Options options;
        options.tlsServerConfig =
            QStringLiteral("location = /worship { %1 }\nlocation = /worship.mp3 { %1 }\n")
                .arg(relay);
        options.plainServerConfig = QStringLiteral("location = /worship.mp3 { %1 }\n").arg(relay);
        return nginx_.start(options) && pulse_.start() && bus_.start();
    }

    // The program's environment: this session bus and sound server, the
    // test CA trusted, the catalog and image hosts on this nginx.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = bus_.clientEnvironment(pulse_.environment());
        environment.insert("ORVANTA_CA_FILE", test::TestCertificates::instance().caFile);
        environment.insert("ORVANTA_CATALOG_URL", nginx_.httpsUrl("").toString());
        environment.insert("ORVANTA_IMAGE_URL", nginx_.httpsUrl("").toString());
        environment.insert("ORVANTA_AUDIO_SINK", "pulsesink");
        return environment;
    }

    QString tlsStream() const { return nginx_.httpsUrl("/worship.mp3").toString(); }
    QString plainStream() const { return nginx_.httpUrl("/worship.mp3").toString(); }
    QString caFile() const { return test::TestCertificates::instance().caFile; }

private:
    test::IcecastServer icecast_;
    test::NginxServer nginx_;
    test::PulseAudioServer pulse_;
    test::PrivateDbus bus_;
};

// Mebibytes of resident memory of a process, or -1.
inline double residentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// User and system CPU seconds of a process, or -1.
inline double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// Asks the headless or windowed program to play over MPRIS once it is on the
// bus (for up to ten seconds).
inline void playOverMpris(const QProcessEnvironment& environment) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess control;
        control.setProcessEnvironment(environment);
        control.start("playerctl", {"--player=orvantaradio", "play"});
        control.waitForFinished();
        if (control.exitCode() == 0)
            return;
        QThread::msleep(100);
    }
}

inline void stopProcess(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace orvanta::bench
