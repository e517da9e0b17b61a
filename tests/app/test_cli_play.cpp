/*
 * Runs the CLI's play command as a child process against icecast reached through an nginx TLS
 * proxy, and checks the phases and errors it prints as JSON lines. nginx serves the icecast mount
 * at /worship and /worship.mp3, relays the whole server under /relay/, and answers /busy with 503
 * and Retry-After. The tests expect the mount's own addresses to play on the live path and /relay/
 * addresses on the platform path. Audio goes to a clocked fakesink, except in the last test, which
 * uses PulseAudio and measures the sound. Tests that stop the icecast source start it again, so
 * later tests find it running.
 */
#include "IcecastServer.h"
#include "PlayingCli.h"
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

// The command-line player end to end: the real coordinator and engine
// against icecast behind nginx over TLS.
class CliPlayTest : public QObject {
    Q_OBJECT

private:
    TemporaryHome home_;
    IcecastServer icecast_;
    NginxServer nginx_;
    // Starts from the system environment so the child keeps PATH and the rest; initTestCase adds
    // the overrides on top.
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();

private slots:
    void initTestCase() {
        TestCertificates::instance();
        QVERIFY(icecast_.start("/worship.mp3"));
        NginxServer::Options options;
        // /relay/ strips its prefix, so /relay/worship.mp3 reaches the same mount as /worship.mp3
        // under another address; /busy always answers 503 asking for a 20 s wait.
        options.tlsServerConfig = QStringLiteral(R"(
            location = /worship { proxy_pass http://127.0.0.1:%1/worship.mp3; proxy_buffering off; }
            location /relay/ { proxy_pass http://127.0.0.1:%1/; proxy_buffering off; }
            location = /busy { add_header Retry-After 20 always; return 503; }
        )")
                                      .arg(icecast_.port());
        QVERIFY(nginx_.start(options));
        environment_.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
        environment_.insert("ORVANTA_CATALOG_URL", nginx_.httpsUrl("").toString());
        // sync=true makes fakesink consume at playback rate, so the stream runs in real time
        // without a sound device.
        environment_.insert("ORVANTA_AUDIO_SINK", "fakesink sync=true");
        environment_.insert("XDG_CACHE_HOME", home_.filePath("cache"));
        environment_.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    }

    void catalogProgrammesPlayOnTheOwnPath() {
        PlayingCli player({"play", nginx_.httpsUrl("/worship.mp3").toString()}, environment_);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        const Session session = player.stop();
        QCOMPARE(session.status, 0);
        QVERIFY2(session.reached("playing", "live"), qPrintable(session.dump()));
        // After stop, the last line the player printed must report the paused phase.
        QVERIFY(session.lines.last()["phase"].toString() == "paused");
        // The program's settings were never touched.
        QVERIFY(!QFile::exists(home_.filePath("config/orvanta-radio/settings.ini")));
    }

    void unknownStationIdSaysWhyAndFails() {
        // This catalog origin serves no catalog: nothing can be found in it.
        PlayingCli player({"play", "--station", "nosuch"}, environment_);
        const Session session = player.finish();
        QCOMPARE(session.status, 1);
        // The failure is the last JSON line, and its error object carries exactly a code and a
        // message.
        const QJsonObject error = session.lines.last()["error"].toObject();
        QCOMPARE(error["code"].toInt(), -1008);
        QCOMPARE(error["message"].toString(),
                 "Не вдалося завантажити станції. Перевірте інтернет.");
        QCOMPARE(error.keys(), (QStringList{"code", "message"}));
    }

    void otherAddressesPlayOnThePlatformPath() {
        // Same stream through /relay/: playback must be reported on the platform path, and the
        // live path must never be reached.
        PlayingCli player({"play", nginx_.httpsUrl("/relay/worship.mp3").toString()}, environment_);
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
        // Each row names the nginx path, the phase the player must reach and the only error
        // message it may report; 404 ends in failed, while 503 leads to reconnecting with the same
        // message.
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
        PlayingCli player({"play", nginx_.httpsUrl(path).toString()}, environment_);
        QVERIFY2(player.waitFor(reached(phase)), qPrintable(player.session().dump()));
        // A 503 asking for 20 s is not retried within the next seconds, in
        // which the ordinary first back-off would have retried.
        if (phase == "reconnecting")
            player.keepReading(3000);
        const Session session = player.stop();
        QVERIFY2(session.reached(phase), qPrintable(session.dump()));
        QCOMPARE(session.errors(), QStringList{message});
        if (phase == "reconnecting") {
            // Lines without an attempt field read as 0, so the maximum stays 0 only if no line
            // reported a retry attempt during the wait.
            int attempts = 0;
            for (const QJsonObject& line : session.lines)
                attempts = std::max(attempts, line["attempt"].toInt());
            QCOMPARE(attempts, 0);
        }
    }

    void anUntrustedCertificateFailsForGood() {
        // A second nginx whose certificate the test CA does not vouch for; the player must reach
        // failed with exactly the certificate-check message.
        NginxServer rogue;
        NginxServer::Options options;
        options.untrustedCertificate = true;
        QVERIFY(rogue.start(options));
        PlayingCli player({"play", rogue.httpsUrl("/relay/worship.mp3").toString()}, environment_);
        QVERIFY2(player.waitFor(reached("failed")), qPrintable(player.session().dump()));
        const Session session = player.stop();
        QVERIFY2(session.reached("failed"), qPrintable(session.dump()));
        QCOMPARE(session.errors(), QStringList{"Не вдалося перевірити захищене з’єднання"});
    }

    void theSourceStoppingIsReported() {
        // Either message counts, since a stopped source can surface as the connection closing or
        // as a stream error.
        const auto sourceEnded = [](const Session& session) {
            return session.errors().contains("Ефір завершив з’єднання") ||
                   session.errors().contains("Помилка аудіопотоку");
        };
        PlayingCli player({"play", nginx_.httpsUrl("/relay/worship.mp3").toString()}, environment_);
        const bool played = player.waitFor(reached("playing", "platform"));
        // The source is stopped only once playback began. Results are kept in flags so that
        // player.stop() and icecast_.startSource() always run before any QVERIFY can return early,
        // which leaves icecast ready for later tests.
        if (played)
            icecast_.stopSource();
        const bool reported = played && player.waitFor(sourceEnded);
        const Session session = player.stop();
        QVERIFY(icecast_.startSource());
        QVERIFY2(played && session.reached("playing", "platform"), qPrintable(session.dump()));
        QVERIFY2(reported && sourceEnded(session), qPrintable(session.dump()));
    }

    void aProgrammeWhoseSourceRestartsPlaysAgain() {
        // Icecast answers 404 while the mount has no source: the player keeps
        // retrying the address it was just playing instead of giving up.
        PlayingCli player({"play", nginx_.httpsUrl("/worship.mp3").toString()}, environment_);
        // Same pattern as above: gather flags first so the source is restarted and the player
        // stopped even when a step fails.
        const bool played = player.waitFor(reached("playing", "live"));
        if (played)
            icecast_.stopSource();
        const bool waiting = played && player.waitFor(reached("reconnecting"));
        const bool restarted = icecast_.startSource();
        // Only the newest line counts: the player must be back in playing after reconnecting, not
        // merely have played earlier.
        const auto playsAgain = [](const Session& session) {
            return session.lines.last()["phase"].toString() == "playing";
        };
        const bool back = waiting && restarted && player.waitFor(playsAgain);
        const Session session = player.stop();
        QVERIFY2(back, qPrintable(session.dump()));
        // During the outage the player must never have given up.
        QVERIFY2(!session.reached("failed"), qPrintable(session.dump()));
    }

    void soundReachesAPulseAudioSink() {
        PulseAudioServer pulse;
        QVERIFY(pulse.start());
        // PulseAudio's variables are laid over the shared environment, and only this run's sink is
        // switched to pulsesink.
        QProcessEnvironment environment = pulse.environment(environment_);
        environment.insert("ORVANTA_AUDIO_SINK", "pulsesink");
        PlayingCli player({"play", nginx_.httpsUrl("/worship.mp3").toString()}, environment);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        // The peak is measured while the player is still running, before stop.
        const int peak = pulse.peakOfMonitor(1.5);
        const Session session = player.stop();
        QVERIFY2(session.reached("playing", "live"), qPrintable(session.dump()));
        // ffmpeg's test tone is a sine at an eighth of full scale.
        QVERIFY2(peak > 1000, qPrintable(QString::number(peak)));
    }
};

QTEST_GUILESS_MAIN(CliPlayTest)
#include "test_cli_play.moc"
