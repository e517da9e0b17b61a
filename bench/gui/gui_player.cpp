// The windowed program beside Strawberry (a Qt desktop player with a spectrum
// analyser) on the same local stream, under Xvfb: time from launch until the
// main window is on screen, and CPU time and resident memory after SECONDS of
// playing with the spectrum visible.
//
// It starts icecast (a generated MP3 programme) behind nginx (TLS with a
// throwaway CA for the program; plain HTTP for Strawberry, which trusts only
// the system's certificates), a private PulseAudio with a null sink, and a
// private session bus through which the program is told to play (playerctl).
// Both players run in fresh homes. Run it through run.sh, which installs
// Strawberry and xdotool for the benchmark only and starts Xvfb.
//   bench_gui_player PROGRAM [RUNS] [SECONDS]

#include "LocalBroadcast.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace orvanta::bench;

namespace {

struct Figures {
    double firstWindowSeconds = -1;
    double cpuSeconds = -1;
    double residentMiB = -1;
};

// Seconds until a visible window whose name matches `name` exists, or -1.
double waitForWindow(const QElapsedTimer& since, const QString& name,
                     const QProcessEnvironment& environment) {
    while (since.elapsed() < 30000) {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--onlyvisible", "--name", name});
        search.waitForFinished();
        if (search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty())
            return since.elapsed() / 1000.0;
        QThread::msleep(10);
    }
    return -1;
}

Figures measure(const QString& program, const QStringList& arguments, const QString& windowName,
                QProcessEnvironment environment, int seconds,
                const std::function<void(const QProcessEnvironment&)>& startPlaying) {
    QTemporaryDir home;
    environment.insert("HOME", home.path());
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    QProcess player;
    player.setProcessEnvironment(environment);
    QElapsedTimer launched;
    launched.start();
    player.start(program, arguments);
    player.waitForStarted();
    Figures figures;
    figures.firstWindowSeconds = waitForWindow(launched, windowName, environment);
    startPlaying(environment);
    const double cpuBefore = cpuSeconds(player.processId());
    QThread::sleep(seconds);
    figures.cpuSeconds = cpuSeconds(player.processId()) - cpuBefore;
    figures.residentMiB = residentMiB(player.processId());
    stopProcess(player);
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [RUNS] [SECONDS]\n", argv[0]);
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const int seconds = argc > 3 ? std::max(1, atoi(argv[3])) : 60;

    LocalBroadcast broadcast;
    if (!broadcast.start())
        return 1;
    QProcessEnvironment environment = broadcast.environment();
    environment.insert("QT_QUICK_BACKEND", "software");
    // Strawberry trusts only the system's certificates: it plays the plain
    // relay of the same stream.
    const QString plainStream = broadcast.plainStream();

    std::vector<double> ownWindow, ownCpu, ownRss, peerWindow, peerCpu, peerRss;
    for (int run = 0; run < runs; ++run) {
        const Figures own =
            measure(program, {}, "Orvanta Radio", environment, seconds, playOverMpris);
        const Figures peer = measure("strawberry", {"--play", plainStream}, "Strawberry",
                                     environment, seconds, [](const QProcessEnvironment&) {});
        std::printf(
            "run %d: orvanta-radio window %.2f s, CPU %.1f s, RSS %.0f MiB | "
            "strawberry window %.2f s, CPU %.1f s, RSS %.0f MiB\n",
            run + 1, own.firstWindowSeconds, own.cpuSeconds, own.residentMiB,
            peer.firstWindowSeconds, peer.cpuSeconds, peer.residentMiB);
        std::fflush(stdout);
        ownWindow.push_back(own.firstWindowSeconds);
        ownCpu.push_back(own.cpuSeconds);
        ownRss.push_back(own.residentMiB);
        peerWindow.push_back(peer.firstWindowSeconds);
        peerCpu.push_back(peer.cpuSeconds);
        peerRss.push_back(peer.residentMiB);
    }
    std::printf(
        "median of %d, %d s playing: first window %.2f s vs %.2f s (%.2f×), CPU %.1f s vs "
        "%.1f s (%.2f×), RSS %.0f MiB vs %.0f MiB (%.2f×)\n",
        runs, seconds, median(ownWindow), median(peerWindow),
        median(ownWindow) / median(peerWindow), median(ownCpu), median(peerCpu),
        median(ownCpu) / median(peerCpu), median(ownRss), median(peerRss),
        median(ownRss) / median(peerRss));
    return 0;
}
