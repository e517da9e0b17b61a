/*
 * Drives GstPlatformPlayer against real local servers: an icecast source relayed through nginx
 * over TLS, HLS playlists that ffmpeg writes into nginx's root, a second nginx with an untrusted
 * certificate, and a silent upstream that never answers. Each test builds a fresh player, hands it
 * the callbacks of a Reports record, attaches an address and calls play. It then polls the record
 * with QTRY macros until the expected state, title, end or failure shows. initTestCase must run
 * first, because it sets the fakesink output and starts the shared servers every later test uses.
 */
#include "LiveStreamServers.h"
#include "ManualClock.h"
#include "SilentUpstream.h"
#include "engine/GstPlatformPlayer.h"
#include "platform/Clock.h"
#include "platform/HttpSession.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using TimeControl = PlatformPlayer::TimeControl;

namespace {

// Everything the player reported.
struct Reports {
    // Every time-control state in the order the player reported it; tests look for playing and
    // check that waiting came first.
    QList<TimeControl> controls;
    QList<Failure> failures;
    // Counts playedToEnd reports; a finished HLS playlist lands here, and so may a live source
    // that stops.
    int ends = 0;
    QList<double> positions;
    // One entry per metadata report; the time argument is dropped, so only the items are kept for
    // hasTitle.
    QList<QList<TimedMetadataItem>> groups;

    // Builds the callbacks in the order Callbacks declares them: time control, item failure,
    // played to end, position, metadata. Each lambda captures this, so the Reports must outlive
    // the player holding them.
    PlatformPlayer::Callbacks callbacks() {
        return {[this](TimeControl control) { controls << control; },
                [this](const Failure& failure) { failures << failure; }, [this] { ++ends; },
                [this](double position) { positions << position; },
                [this](const QList<TimedMetadataItem>& items, double) { groups << items; }};
    }
    // Searches every group reported so far for an item with exactly this identifier and value;
    // false when nothing matches, including when no metadata arrived at all.
    bool hasTitle(const QString& identifier, const QString& value) const {
        for (const auto& group : groups) {
            for (const auto& item : group) {
                if (item.identifier == identifier && item.value == value)
                    return true;
            }
        }
        return false;
    }
};

}  // namespace

class GstPlatformPlayerTest : public QObject {
    Q_OBJECT

private:
    // Accepts connections and never answers; the black-holed location relays to it, so any request
    // that gets through hangs.
    SilentUpstream blackHole_;
    LiveStreamServers servers_;
    // These references bind into servers_, which is declared first and so is built before them.
    IcecastServer& icecast_ = servers_.icecast;
    NginxServer& nginx_ = servers_.nginx;

private slots:
    void initTestCase() {
        // Audio goes to a fakesink that keeps to the clock, so positions advance in real time
        // without a sound device.
        qputenv("ORVANTA_AUDIO_SINK", "fakesink sync=true");
        // GStreamer is refused at once there; any other client waits for ever.
        const QString blackHoled =
            QStringLiteral(
                "location = /black-holed.mp3 { if ($http_user_agent ~ GStreamer) "
                "{ return 500; } %1 }\n")
                .arg(NginxServer::relayTo(blackHole_.port()));
        // Starts icecast with mount /radio.mp3, relayed under /live/ with no extra headers, and
        // adds nginx locations for the black-holed stream and for /hls/ files served with playlist
        // and segment MIME types.
        QVERIFY(servers_.start("/radio.mp3", {{"/live/", {}}}, blackHoled + R"(
            location /hls/ { types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; } }
        )"));
        // The folder must exist before ffmpeg writes its playlist there.
        QDir().mkpath(nginx_.root() + "/hls");
        QProcess ffmpeg;
        // A four-second 660 Hz tone in AAC, cut into one-second segments with the full list kept
        // and a vod type, so the playlist ends and the player can report playedToEnd.
        ffmpeg.start("ffmpeg", {"-hide_banner",
                                "-loglevel",
                                "error",
                                "-y",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=660:duration=4",
                                "-c:a",
                                "aac",
                                "-b:a",
                                "64k",
                                "-metadata",
                                "title=HLS Song",
                                "-f",
                                "hls",
                                "-hls_time",
                                "1",
                                "-hls_list_size",
                                "0",
                                "-hls_playlist_type",
                                "vod",
                                nginx_.root() + "/hls/index.m3u8"});
        // Fails the whole case if ffmpeg is missing or fails, since playsHls needs this playlist.
        QVERIFY(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0);
    }

    void playsAnIcyStreamOverTlsWithTitlesAndSpectrum() {
        Reports reports;
        GstPlatformPlayer player;
        // Checks that the media framework was found before anything else is tried.
        QVERIFY(player.isReady());
        player.setCallbacks(reports.callbacks());
        auto spectrum = std::make_shared<AudioSpectrumBuffer>();
        spectrum->setAnalysisActive(true);
        // The tap is installed before attach, so the first audio already feeds the spectrum
        // buffer.
        QVERIFY(player.installSpectrumTap(spectrum));
        player.attach(nginx_.httpsUrl("/live/radio.mp3"));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(reports.controls.contains(TimeControl::playing), 10000);
        // The first state reported is waiting, before playing.
        QCOMPARE(reports.controls.first(), TimeControl::waiting);
        // A new title on the running source reaches the player as icy metadata through nginx.
        QVERIFY(icecast_.setTitle("Гурт - Пісня"));
        QTRY_VERIFY_WITH_TIMEOUT(reports.hasTitle("icy/streamtitle", "Гурт - Пісня"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(reports.positions.size() >= 2, 5000);
        // Positions must advance between reports, not just repeat.
        QVERIFY(reports.positions.last() > reports.positions.first());
        // The spectrum has a frame to show only after analysed audio has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(spectrum->displayFrame(Clock::system().now()).has_value(), 5000);
        QVERIFY(reports.failures.isEmpty());
        player.clear();
        QCOMPARE(player.timeControl(), TimeControl::paused);
    }

    void theSourceStoppingEndsTheItem() {
        Reports reports;
        GstPlatformPlayer player;
        player.setCallbacks(reports.callbacks());
        player.attach(nginx_.httpsUrl("/live/radio.mp3"));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(reports.controls.contains(TimeControl::playing), 10000);
        // Stopping the source closes the stream; the test accepts either an end or a failure.
        icecast_.stopSource();
        QTRY_VERIFY_WITH_TIMEOUT(reports.ends + reports.failures.size() > 0, 20000);
        // Restarted so the tests after this one find the mount live again.
        QVERIFY(icecast_.startSource());
    }

    void untrustedCertificateFailsTheItemWithATlsCode() {
        NginxServer rogue;
        NginxServer::Options options;
        options.untrustedCertificate = true;
        // The rogue server relays /live/ straight to icecast, so only its certificate differs from
        // the main nginx.
        options.tlsServerConfig = QStringLiteral("location /live/ { %1 }")
                                      .arg(NginxServer::relayTo(icecast_.port(), "/"));
        QVERIFY(rogue.start(options));
        Reports reports;
        GstPlatformPlayer player;
        player.setCallbacks(reports.callbacks());
        player.attach(rogue.httpsUrl("/live/radio.mp3"));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(!reports.failures.isEmpty(), 10000);
        QVERIFY2(reports.failures.first().isTLSFailure(),
                 qPrintable(reports.failures.first().describe()));
    }

    void playsHls() {
        Reports reports;
        GstPlatformPlayer player;
        player.setCallbacks(reports.callbacks());
        player.attach(nginx_.httpsUrl("/hls/index.m3u8"));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(reports.controls.contains(TimeControl::playing), 10000);
        // The four-second vod playlist ends, so exactly one end is expected.
        QTRY_VERIFY_WITH_TIMEOUT(reports.ends == 1, 15000);
        QVERIFY2(reports.failures.isEmpty(),
                 qPrintable(reports.failures.isEmpty() ? "" : reports.failures.first().describe()));
    }

    // A live HLS playlist (no end tag) over TLS signed by the CA that only
    // ORVANTA_CA_FILE names: the demuxer's refreshes of the playlist must
    // trust it as the first request did, for longer than the window lasts.
    void playsLiveHlsPastItsWindow() {
        const QString folder = nginx_.root() + "/hls/live";
        QVERIFY(QDir().mkpath(folder));
        QProcess ffmpeg;
        // -re paces output in real time, so a new one-second segment appears each second; the list
        // keeps three and older segments are deleted, giving a sliding window for sixty seconds.
        ffmpeg.start("ffmpeg", {"-hide_banner",
                                "-loglevel",
                                "error",
                                "-re",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=550:sample_rate=44100",
                                "-t",
                                "60",
                                "-c:a",
                                "aac",
                                "-b:a",
                                "64k",
                                "-f",
                                "hls",
                                "-hls_time",
                                "1",
                                "-hls_list_size",
                                "3",
                                "-hls_flags",
                                "delete_segments",
                                folder + "/index.m3u8"});
        QVERIFY(ffmpeg.waitForStarted(5000));
        // Kills ffmpeg on every way out of the test, including a failing check that returns early.
        auto stopFfmpeg = qScopeGuard([&] {
            ffmpeg.kill();
            ffmpeg.waitForFinished(5000);
        });
        // A full window first, as a live player joining a running stream finds it.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList({"*.ts"}).size() >= 3, 10000);

        Reports reports;
        GstPlatformPlayer player;
        player.setCallbacks(reports.callbacks());
        player.attach(nginx_.httpsUrl("/hls/live/index.m3u8"));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(reports.controls.contains(TimeControl::playing), 10000);
        // Three one-second segments: nine seconds take in three whole windows.
        QTest::qWait(9000);
        QVERIFY2(reports.failures.isEmpty(),
                 qPrintable(reports.failures.isEmpty() ? "" : reports.failures.first().describe()));
        QCOMPARE(reports.ends, 0);
        QVERIFY(!reports.positions.isEmpty());
        // More than six seconds played means the player kept refreshing the playlist well past the
        // three-segment window it first saw.
        QVERIFY2(reports.positions.last() > 6.0,
                 qPrintable(QString::number(reports.positions.last())));
        player.clear();
    }

    // After an https item failed, its address is asked again to tell TLS
    // failures apart; on a route where that question hangs, the failure is
    // reported after 3 s (on the manual clock) all the same.
    void theFailureCheckOfAnHttpsItemGivesUpAfterThreeSeconds() {
        // The manual clock drives the session's timeouts, so the test decides when three seconds
        // have passed.
        ManualClock clock;
        HttpSession session(clock);
        Reports reports;
        // The player gets this session, so its failure check runs on the manual clock.
        GstPlatformPlayer player(&session);
        player.setCallbacks(reports.callbacks());
        player.attach(nginx_.httpsUrl("/black-holed.mp3"));
        player.play();
        // The check's request has reached the silent peer behind nginx.
        QTRY_VERIFY_WITH_TIMEOUT(blackHole_.connections() > 0, 10000);
        // 2.9 s leaves the check short of its limit; the wait gives an early report a chance to
        // show.
        clock.advance(2.9);
        QTest::qWait(100);
        QVERIFY(reports.failures.isEmpty());
        // The last 0.1 s reaches three seconds, and the failure must come then.
        clock.advance(0.1);
        QTRY_VERIFY_WITH_TIMEOUT(!reports.failures.isEmpty(), 2000);
        QCOMPARE(reports.failures.size(), 1);
        // A check that timed out cannot show a certificate fault, so the failure is not a TLS one.
        QVERIFY(!reports.failures.first().isTLSFailure());
        // Releases the hanging connection so the silent upstream is idle for later tests.
        blackHole_.dropConnections();
    }

    void aMissingAddressFailsTheItem() {
        Reports reports;
        GstPlatformPlayer player;
        player.setCallbacks(reports.callbacks());
        player.attach(nginx_.httpsUrl("/nothing-here.mp3"));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(!reports.failures.isEmpty(), 10000);
        // A 404 behind a good certificate is not a TLS failure.
        QVERIFY(!reports.failures.first().isTLSFailure());
    }
};

QTEST_GUILESS_MAIN(GstPlatformPlayerTest)
#include "test_gst_platform_player.moc"
