#pragma once

// Runs a playing command of orvanta-radio-cli (CLI_PATH, given by the build)
// and reads its announce lines as they come.

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace orvanta::test {

// The lines a playing command (play, headless) printed.
struct Session {
    int status = -1;
    QList<QJsonObject> lines;

    bool reached(const QString& phase, const QString& path = {}) const {
        for (const QJsonObject& line : lines) {
            if (line["phase"].toString() == phase &&
                (path.isEmpty() || line["path"].toString() == path)) {
                return true;
            }
        }
        return false;
    }
    QStringList errors() const {
        QStringList result;
        for (const QJsonObject& line : lines) {
            if (line["error"].isString() && !result.contains(line["error"].toString())) {
                result << line["error"].toString();
            }
        }
        return result;
    }
    QString dump() const {
        QStringList text;
        for (const QJsonObject& line : lines)
            text << QJsonDocument(line).toJson(QJsonDocument::Compact);
        return text.join('\n');
    }
};

using Awaited = std::function<bool(const Session&)>;

Awaited reached(const QString& phase, const QString& path = {}) {
    return [=](const Session& session) { return session.reached(phase, path); };
}

// A generous bound for anything awaited: far above what a loaded machine
// needs, so that only a fault reaches it.
constexpr int deadlineMs = 40000;

// A playing command (`orvanta-radio-cli play ...`) while it runs, its lines
// read as they arrive, so that a test goes on the moment the event it waits
// for is printed. `arguments` start with the command.
class PlayingCli {
public:
    PlayingCli(const QStringList& arguments, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(CLI_PATH), arguments);
    }
    ~PlayingCli() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Reads lines until `awaited` holds for those read so far. False when the
    // command ended or the deadline passed first.
    bool waitFor(const Awaited& awaited, int timeoutMs = deadlineMs) {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            readLines();
            if (awaited(session_))
                return true;
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            process_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 100)));
        }
    }
    // Goes on reading lines for a while: to see that something does not happen.
    void keepReading(int milliseconds) {
        waitFor([](const Session&) { return false; }, milliseconds);
    }
    // Standard error so far, for failure messages.
    QByteArray errors() { return process_.readAllStandardError(); }
    qint64 processId() const { return process_.processId(); }
    // Stops the command as Ctrl+C would and returns all it printed.
    Session stop() {
        process_.terminate();
        return finish();
    }
    // Waits for the command to end by itself and returns all it printed.
    Session finish() {
        if (!process_.waitForFinished(deadlineMs))
            return session_;
        readLines();
        if (process_.exitStatus() == QProcess::NormalExit)
            session_.status = process_.exitCode();
        return session_;
    }
    const Session& session() const { return session_; }

private:
    void readLines() {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (!line.isEmpty())
                session_.lines << QJsonDocument::fromJson(line).object();
        }
    }

    QProcess process_;
    Session session_;
};

}  // namespace orvanta::test
