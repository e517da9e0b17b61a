// CPU per minute of the own MP3 path alone, in this process, beside
// curl | mpg123 on the same local TLS stream into the same PulseAudio null
// sink, with each thread's share. Needs only the live player's library, so
// it builds in a moment where the whole program takes long.
//   bench_live_cpu [RUNS] [SECONDS] [spectrum]
// With "spectrum" the own path also analyses what it plays, as it does while
// a window shows the bars.
// Runs alternate between the two; the medians are printed, and the threads
// of the own path's last run.

#include "IcecastServer.h"
#include "PulseAudioServer.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "engine/LiveMP3Playback.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <sys/types.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Splits after the last ')' because the command name in the stat line may hold spaces or
// parentheses; the first field after that is the state, so indices 11 and 12 are user and system
// ticks. A short or empty text, as from a process that has gone, counts as 0.
double ticksToSeconds(const QByteArray& statText) {
    const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= 12)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// An unreadable path gives an empty array, which the callers treat as no CPU and no children.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds the process's own time to that of every descendant, found through the children list of its
// main thread; for the mpg123 run this is sh plus curl plus mpg123.
double cpuOfTree(qint64 pid) {
    double total = ticksToSeconds(readAll(QStringLiteral("/proc/%1/stat").arg(pid)));
    for (const QByteArray& child :
         readAll(QStringLiteral("/proc/%1/task/%1/children").arg(pid)).split(' ')) {
        if (!child.trimmed().isEmpty())
            total += cpuOfTree(child.trimmed().toLongLong());
    }
    return total;
}

// This process's threads: id → (name, CPU seconds).
std::map<QString, std::pair<QString, double>> ownThreads() {
    std::map<QString, std::pair<QString, double>> threads;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        threads[task] = {QString::fromUtf8(readAll(tasks.filePath(task + "/comm")).trimmed()),
                         ticksToSeconds(readAll(tasks.filePath(task + "/stat")))};
    }
    return threads;
}

// Runs the event loop (asleep while nothing happens) for that long.
void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU seconds per minute of the own path plus PulseAudio; prints the threads.
double ownPath(const QUrl& url, qint64 pulsePid, int seconds, bool withSpectrum,
               bool printThreads) {
    // Atomic because the player's callbacks set these while this thread reads them in the wait
    // loop.
    std::atomic<bool> playing = false;
    std::atomic<bool> failed = false;
    // Stays null without "spectrum", so the player does no analysis.
    std::shared_ptr<AudioSpectrumBuffer> spectrum;
    if (withSpectrum) {
        spectrum = std::make_shared<AudioSpectrumBuffer>();
        spectrum->setAnalysisActive(true);
    }
    // Only the first callback (started playing) and the third (failed) are used; the second is
    // ignored.
    LiveMP3Playback player(
        url, spectrum, {[&] { playing = true; }, [](const QString&) {}, [&] { failed = true; }});
    player.startLive(1.0f);
    QElapsedTimer wait;
    wait.start();
    // Polls in 50 ms slices for up to ten seconds.
    while (!playing && !failed && wait.elapsed() < 10000)
        runFor(0.05);
    if (!playing)
        return -1;
    runFor(2);  // start-up is not what is measured
    const auto before = ownThreads();
    const double pulseBefore = cpuOfTree(pulsePid);
    runFor(seconds);
    const auto after = ownThreads();
    const double pulse = cpuOfTree(pulsePid) - pulseBefore;
    double total = pulse;
    std::map<QString, double> byName;
    // Threads that share a name are summed into one line of the printout.
    for (const auto& [id, thread] : after) {
        const auto found = before.find(id);
        const double used = thread.second - (found != before.end() ? found->second.second : 0);
        total += used;
        byName[thread.first] += used;
    }
    if (printThreads) {
        std::printf("  own path threads, CPU seconds per minute:\n");
        for (const auto& [name, used] : byName)
            std::printf("    %-28s %.2f\n", qPrintable(name), used * 60.0 / seconds);
        std::printf("    %-28s %.2f\n", "PulseAudio server", pulse * 60.0 / seconds);
    }
    player.stopLive();
    // Scales to a minute: 0.5 CPU seconds over a 20-second run gives 1.5 per minute.
    return failed ? -1 : total * 60.0 / seconds;
}

double mpg123(const QProcessEnvironment& environment, const QString& caFile, const QUrl& url,
              qint64 pulsePid, int seconds, bool printShares) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // setsid makes the shell the leader of a new process group, so the negative-pid kill below
    // reaches curl and mpg123 as well.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start("sh", {"-c", "curl -s --cacert " + caFile + " " + url.toString() +
                                   " | mpg123 -q -o pulse -"});
    process.waitForStarted();
    // The same two seconds of start-up as the own path, left out of the figure.
    QThread::sleep(2);
    const double playerBefore = cpuOfTree(process.processId());
    const double pulseBefore = cpuOfTree(pulsePid);
    QThread::sleep(unsigned(seconds));
    const double player = cpuOfTree(process.processId()) - playerBefore;
    const double pulse = cpuOfTree(pulsePid) - pulseBefore;
    const double used = player + pulse;
    if (printShares) {
        std::printf("  curl | mpg123 %.2f, PulseAudio server %.2f (per minute)\n",
                    player * 60.0 / seconds, pulse * 60.0 / seconds);
    }
    ::kill(-pid_t(process.processId()), SIGTERM);
    process.waitForFinished(5000);
    return used * 60.0 / seconds;
}

// Takes the upper middle for even counts: {1, 2, 3, 4} gives 3.
double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 3;
    const int seconds = argc > 2 ? atoi(argv[2]) : 20;
    // Only an exact third argument "spectrum" turns analysis on.
    const bool withSpectrum = argc > 3 && QByteArray(argv[3]) == "spectrum";

    if (!trustTestCertificates())
        return 1;
    const TestCertificates& certificates = TestCertificates::instance();
    IcecastServer icecast;
    NginxServer nginx;
    PulseAudioServer pulse;
    if (!icecast.start("/worship.mp3"))
        return 1;
    NginxServer::Options options;
    // The trailing slash in proxy_pass strips the prefix, so /relay/worship.mp3 reaches icecast as
    // /worship.mp3; with buffering off the stream is passed through as it arrives.
    options.tlsServerConfig =
        QStringLiteral(
            "location /relay/ { proxy_pass http://127.0.0.1:%1/; proxy_buffering off; }\n")
            .arg(icecast.port());
    if (!nginx.start(options) || !pulse.start())
        return 1;
    const QProcessEnvironment environment = pulse.environment();
    // The own path runs in this process, so the sound server and sink are set in this process's
    // environment; BENCH_SINK, when set, replaces the default sink.
    qputenv("PULSE_SERVER", environment.value("PULSE_SERVER").toUtf8());
    qputenv("ORVANTA_AUDIO_SINK",
            qgetenv("BENCH_SINK").isEmpty() ? "pulsesink" : qgetenv("BENCH_SINK"));
    const QUrl url = nginx.httpsUrl("/relay/worship.mp3");

    std::vector<double> own, reference;
    for (int run = 0; run < runs; ++run) {
        // The two players alternate within each run, and only the last run prints its per-thread
        // and per-process shares.
        own.push_back(ownPath(url, pulse.processId(), seconds, withSpectrum, run == runs - 1));
        reference.push_back(mpg123(environment, certificates.caFile, url, pulse.processId(),
                                   seconds, run == runs - 1));
    }
    std::printf("CPU seconds per minute (player + PulseAudio), median of %d runs of %d s:\n", runs,
                seconds);
    std::printf("  own MP3 path  %.2f\n  mpg123        %.2f\n  own / mpg123  %.2fx\n", median(own),
                median(reference), median(own) / median(reference));
    return 0;
}
