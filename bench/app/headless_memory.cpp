// Resident memory of `orvanta-radio-cli headless` after playing the own MP3
// path for a while, beside `mpv --no-video` on the same local TLS stream.
//
// It starts icecast (a generated MP3 programme), nginx over TLS with a
// throwaway CA, a private PulseAudio with a null sink and a private session
// bus, all on loopback. The headless player starts in an empty home (so it
// adds the house programmes), is told to play over MPRIS with playerctl, and
// plays the first of them; mpv plays the same programme. The figure is
// VmRSS from /proc after SECONDS of playing, the median of RUNS runs each.
//   bench_headless_memory CLI_PATH [RUNS] [SECONDS]

#include "IcecastServer.h"
#include "PrivateDbus.h"
#include "PulseAudioServer.h"
#include "TestCertificates.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace orvanta::test;

namespace {

// Kilobytes of resident memory of a process, or -1.
long residentKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

long median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

long headlessRun(const QString& cli, QProcessEnvironment environment, int seconds) {
    QTemporaryDir home;
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    QProcess player;
    player.setProcessEnvironment(environment);
    player.start(cli, {"headless"});
    player.waitForStarted();
    // Told to play once it is on the bus.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess control;
        control.setProcessEnvironment(environment);
        control.start("playerctl", {"--player=orvantaradio", "play"});
        control.waitForFinished();
        if (control.exitCode() == 0)
            break;
        QThread::msleep(100);
    }
    QThread::sleep(seconds);
    const long rss = residentKilobytes(player.processId());
    stop(player);
    return rss;
}

long mpvRun(const QString& address, const QString& caFile, const QProcessEnvironment& environment,
            int seconds) {
    QProcess player;
    player.setProcessEnvironment(environment);
    player.start("mpv", {"--no-video", "--ao=pulse", "--really-quiet", "--tls-verify=yes",
                         "--tls-ca-file=" + caFile, address});
    player.waitForStarted();
    QThread::sleep(seconds);
    const long rss = residentKilobytes(player.processId());
    stop(player);
    return rss;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CLI_PATH [RUNS] [SECONDS]\n", argv[0]);
        return 2;
    }
    const QString cli = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const int seconds = argc > 3 ? std::max(1, atoi(argv[3])) : 60;

    const TestCertificates& certificates = TestCertificates::instance();
    IcecastServer icecast;
    NginxServer nginx;
    PulseAudioServer pulse;
    PrivateDbus bus;
    if (!icecast.start("/worship.mp3"))
        return 1;
    NginxServer::Options options;
    options.tlsServerConfig =
        QStringLiteral(
            "location = /worship { proxy_pass http://127.0.0.1:%1/worship.mp3; proxy_buffering "
            "off; }\n"
            "location = /worship.mp3 { proxy_pass http://127.0.0.1:%1/worship.mp3; "
            "proxy_buffering off; }\n")
            .arg(icecast.port());
    if (!nginx.start(options) || !pulse.start() || !bus.start())
        return 1;

    QProcessEnvironment environment = bus.clientEnvironment(pulse.environment());
    environment.insert("ORVANTA_CA_FILE", certificates.caFile);
    environment.insert("ORVANTA_CATALOG_URL", nginx.httpsUrl("").toString());
    environment.insert("ORVANTA_IMAGE_URL", nginx.httpsUrl("").toString());
    environment.insert("ORVANTA_AUDIO_SINK", "pulsesink");

    std::vector<long> own;
    std::vector<long> mpv;
    for (int run = 0; run < runs; ++run) {
        own.push_back(headlessRun(cli, environment, seconds));
        mpv.push_back(mpvRun(nginx.httpsUrl("/worship.mp3").toString(), certificates.caFile,
                             environment, seconds));
        std::printf("run %d: headless %ld KiB, mpv %ld KiB\n", run + 1, own.back(), mpv.back());
        std::fflush(stdout);
    }
    const long ownMedian = median(own);
    const long mpvMedian = median(mpv);
    std::printf(
        "resident memory after %d s (median of %d): headless %.1f MiB, mpv %.1f MiB, "
        "ratio %.2f\n",
        seconds, runs, ownMedian / 1024.0, mpvMedian / 1024.0,
        double(ownMedian) / double(mpvMedian));
    return 0;
}
