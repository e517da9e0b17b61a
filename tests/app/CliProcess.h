#pragma once

// Runs orvanta-radio-cli (CLI_PATH, given by the build) as its own process
// and reads what it printed.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace orvanta::test {

// Standard output as the JSON objects it holds, one a line.
inline QList<QJsonObject> jsonLines(const QByteArray& output) {
    QList<QJsonObject> lines;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

struct CliRun {
    int status = -1;  // -1: it did not finish in time
    QByteArray output;
    QByteArray errors;
    QList<QJsonObject> lines;
};

inline CliRun runCli(const QStringList& arguments, const QProcessEnvironment& environment =
                                                       QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForFinished(30000))
        return run;
    run.status = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    run.lines = jsonLines(run.output);
    return run;
}

}  // namespace orvanta::test
