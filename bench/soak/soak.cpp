// A long run of the player against the demo broadcast, with titles changing
// every 2 seconds and every icecast source restarting every 10 minutes, on a
// private PulseAudio null sink and session bus, all on loopback.
//   bench_soak CLI_PATH own|platform MINUTES OUT_PREFIX [RESTART_MINUTES]
// `own`: `orvanta-radio-cli headless` in an empty home, told to play over
// MPRIS: it plays the first house programme on the own MP3 path with the
// now-playing polling on. `platform`: `orvanta-radio-cli play` of the demo's
// AAC stream, which the platform player plays.
// Every 10 seconds it reads the player's resident memory, open file
// descriptors, threads and CPU time from /proc (and its MPRIS status when
// headless) into OUT_PREFIX.csv; at the end it writes OUT_PREFIX.png (the
// memory curve) and a summary on standard output and in OUT_PREFIX.txt.

#include "DemoBroadcast.h"
#include "DemoMedia.h"
#include "LocalBroadcast.h"
#include "SoakPlot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace orvanta;
using namespace orvanta::bench;

namespace {

// Seconds between readings of the player from /proc.
constexpr int sampleSeconds = 10;
constexpr int titleSeconds = 2;

// Counts the entries of a /proc folder (one per open descriptor or per thread); System is included
// so that entries which are not plain files or folders are counted too. A folder that is gone
// counts 0.
int entriesIn(const QString& folder) {
    return int(
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// Empty when playerctl fails or has not finished within five seconds.
QString mprisStatus(const QProcessEnvironment& environment) {
    QProcess control;
    control.setProcessEnvironment(environment);
    control.start("playerctl", {"--player=orvantaradio", "status"});
    control.waitForFinished(5000);
    return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
}

// One reading, written as a CSV line and kept for the summary.
struct Row {
    double minutes;
    double rss;
    int fds;
    int threads;
    double cpu;
    QString status;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Exactly four or five arguments after the program name, with the mode either own or platform.
    if (arguments.size() < 5 || arguments.size() > 6 ||
        (arguments.at(2) != "own" && arguments.at(2) != "platform")) {
        std::fprintf(
            stderr,
            "usage: bench_soak CLI_PATH own|platform MINUTES OUT_PREFIX [RESTART_MINUTES]\n");
        return 2;
    }
    const QString cli = arguments.at(1);
    const bool headless = arguments.at(2) == "own";
    // A MINUTES argument that is not a number reads as 0, so the first sample ends the run.
    const double minutes = arguments.at(3).toDouble();
    const QString prefix = arguments.at(4);
    const double restartMinutes = arguments.size() > 5 ? arguments.at(5).toDouble() : 10;

    // The demo media sits in the shared cache folder, so a later run reuses it.
    const QString media =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("orvanta-radio/demo"));
    test::PulseAudioServer pulse;
    test::PrivateDbus bus;
    demo::DemoBroadcast broadcast(media);
    broadcast.setTitleInterval(titleSeconds);
    if (!demo::prepareDemoMedia(media) || !pulse.start() || !bus.start() ||
        !broadcast.startFrontDoor() || !broadcast.startProgrammes()) {
        std::fprintf(stderr, "bench_soak: the broadcast did not start\n");
        return 1;
    }

    QTemporaryDir home;
    QProcessEnvironment environment = bus.clientEnvironment(pulse.environment());
    QString aacStream;
    // Each line is NAME=VALUE; section with only a start index keeps everything after the first
    // '=', so values that contain '=' stay whole.
    for (const QString& line : broadcast.environment()) {
        const QString name = line.section('=', 0, 0);
        environment.insert(name, line.section('=', 1));
        if (name == "ORVANTA_DEMO_STREAM_AAC")
            aacStream = line.section('=', 1);
    }
    // Set after the broadcast's variables so that the fresh home overrides any folders they name.
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("ORVANTA_AUDIO_SINK", "pulsesink");

    QProcess player;
    player.setProcessEnvironment(environment);
    player.setStandardOutputFile(prefix + ".out");
    player.setStandardErrorFile(prefix + ".log");
    if (headless)
        player.start(cli, {"headless"});
    else
        player.start(cli,
                     {"play", aacStream, "--seconds", QString::number(int(minutes * 60 + 60))});
    if (!player.waitForStarted())
        return 1;
    if (headless)
        playOverMpris(environment);

    QList<Row> rows;
    QElapsedTimer clock;
    clock.start();
    int restarts = 0;
    bool crashed = false;
    // Any end of the player counts as a crash here, even a normal exit, because it should last
    // until it is stopped below.
    QObject::connect(
        &player, &QProcess::finished, &application, [&](int code, QProcess::ExitStatus status) {
            crashed = true;
            std::printf("player ended early after %.1f min: %s %d\n", clock.elapsed() / 60000.0,
                        status == QProcess::CrashExit ? "crash" : "exit", code);
            application.quit();
        });
    QTimer restart;
    QObject::connect(&restart, &QTimer::timeout, &application, [&] {
        if (broadcast.restartSources())
            ++restarts;
        else
            std::fprintf(stderr, "bench_soak: a source did not come back\n");
    });
    restart.start(int(restartMinutes * 60 * 1000));

    QFile csv(prefix + ".csv");
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&csv);
    out << "minutes,rss_mib,fds,threads,cpu_seconds,status\n";
    // Read once; every sample reads this pid's /proc entries.
    const qint64 pid = player.processId();
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &application, [&] {
        const Row row{clock.elapsed() / 60000.0,
                      residentMiB(pid),
                      entriesIn(QStringLiteral("/proc/%1/fd").arg(pid)),
                      entriesIn(QStringLiteral("/proc/%1/task").arg(pid)),
                      cpuSeconds(pid),
                      headless ? mprisStatus(environment) : QString()};
        rows.append(row);
        out << QString::number(row.minutes, 'f', 3) << ',' << QString::number(row.rss, 'f', 2)
            << ',' << row.fds << ',' << row.threads << ',' << QString::number(row.cpu, 'f', 2)
            << ',' << row.status << '\n';
        // Flushed per row so that the CSV keeps its readings if the run is cut short.
        out.flush();
        // With MINUTES 60 and a reading every ten seconds, this quits at about the 360th row.
        if (row.minutes >= minutes)
            application.quit();
    });
    sample.start(sampleSeconds * 1000);
    application.exec();
    // Disconnected first so that the deliberate stop is not reported as an early end.
    QObject::disconnect(&player, nullptr, &application, nullptr);
    stopProcess(player);

    // From minute 10 on the caches are warm; growth after that is a leak.
    QList<SoakSample> curve;
    // The first row at or past minute 10; in a shorter run it stays null and the RSS and CPU lines
    // are left out.
    const Row* settled = nullptr;
    // Large and zero sentinels; with no row past minute 1 the summary prints them as they stand.
    int lowFds = 1 << 30, highFds = 0, lowThreads = 1 << 30, highThreads = 0, notPlaying = 0;
    double highRss = 0;
    for (const Row& row : rows) {
        curve.append({row.minutes, row.rss});
        if (!settled && row.minutes >= 10)
            settled = &row;
        highRss = std::max(highRss, row.rss);
        // The first minute is start-up, so it counts toward neither the descriptor and thread
        // ranges nor the rows that are not Playing.
        if (row.minutes >= 1) {
            lowFds = std::min(lowFds, row.fds);
            highFds = std::max(highFds, row.fds);
            lowThreads = std::min(lowThreads, row.threads);
            highThreads = std::max(highThreads, row.threads);
            if (headless && row.status != QLatin1String("Playing"))
                ++notPlaying;
        }
    }
    const QString title = headless ? QStringLiteral("headless, own MP3 path")
                                   : QStringLiteral("play, platform path (AAC)");
    writeSoakPlot(curve, title, prefix + ".png");
    QString summary;
    QTextStream text(&summary);
    text << title << ": " << QString::number(rows.isEmpty() ? 0 : rows.last().minutes, 'f', 1)
         << " min, " << rows.size() << " samples, " << restarts << " source restarts, "
         << (crashed ? "the player ENDED EARLY" : "no crash") << "\n";
    if (settled && !rows.isEmpty()) {
        text << "RSS at minute " << QString::number(settled->minutes, 'f', 1) << ": "
             << QString::number(settled->rss, 'f', 2) << " MiB, at the end "
             << QString::number(rows.last().rss, 'f', 2) << " MiB, growth "
             << QString::number(rows.last().rss - settled->rss, 'f', 2) << " MiB, highest "
             << QString::number(highRss, 'f', 2) << " MiB\n";
        // The rate uses the last reading's total CPU and its minute: 120 s at minute 60 gives 2.00
        // s per minute.
        text << "CPU " << QString::number(rows.last().cpu, 'f', 1) << " s ("
             << QString::number(rows.last().cpu / rows.last().minutes, 'f', 2)
             << " s per minute)\n";
    }
    text << "file descriptors " << lowFds << "…" << highFds << ", threads " << lowThreads << "…"
         << highThreads;
    if (headless)
        text << ", samples not Playing after minute 1: " << notPlaying;
    text << "\n";
    std::fputs(summary.toUtf8().constData(), stdout);
    QFile report(prefix + ".txt");
    if (report.open(QIODevice::WriteOnly | QIODevice::Truncate))
        report.write(summary.toUtf8());
    // Exits with 1 when the player ended before the soak did.
    return crashed ? 1 : 0;
}
