// The player against servers that fail the way real ones do, in real time:
// icecast killed mid-play and started again, servers that hang, stall or
// drip, and a certificate that turns untrusted between two connections.
// Each ends in the state and message the recovery rules give, within their
// time-outs, and nothing the listener set is lost.

#include "CliProcess.h"
#include "FaultServers.h"
#include "IcecastServer.h"
#include "PlayingCli.h"
#include "PrivateDbus.h"
#include "SilentUpstream.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTest>

using namespace orvanta::test;

namespace {

// Waits while the test's own servers go on serving: reads the players' lines
// between turns of the event loop.
bool waitWhileServing(const std::function<bool()>& done, int timeoutMs = deadlineMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

bool poll(PlayingCli& player, const Awaited& awaited) {
    return player.waitFor(awaited, 0);
}

// The first line after the player left `connecting` for the first time.
QJsonObject firstSettled(const Session& session) {
    for (const QJsonObject& line : session.lines) {
        const QString phase = line["phase"].toString();
        if (phase != "connecting" && phase != "idle")
            return line;
    }
    return {};
}

QByteArray mp3Bytes() {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=1", "-c:a", "libmp3lame", "-b:a", "64k",
                            "-f", "mp3", "-"});
    ffmpeg.waitForFinished(20000);
    return ffmpeg.readAllStandardOutput();
}

QMap<QString, QVariant> allSettings(const QString& file) {
    QSettings settings(file, QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

}  // namespace

class FaultServersTest : public QObject {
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
        // While icecast comes back its mount answers 404 for a moment; the
        // player retries an address it was playing a moment ago.
        options.tlsServerConfig = QStringLiteral(R"(
            location = /worship {
                proxy_pass http://127.0.0.1:%1/worship.mp3; proxy_buffering off;
            }
        )")
                                      .arg(icecast_.port());
        QVERIFY(nginx_.start(options));
        environment_.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
        environment_.insert("ORVANTA_CATALOG_URL", nginx_.httpsUrl("").toString());
        environment_.insert("ORVANTA_IMAGE_URL", nginx_.httpsUrl("").toString());
        environment_.insert("ORVANTA_AUDIO_SINK", "fakesink sync=true");
        environment_.insert("XDG_CACHE_HOME", home_.filePath("cache"));
        environment_.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    }

    // The windowless player with the listener's settings: icecast goes away
    // mid-play and is back 6 s later. The retries follow the 1-2-4 s
    // back-off, the same station plays again, and the settings are intact.
    void icecastKilledAndRestarted() {
        PrivateDbus bus;
        QVERIFY(bus.start());
        QProcessEnvironment environment = bus.clientEnvironment(environment_);
        const CliRun added = runCli(
            {"stations", "add", "Світло", nginx_.httpsUrl("/worship").toString()}, environment);
        QCOMPARE(added.status, 0);
        const QString stationId = "personal:" + added.lines.value(0)["id"].toString();
        const QString settingsFile = home_.filePath("config/orvanta-radio/settings.ini");
        {
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.setValue("selectedStationID", stationId);
            settings.setValue("mac.seeded.v1", true);
            settings.setValue("mac.volume", 0.35);
        }
        const QMap<QString, QVariant> before = allSettings(settingsFile);

        PlayingCli player({"headless"}, environment);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        const quint16 port = icecast_.port();
        icecast_.stop();
        QElapsedTimer down;
        down.start();
        QVERIFY2(player.waitFor(reached("reconnecting")), qPrintable(player.session().dump()));
        player.keepReading(int(std::max<qint64>(0, 6000 - down.elapsed())));
        QVERIFY(icecast_.startServer({"/worship.mp3"}, port));
        QVERIFY(icecast_.startSource());
        const qsizetype settledAt = player.session().lines.size();
        QVERIFY2(player.waitFor([&](const Session& session) {
            for (qsizetype i = settledAt; i < session.lines.size(); ++i) {
                if (session.lines[i]["phase"].toString() == "playing")
                    return true;
            }
            return false;
        }),
                 qPrintable(player.session().dump()));
        const Session session = player.stop();
        QCOMPARE(session.status, 0);
        QVERIFY2(!session.reached("failed"), qPrintable(session.dump()));

        // Each retry opens `delay` (±10 %) after its failure, on the next
        // once-a-second tick.
        const double delays[] = {1, 2, 4};
        for (int attempt = 0; attempt < 3; ++attempt) {
            double failedAt = -1;
            double retriedAt = -1;
            for (const QJsonObject& line : session.lines) {
                if (line["phase"].toString() == "reconnecting" &&
                    line["attempt"].toInt() == attempt && failedAt < 0)
                    failedAt = line["t"].toDouble();
                if (line["phase"].toString() == "connecting" &&
                    line["attempt"].toInt() == attempt + 1 && failedAt >= 0 && retriedAt < 0)
                    retriedAt = line["t"].toDouble();
            }
            const double waited = retriedAt - failedAt;
            QVERIFY2(failedAt >= 0 && retriedAt >= 0, qPrintable(session.dump()));
            QVERIFY2(waited >= delays[attempt] * 0.9 - 0.05 && waited <= delays[attempt] * 1.1 + 2,
                     qPrintable(QStringLiteral("retry %1 after %2 s\n%3")
                                    .arg(attempt + 1)
                                    .arg(waited)
                                    .arg(session.dump())));
        }

        const QMap<QString, QVariant> after = allSettings(settingsFile);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
    }

    // Four players at once, each against a server failing its own way.
    void hangingStallingDrippingAndSwappedServers() {
        SilentUpstream silent;
        TricklingStream stalled;
        TricklingStream dripping(mp3Bytes());
        SwappingTlsRelay swapped(icecast_.port());
        NginxServer relays;
        NginxServer::Options options;
        options.tlsServerConfig =
            QStringLiteral("location /stalled/ { %1 } location /dripping/ { %2 }")
                .arg(NginxServer::relayTo(stalled.port()), NginxServer::relayTo(dripping.port()));
        QVERIFY(relays.start(options));

        PlayingCli hung(
            {"play", QStringLiteral("https://127.0.0.1:%1/stream.mp3").arg(silent.port())},
            environment_);
        PlayingCli stalling({"play", relays.httpsUrl("/stalled/stream.mp3").toString()},
                            environment_);
        PlayingCli drip({"play", relays.httpsUrl("/dripping/stream.mp3").toString()}, environment_);
        PlayingCli swapping(
            {"play", QStringLiteral("https://127.0.0.1:%1/worship.mp3").arg(swapped.port())},
            environment_);

        const auto settled = [](const Session& session) {
            return !firstSettled(session).isEmpty();
        };
        bool certificateSwapped = false;
        const bool allSettled = waitWhileServing(
            [&] {
                if (!certificateSwapped && poll(swapping, reached("playing"))) {
                    swapped.swapToUntrusted();
                    certificateSwapped = true;
                }
                const bool others =
                    poll(hung, settled) & poll(stalling, settled) & poll(drip, settled);
                return others && certificateSwapped && poll(swapping, reached("failed"));
            },
            60000);
        const Session sessions[] = {hung.stop(), stalling.stop(), drip.stop(), swapping.stop()};
        const QString dumps = QStringLiteral("hung:\n%1\nstalled:\n%2\ndripping:\n%3\nswapped:\n%4")
                                  .arg(sessions[0].dump(), sessions[1].dump(), sessions[2].dump(),
                                       sessions[3].dump());
        QVERIFY2(allSettled, qPrintable(dumps));

        // The header-only check gives up after 10 s; an attempt that got its
        // headers but no sound is cut off by the 15 s attempt time-out.
        struct Expected {
            const char* name;
            QString message;
            double timeout;
        };
        const Expected expected[] = {
            {"hung", "Потік тимчасово недоступний", 10},
            {"stalled", "З’єднання не відповідає", 15},
            {"dripping", "З’єднання не відповідає", 15},
        };
        for (int i = 0; i < 3; ++i) {
            const QJsonObject line = firstSettled(sessions[i]);
            const QString what = QStringLiteral("%1: %2").arg(expected[i].name, dumps);
            QCOMPARE(line["phase"].toString(), "reconnecting");
            QVERIFY2(line["error"].toString() == expected[i].message, qPrintable(what));
            QVERIFY2(line["t"].toDouble() >= expected[i].timeout - 0.5, qPrintable(what));
            QVERIFY2(line["t"].toDouble() <= expected[i].timeout + 10, qPrintable(what));
            QCOMPARE(sessions[i].status, 0);
        }
        QVERIFY(stalled.requests() >= 2);
        QVERIFY(dripping.requests() >= 2);

        // Played with the trusted certificate; the retry met the untrusted
        // one and stopped for good with the certificate message.
        QVERIFY2(sessions[3].reached("playing"), qPrintable(dumps));
        QVERIFY2(sessions[3].reached("failed"), qPrintable(dumps));
        QVERIFY2(sessions[3].errors().contains("Не вдалося перевірити захищене з’єднання"),
                 qPrintable(dumps));
        QCOMPARE(sessions[3].status, 0);
    }
};

QTEST_GUILESS_MAIN(FaultServersTest)
#include "test_faults_servers.moc"
