#include "IcecastServer.h"
#include "PulseAudioServer.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace orvanta::test;

namespace {

// The lines `orvanta-radio-cli play` printed.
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

// `orvanta-radio-cli play` while it runs, its lines read as they arrive, so
// that a test goes on the moment the event it waits for is printed.
class PlayProcess {
public:
    PlayProcess(const QStringList& arguments, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(CLI_PATH), QStringList{"play"} + arguments);
    }
    ~PlayProcess() {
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

}  // namespace

// The command-line player end to end: the real coordinator and engine
// against icecast behind nginx over TLS.
class CliPlayTest : public QObject {
    Q_OBJECT

private:
    TemporaryHome home_;
    IcecastServer icecast_;
    NginxServer nginx_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();

private slots:
    void initTestCase() {
        TestCertificates::instance();
        QVERIFY(icecast_.start("/worship.mp3"));
        NginxServer::Options options;
        options.tlsServerConfig = QStringLiteral(R"(
            location = /worship { proxy_pass http://127.0.0.1:%1/worship.mp3; proxy_buffering off; }
            location /relay/ { proxy_pass http://127.0.0.1:%1/; proxy_buffering off; }
            location = /busy { add_header Retry-After 20 always; return 503; }
        )")
                                      .arg(icecast_.port());
        QVERIFY(nginx_.start(options));
        environment_.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
        environment_.insert("ORVANTA_CATALOG_URL", nginx_.httpsUrl("").toString());
        environment_.insert("ORVANTA_AUDIO_SINK", "fakesink sync=true");
        environment_.insert("XDG_CACHE_HOME", home_.filePath("cache"));
        environment_.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    }

    void catalogProgrammesPlayOnTheOwnPath() {
        PlayProcess player({nginx_.httpsUrl("/worship.mp3").toString()}, environment_);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        const Session session = player.stop();
        QCOMPARE(session.status, 0);
        QVERIFY2(session.reached("playing", "live"), qPrintable(session.dump()));
        QVERIFY(session.lines.last()["phase"].toString() == "paused");
        // The program's settings were never touched.
        QVERIFY(!QFile::exists(home_.filePath("config/orvanta-radio/settings.ini")));
    }

    void unknownStationIdSaysWhyAndFails() {
        // This catalog origin serves no catalog: nothing can be found in it.
        PlayProcess player({"--station", "nosuch"}, environment_);
        const Session session = player.finish();
        QCOMPARE(session.status, 1);
        const QJsonObject error = session.lines.last()["error"].toObject();
        QCOMPARE(error["code"].toInt(), -1008);
        QCOMPARE(error["message"].toString(),
                 "Не вдалося завантажити станції. Перевірте інтернет.");
        QCOMPARE(error.keys(), (QStringList{"code", "message"}));
    }

    void otherAddressesPlayOnThePlatformPath() {
        PlayProcess player({nginx_.httpsUrl("/relay/worship.mp3").toString()}, environment_);
        QVERIFY2(player.waitFor(reached("playing", "platform")),
                 qPrintable(player.session().dump()));
        const Session session = player.stop();
        QCOMPARE(session.status, 0);
        QVERIFY2(session.reached("playing", "platform"), qPrintable(session.dump()));
        QVERIFY(!session.reached("playing", "live"));
    }

    void refusalsBecomeTheEnginesMessages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("message");
        QTest::newRow("404 is permanent") << "/missing.mp3"
                                          << "failed"
                                          << "Потік тимчасово недоступний";
        QTest::newRow("503 waits as asked") << "/busy"
                                            << "reconnecting"
                                            << "Потік тимчасово недоступний";
    }
    void refusalsBecomeTheEnginesMessages() {
        QFETCH(QString, path);
        QFETCH(QString, phase);
        QFETCH(QString, message);
        PlayProcess player({nginx_.httpsUrl(path).toString()}, environment_);
        QVERIFY2(player.waitFor(reached(phase)), qPrintable(player.session().dump()));
        // A 503 asking for 20 s is not retried within the next seconds, in
        // which the ordinary first back-off would have retried.
        if (phase == "reconnecting")
            player.keepReading(3000);
        const Session session = player.stop();
        QVERIFY2(session.reached(phase), qPrintable(session.dump()));
        QCOMPARE(session.errors(), QStringList{message});
        if (phase == "reconnecting") {
            int attempts = 0;
            for (const QJsonObject& line : session.lines)
                attempts = std::max(attempts, line["attempt"].toInt());
            QCOMPARE(attempts, 0);
        }
    }

    void anUntrustedCertificateFailsForGood() {
        NginxServer rogue;
        NginxServer::Options options;
        options.untrustedCertificate = true;
        QVERIFY(rogue.start(options));
        PlayProcess player({rogue.httpsUrl("/relay/worship.mp3").toString()}, environment_);
        QVERIFY2(player.waitFor(reached("failed")), qPrintable(player.session().dump()));
        const Session session = player.stop();
        QVERIFY2(session.reached("failed"), qPrintable(session.dump()));
        QCOMPARE(session.errors(), QStringList{"Не вдалося перевірити захищене з’єднання"});
    }

    void theSourceStoppingIsReported() {
        const auto sourceEnded = [](const Session& session) {
            return session.errors().contains("Ефір завершив з’єднання") ||
                   session.errors().contains("Помилка аудіопотоку");
        };
        PlayProcess player({nginx_.httpsUrl("/relay/worship.mp3").toString()}, environment_);
        const bool played = player.waitFor(reached("playing", "platform"));
        if (played)
            icecast_.stopSource();
        const bool reported = played && player.waitFor(sourceEnded);
        const Session session = player.stop();
        QVERIFY(icecast_.startSource());
        QVERIFY2(played && session.reached("playing", "platform"), qPrintable(session.dump()));
        QVERIFY2(reported && sourceEnded(session), qPrintable(session.dump()));
    }

    void soundReachesAPulseAudioSink() {
        PulseAudioServer pulse;
        QVERIFY(pulse.start());
        QProcessEnvironment environment = pulse.environment(environment_);
        environment.insert("ORVANTA_AUDIO_SINK", "pulsesink");
        PlayProcess player({nginx_.httpsUrl("/worship.mp3").toString()}, environment);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        const int peak = pulse.peakOfMonitor(1.5);
        const Session session = player.stop();
        QVERIFY2(session.reached("playing", "live"), qPrintable(session.dump()));
        // ffmpeg's test tone is a sine at an eighth of full scale.
        QVERIFY2(peak > 1000, qPrintable(QString::number(peak)));
    }
};

QTEST_GUILESS_MAIN(CliPlayTest)
#include "test_cli_play.moc"
