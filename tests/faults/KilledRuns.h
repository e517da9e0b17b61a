#pragma once

// Runs orvanta-radio-cli (CLI_PATH, given by the build) and kills it with
// SIGKILL at a random moment, many times over, to see what a crash leaves
// on disk. The moments close in on the write under test: a kill that left
// the old file raises the earliest moment tried next, one that left the new
// file lowers the latest, so most kills land around the write itself.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimer>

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
    // Old, updated or broken; `problem` says what is broken.
    std::function<Written(int round, QString& problem)> judge;

    // Filled by the runs.
    double earliestMs = 0;
    double latestMs = 0;
    int keptOld = 0;
    int tookNew = 0;
    int finished = 0;
    QStringList problems;
};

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
        timer_.start(int(delayMs));
    }
    bool done() const { return process_.state() == QProcess::NotRunning; }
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
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        problem = QStringLiteral("%1 did not run: %2 %3")
                      .arg(store.name, QString::fromUtf8(process.readAllStandardOutput()),
                           QString::fromUtf8(process.readAllStandardError()));
        return 0;
    }
    const double ms = double(elapsed.elapsed());
    if (store.judge(round, problem) != Written::updated && problem.isEmpty()) {
        problem = store.name + QStringLiteral(": a whole run did not write: ") +
                  QString::fromUtf8(process.readAllStandardOutput());
    }
    return ms;
}

// `rounds` killed runs of every store, the stores' runs side by side.
inline void runKilled(QList<KilledStore*> stores, int firstRound, int rounds) {
    QRandomGenerator& random = *QRandomGenerator::global();
    for (int round = firstRound; round < firstRound + rounds; ++round) {
        std::vector<std::pair<std::unique_ptr<KilledRun>, double>> runs;
        for (KilledStore* store : stores) {
            const double from = std::max(0.0, store->earliestMs - 20);
            const double to = store->latestMs + 20;
            const double delay = from + random.generateDouble() * (to - from);
            runs.emplace_back(std::make_unique<KilledRun>(*store, round, delay), delay);
        }
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() &&
               !std::ranges::all_of(runs, [](const auto& run) { return run.first->done(); }))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        for (auto& [run, delay] : runs)
            run->judge(delay);
    }
}

}  // namespace orvanta::test
