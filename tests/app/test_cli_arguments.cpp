/*
 * Checks how the command-line front end parses its arguments, each case run as a child process
 * with the default environment. There are three kinds of outcome. An error inside a command is one
 * JSON line on standard output with code 0 and exit status 2. An error before any command goes to
 * standard error together with the usage text, and leaves standard output empty. Help and version
 * print to standard output, with standard error empty. clean-title also takes texts that look like
 * options as input.
 */
#include "CliProcess.h"

#include <QJsonObject>
#include <QTest>

using namespace orvanta::test;

namespace {

// Used only as an argument; the parsing errors tested here stop before it is contacted.
const QString address = QStringLiteral("https://radio.example/live.mp3");

}  // namespace

// How the command-line front end reads a command line: help and version, and
// a clear refusal of one it cannot carry out. Nothing here reaches a server:
// every refusal comes before any command starts.
class CliArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    void commandRefusalsAreArgumentErrors_data() {
        // Each row pairs a command line with the exact error message expected.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option of catalog")
            << QStringList{"catalog", "--bogus"}
            << "Unknown option 'bogus'. See \"orvanta-radio-cli catalog --help\".";
        // "--secs" is not accepted as a shorter form of --seconds.
        QTest::newRow("unknown option of play")
            << QStringList{"play", address, "--secs", "4"}
            << "Unknown option 'secs'. See \"orvanta-radio-cli play --help\".";
        QTest::newRow("unknown option of probe")
            << QStringList{"probe", "--verbose", address}
            << "Unknown option 'verbose'. See \"orvanta-radio-cli probe --help\".";
        QTest::newRow("unknown option of clean-title")
            << QStringList{"clean-title", "--raw", "Song"}
            << "Unknown option 'raw'. See \"orvanta-radio-cli clean-title --help\".";
        QTest::newRow("missing cache file")
            << QStringList{"catalog", "--cache"}
            << "Missing value after '--cache'. See \"orvanta-radio-cli catalog --help\".";
        QTest::newRow("missing seconds")
            << QStringList{"play", address, "--seconds"}
            << "Missing value after '--seconds'. See \"orvanta-radio-cli play --help\".";
        QTest::newRow("missing station id")
            << QStringList{"play", "--station"}
            << "Missing value after '--station'. See \"orvanta-radio-cli play --help\".";
        QTest::newRow("seconds that are no number")
            << QStringList{"play", address, "--seconds", "soon"}
            << "--seconds needs a number of seconds (0 or more), not \"soon\".";
        // The "--seconds=-1" form shows that a value attached with '=' is read and checked too.
        QTest::newRow("negative seconds")
            << QStringList{"play", address, "--seconds=-1"}
            << "--seconds needs a number of seconds (0 or more), not \"-1\".";
        QTest::newRow("play without address or station")
            << QStringList{"play"} << "play needs an address or --station ID";
        QTest::newRow("play with address and station")
            << QStringList{"play", address, "--station", "relax"}
            << "play takes an address or --station ID, not both.";
        // The first address is taken, and the error names the next one as unexpected.
        QTest::newRow("play with two addresses")
            << QStringList{"play", address, address}
            << QString("Unexpected argument \"%1\".").arg(address);
        QTest::newRow("probe without address") << QStringList{"probe"} << "probe needs an address";
        QTest::newRow("artwork without title")
            << QStringList{"artwork", "--artist", "Band"} << "artwork needs --artist and --title.";
        QTest::newRow("artwork with a stray argument")
            << QStringList{"artwork", "--artist", "Band", "--title", "Song", "extra"}
            << "Unexpected argument \"extra\".";
        QTest::newRow("probe with two addresses")
            << QStringList{"probe", address, "https://radio.example/other.mp3"}
            << "Unexpected argument \"https://radio.example/other.mp3\".";
        QTest::newRow("catalog with an argument")
            << QStringList{"catalog", "stations.json"} << "Unexpected argument \"stations.json\".";
    }
    void commandRefusalsAreArgumentErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliRun run = runCli(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.lines.size(), 1);
        const QJsonObject error = run.lines[0]["error"].toObject();
        // The error object holds exactly the keys code and message.
        QCOMPARE(error.keys(), (QStringList{"code", "message"}));
        // The default of -1 means a missing code cannot pass as 0.
        QCOMPARE(error["code"].toInt(-1), 0);
        QCOMPARE(error["message"].toString(), message);
    }

    void overallRefusalsExplainOnStandardError_data() {
        QTest::addColumn<QStringList>("arguments");
        // Only the first line of standard error is compared; the usage text follows it.
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("unknown command")
            << QStringList{"frobnicate"} << "orvanta-radio-cli: unknown command \"frobnicate\"";
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "play"} << "orvanta-radio-cli: Unknown option 'bogus'.";
    }
    void overallRefusalsExplainOnStandardError() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const CliRun run = runCli(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.output, QByteArray());
        QCOMPARE(QString::fromUtf8(run.errors).section('\n', 0, 0), firstLine);
        QVERIFY(run.errors.contains("Usage: orvanta-radio-cli COMMAND"));
    }

    void helpAndVersion_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("mentions");
        // The two leading spaces match the indented command list in the overall help, not a
        // command name that appears somewhere else in the text.
        const QStringList commands{"  clean-title ", "  catalog ", "  probe ",
                                   "  play ",        "--version",  "COMMAND --help"};
        QTest::newRow("overall --help") << QStringList{"--help"} << 0 << commands;
        QTest::newRow("overall -h") << QStringList{"-h"} << 0 << commands;
        // Without a command there is nothing to do: the help, as a refusal.
        QTest::newRow("no command") << QStringList{} << 2 << commands;
        QTest::newRow("clean-title --help")
            << QStringList{"clean-title", "--help"} << 0
            << QStringList{"Usage: orvanta-radio-cli clean-title [options] [TEXT...]", "-h, --help",
                           "\"displayArtist\"", "--"};
        QTest::newRow("catalog --help")
            << QStringList{"catalog", "--help"} << 0
            << QStringList{"Usage: orvanta-radio-cli catalog [options]\n", "--cache <FILE>",
                           "\"isCached\""};
        QTest::newRow("probe -h") << QStringList{"probe", "-h"} << 0
                                  << QStringList{"Usage: orvanta-radio-cli probe [options] URL",
                                                 "-h, --help", "\"retryAfter\""};
        QTest::newRow("artwork --help")
            << QStringList{"artwork", "--help"} << 0
            << QStringList{"Usage: orvanta-radio-cli artwork [options]\n",
                           "--artist <A>",
                           "--title <T>",
                           "--station <STREAM_URL>",
                           "--no-cache",
                           "\"storeUrl\""};
        QTest::newRow("play --help") << QStringList{"play", "--help"} << 0
                                     << QStringList{"Usage: orvanta-radio-cli play [options] [URL]",
                                                    "--station <ID>", "--seconds <N>", "\"path\""};
        // Help is asked for: what else is on the line does not matter.
        QTest::newRow("play --help with a bad value")
            << QStringList{"play", "--seconds", "soon", "--help"} << 0
            << QStringList{"--seconds <N>"};
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QStringList{"orvanta-radio-cli " ORVANTA_VERSION "\n"};
    }
    void helpAndVersion() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QStringList, mentions);
        const CliRun run = runCli(arguments);
        // Every row also requires empty standard error, including the "no command" refusal.
        QCOMPARE(run.status, status);
        QCOMPARE(run.errors, QByteArray());
        const QString output = QString::fromUtf8(run.output);
        for (const QString& mention : mentions)
            QVERIFY2(output.contains(mention), qPrintable(mention + " not in:\n" + output));
    }

    void cleanTitleTakesTextsThatLookLikeOptions_data() {
        // The texts printed back from each output line's "input" field must match the given inputs
        // one for one and in order.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("inputs");
        QTest::newRow("after the first text")
            << QStringList{"clean-title", "Song", "-remix-", "--help"}
            << QStringList{"Song", "-remix-", "--help"};
        // After "--", every following argument is text, even one that starts with '-'.
        QTest::newRow("after --") << QStringList{"clean-title", "--", "- Intro", "--raw"}
                                  << QStringList{"- Intro", "--raw"};
    }
    void cleanTitleTakesTextsThatLookLikeOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, inputs);
        const CliRun run = runCli(arguments);
        QCOMPARE(run.status, 0);
        QStringList printed;
        for (const QJsonObject& line : run.lines)
            printed << line["input"].toString();
        QCOMPARE(printed, inputs);
    }
};

QTEST_GUILESS_MAIN(CliArgumentsTest)
#include "test_cli_arguments.moc"
