/*
 * Starts icecast, an nginx TLS proxy in front of it, a private session bus and a PulseAudio server
 * once, then runs the CLI in headless mode and drives it only through playerctl. Each playerctl
 * call is a separate process that shares environment_. That environment points the player's
 * catalog, images and CA at nginx, its audio at PulseAudio and every XDG folder at the temporary
 * home. The first test makes a first start and leaves settings behind. The second needs those
 * settings to play at once, so the slots depend on QTest running them in declaration order.
 */
#include "IcecastServer.h"
#include "PlayingCli.h"
#include "PrivateDbus.h"
#include "PulseAudioServer.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "platform/PreferenceStore.h"

#include <QProcess>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Outcome of one playerctl run. When the process had to be killed, status stays -1 and output
// stays empty, so a hang never compares equal to an exit code of 0.
struct Run {
    int status = -1;
    QString output;
};

}  // namespace

// The windowless player end to end: the whole application model with its
// desktop bindings, driven by playerctl over a private session bus, playing
// the first-start programme from icecast behind nginx into PulseAudio.
class CliHeadlessTest : public QObject {
    Q_OBJECT

private:
    TemporaryHome home_;
    IcecastServer icecast_;
    NginxServer nginx_;
    PrivateDbus bus_;
    PulseAudioServer pulse_;
    QProcessEnvironment environment_;

    // Runs playerctl for the orvantaradio player with the shared environment and returns its exit
    // code and trimmed stdout. A run that takes more than 10 s is killed and given 5 s more to
    // exit, and the default Run is returned.
    Run playerctl(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start("playerctl", QStringList{"--player=orvantaradio"} + arguments);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    }
    // The player has offered itself on the bus.
    bool playerListed() {
        // Polls playerctl status for up to 20 s; exit code 0 means playerctl found the player on
        // the private bus.
        return QTest::qWaitFor([&] { return playerctl({"status"}).status == 0; }, 20000);
    }
    // Where the player keeps its settings, given that initTestCase sets XDG_CONFIG_HOME to the
    // home's config folder.
    QString settingsFile() const { return home_.filePath("config/orvanta-radio/settings.ini"); }

private slots:
    void initTestCase() {
        TestCertificates::instance();
        QVERIFY(icecast_.start("/worship.mp3"));
        NginxServer::Options options;
        // Both /worship and /worship.mp3 on the TLS side relay to the icecast mount with buffering
        // off, so stream data and title changes pass through as they arrive.
        options.tlsServerConfig = QStringLiteral(R"(
            location = /worship { proxy_pass http://127.0.0.1:%1/worship.mp3; proxy_buffering off; }
            location = /worship.mp3 { proxy_pass http://127.0.0.1:%1/worship.mp3; proxy_buffering off; }
        )")
                                      .arg(icecast_.port());
        QVERIFY(nginx_.start(options));
        QVERIFY(bus_.start());
        QVERIFY(pulse_.start());
        // The client environment joins the bus address with PulseAudio's variables. The inserts
        // then send catalog and image requests to nginx, trust the test CA and keep every XDG
        // folder inside the temporary home.
        environment_ = bus_.clientEnvironment(pulse_.environment());
        environment_.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
        environment_.insert("ORVANTA_CATALOG_URL", nginx_.httpsUrl("").toString());
        environment_.insert("ORVANTA_IMAGE_URL", nginx_.httpsUrl("").toString());
        environment_.insert("ORVANTA_AUDIO_SINK", "pulsesink");
        environment_.insert("XDG_CACHE_HOME", home_.filePath("cache"));
        environment_.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    }

    void playerctlDrivesTheHeadlessPlayer() {
        PlayingCli player({"headless"}, environment_);
        QVERIFY2(playerListed(), player.errors().constData());
        // A first start: the house programmes were added, nothing plays yet.
        QCOMPARE(playerctl({"status"}).output, "Stopped");
        // No session lines yet, because no playback has started.
        QVERIFY(player.session().lines.isEmpty());

        QCOMPARE(playerctl({"play"}).status, 0);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        // The engine reports playing before MPRIS reflects it, so the status is polled rather than
        // read once.
        QVERIFY(QTest::qWaitFor([&] { return playerctl({"status"}).output == "Playing"; }));
        // ffmpeg's test tone is a sine at an eighth of full scale.
        const int peak = pulse_.peakOfMonitor(1.5);
        // A peak above 1000 over 1.5 s of the monitor shows that sound, not silence, reaches the
        // PulseAudio sink.
        QVERIFY2(peak > 1000, qPrintable(QString::number(peak)));
        QCOMPARE(playerctl({"metadata", "title"}).output, "Worship");

        // A new icecast title of the form "artist - title" must come out split into the MPRIS
        // artist and title fields; the check allows 20 s for it to travel through the stream.
        QVERIFY(icecast_.setTitle("Гурт - Пісня дня"));
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    return playerctl({"metadata", "--format", "{{artist}}|{{title}}"}).output ==
                           "Гурт|Пісня дня";
                },
                20000),
            qPrintable(playerctl({"metadata"}).output));
        const QString artUrl = playerctl({"metadata", "mpris:artUrl"}).output;
        // The art URL must name a local file that exists, so artwork was written to disk.
        QVERIFY2(QFile::exists(QUrl(artUrl).toLocalFile()), qPrintable(artUrl));

        QCOMPARE(playerctl({"volume", "0.4"}).status, 0);
        // Volume is read back as text, so only the 0.4 prefix is compared.
        QVERIFY(QTest::qWaitFor([&] { return playerctl({"volume"}).output.startsWith("0.4"); }));
        QCOMPARE(playerctl({"pause"}).status, 0);
        QVERIFY2(player.waitFor(reached("paused")), qPrintable(player.session().dump()));
        QVERIFY(QTest::qWaitFor([&] { return playerctl({"status"}).output == "Paused"; }));

        // A clean stop must exit with 0 and leave the settings written: a personal station
        // selected, the volume of 0.4 and the seeded flag set.
        const Session session = player.stop();
        QCOMPARE(session.status, 0);
        SettingsPreferenceStore stored(settingsFile());
        QVERIFY(stored.text("selectedStationID").value_or(QString()).startsWith("personal:"));
        QCOMPARE(stored.number("mac.volume"), 0.4);
        QCOMPARE(stored.boolean("mac.seeded.v1"), true);
    }

    // The second start plays on where the first stopped, and a third one
    // alongside leaves the running player alone.
    void aRememberedStationPlaysAtOnceAndASecondInstanceStepsAside() {
        PlayingCli player({"headless"}, environment_);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        QVERIFY(playerListed());

        // A second headless process with the same environment must notice the running one, exit
        // with 0 and say so on stderr, while the first keeps playing.
        QProcess second;
        second.setProcessEnvironment(environment_);
        second.start(QStringLiteral(CLI_PATH), {"headless"});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already runs"));
        QCOMPARE(playerctl({"status"}).output, "Playing");

        QCOMPARE(player.stop().status, 0);
    }
};

QTEST_GUILESS_MAIN(CliHeadlessTest)
#include "test_cli_headless.moc"
