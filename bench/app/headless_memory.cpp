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

#include "LocalBroadcast.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace orvanta::bench;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double headlessRun(const QString& cli, QProcessEnvironment environment, int seconds) {
    QTemporaryDir home;
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    QProcess player;
    player.setProcessEnvironment(environment);
    player.start(cli, {"headless"});
    player.waitForStarted();
    playOverMpris(environment);
    QThread::sleep(seconds);
    const double rss = residentMiB(player.processId());
    stopProcess(player);
    return rss;
}

double mpvRun(const LocalBroadcast& broadcast, const QProcessEnvironment& environment,
              int seconds) {
    QProcess player;
    player.setProcessEnvironment(environment);
    player.start("mpv", {"--no-video", "--ao=pulse", "--really-quiet", "--tls-verify=yes",
                         "--tls-ca-file=" + broadcast.caFile(), broadcast.tlsStream()});
    player.waitForStarted();
    QThread::sleep(seconds);
    const double rss = residentMiB(player.processId());
    stopProcess(player);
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

    LocalBroadcast broadcast;
    if (!broadcast.start())
        return 1;
    const QProcessEnvironment environment = broadcast.environment();

    std::vector<double> own;
    std::vector<double> mpv;
    for (int run = 0; run < runs; ++run) {
        own.push_back(headlessRun(cli, environment, seconds));
        mpv.push_back(mpvRun(broadcast, environment, seconds));
        std::printf("run %d: headless %.1f MiB, mpv %.1f MiB\n", run + 1, own.back(), mpv.back());
        std::fflush(stdout);
    }
    std::printf(
        "resident memory after %d s (median of %d): headless %.1f MiB, mpv %.1f MiB, "
        "ratio %.2f\n",
        seconds, runs, median(own), median(mpv), median(own) / median(mpv));
    return 0;
}
