#pragma once

// Runs orvanta-radio-cli (CLI_PATH, given by the build) and kills it with
// SIGKILL, many times over, to see what a crash leaves on disk. Half the
// runs are killed at a random moment, which closes in on the write under
// test: a kill that left the old file raises the earliest moment tried next,
// one that left the new file lowers the latest. The other half are killed
// while the write is under way: the test watches the command's open files
// and kills it a random few hundred microseconds after it opened a file in
// the store's folder for writing.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace orvanta::test {

// What a store holds after a run, judged by the store's own check.
enum class Written { old, updated, broken };

// One store whose writes are interrupted: how to run the command that writes
// it and how to judge what it holds afterwards.
struct KilledStore {
    QString name;
    std::function<void(int round)> prepare;  // before each run
    std::function<QStringList(int round)> arguments;
    std::function<QProcessEnvironment()> environment;
    // The folder the write goes into.
    std::function<QString(int round)> folder;
    // Old, updated or broken; `problem` says what is broken.
    std::function<Written(int round, QString& problem)> judge;

    // Filled by the runs.
    double earliestMs = 0;
    double latestMs = 0;
    int keptOld = 0;
    int tookNew = 0;
    int finished = 0;
    int killedWriting = 0;
    QStringList problems;
};

// Whether process `pid` holds a file in `folder` open for writing (lock
// files aside, which hold no data).
inline bool writesInto(qint64 pid, const QString& folder) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QByteArray prefix = folder.toUtf8() + '/';
    const QStringList names = QDir(fds).entryList(QDir::AllEntries | QDir::System);
    for (const QString& name : names) {
        char target[4096];
        const ssize_t length =
            ::readlink(QFile::encodeName(fds + '/' + name).constData(), target, sizeof target);
        if (length <= 0)
            continue;
        const QByteArray path(target, length);
        if (!path.startsWith(prefix) || path.contains(".lock"))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:") && (line.mid(6).trimmed().toUInt(nullptr, 8) & 3) != 0)
                return true;
        }
    }
    return false;
}

// One run of `store`'s command, killed `delayMs` after it started unless it
// ended first.
class KilledRun {
public:
    KilledRun(KilledStore& store, int round, double delayMs) : store_(store), round_(round) {
        store.prepare(round);
        process_.setProcessEnvironment(store.environment());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral(CLI_PATH), store.arguments(round));
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (process_.state() != QProcess::NotRunning)
                process_.kill();
        });
        if (delayMs >= 0)
            timer_.start(int(delayMs));
    }
    bool done() const { return process_.state() == QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }
    void kill() {
        timer_.stop();
        process_.kill();
    }
    // Records the outcome in the store; the delay was `delayMs`.
    void judge(double delayMs) {
        process_.waitForFinished(30000);
        QString problem;
        const Written written = store_.judge(round_, problem);
        const bool killed = process_.exitStatus() == QProcess::CrashExit;
        if (!killed)
            ++store_.finished;
        if (written == Written::broken) {
            store_.problems << QStringLiteral("round %1 (%2 at %3 ms): %4")
                                   .arg(round_)
                                   .arg(killed ? "killed" : "finished")
                                   .arg(delayMs)
                                   .arg(problem);
            return;
        }
        if (delayMs < 0) {
            // Killed during the write: no moment to learn from.
            store_.killedWriting += killed ? 1 : 0;
            ++(written == Written::old ? store_.keptOld : store_.tookNew);
            return;
        }
        if (written == Written::old) {
            ++store_.keptOld;
            // The write comes later than this; under load later than thought.
            store_.earliestMs = std::max(store_.earliestMs, delayMs);
            if (store_.latestMs < store_.earliestMs + 20)
                store_.latestMs = store_.earliestMs * 1.3 + 20;
        } else {
            ++store_.tookNew;
            store_.latestMs = std::min(store_.latestMs, delayMs);
            if (store_.earliestMs > store_.latestMs - 20)
                store_.earliestMs = std::max(0.0, store_.latestMs * 0.7 - 20);
        }
    }

private:
    KilledStore& store_;
    int round_;
    QProcess process_;
    QTimer timer_;
};

// How long one whole run of the store's command takes, in milliseconds; the
// run also shows that the command works at all.
inline double wholeRunMs(KilledStore& store, int round, QString& problem) {
    store.prepare(round);
    QProcess process;
    process.setProcessEnvironment(store.environment());
    QElapsedTimer elapsed;
    elapsed.start();
    process.start(QStringLiteral(CLI_PATH), store.arguments(round));
    const bool finished = process.waitForFinished(30000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        problem = QStringLiteral("%1 did not run (%2, status %3, code %4): %5 %6")
                      .arg(store.name, finished ? "finished" : "still running")
                      .arg(int(process.exitStatus()))
                      .arg(process.exitCode())
                      .arg(QString::fromUtf8(process.readAllStandardOutput().left(300)),
                           QString::fromUtf8(process.readAllStandardError().right(2000)));
        return 0;
    }
    const double ms = double(elapsed.elapsed());
    if (store.judge(round, problem) != Written::updated && problem.isEmpty()) {
        problem = store.name + QStringLiteral(": a whole run did not write: ") +
                  QString::fromUtf8(process.readAllStandardOutput());
    }
    return ms;
}

// `rounds` killed runs of every store, each store's runs one after the
// other and the stores side by side.
inline void runKilled(QList<KilledStore*> stores, int firstRound, int rounds) {
    QRandomGenerator& random = *QRandomGenerator::global();
    struct Pending {
        KilledStore* store;
        int round;
        std::unique_ptr<KilledRun> run;
        double delay = -1;  // negative: killed during the write
        QString folder;
        bool watching = false;
    };
    const auto begin = [&](Pending& pending) {
        KilledStore& store = *pending.store;
        // Odd rounds are killed during the write, even ones at a random moment.
        pending.watching = pending.round % 2 == 1;
        const double from = std::max(0.0, store.earliestMs - 20);
        const double to = store.latestMs + 20;
        pending.delay = pending.watching ? -1 : from + random.generateDouble() * (to - from);
        pending.folder = store.folder(pending.round);
        pending.run = std::make_unique<KilledRun>(store, pending.round, pending.delay);
    };
    std::vector<Pending> runs;
    for (KilledStore* store : stores)
        runs.push_back({store, firstRound, nullptr, -1, {}, false});
    for (Pending& pending : runs)
        begin(pending);

    const QDeadlineTimer deadline(std::chrono::minutes(4));
    while (!runs.empty() && !deadline.hasExpired()) {
        bool watching = false;
        for (Pending& pending : runs) {
            if (!pending.watching || pending.run->done())
                continue;
            watching = true;
            if (writesInto(pending.run->processId(), pending.folder)) {
                const QDeadlineTimer pause(std::chrono::microseconds(random.bounded(600)));
                while (!pause.hasExpired()) {
                }
                pending.run->kill();
                pending.watching = false;
            }
        }
        // Watching looks at the open files every few hundred microseconds,
        // leaving the processor to the commands in between.
        if (watching) {
            QCoreApplication::processEvents();
            ::usleep(250);
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        for (auto it = runs.begin(); it != runs.end();) {
            if (!it->run->done()) {
                ++it;
                continue;
            }
            it->run->judge(it->delay);
            if (++it->round < firstRound + rounds) {
                begin(*it);
                ++it;
            } else {
                it = runs.erase(it);
            }
        }
    }
}

}  // namespace orvanta::test
