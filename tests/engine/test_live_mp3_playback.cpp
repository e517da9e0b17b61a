/*
 * Tests LiveMP3Playback, which fetches a live MP3 over HTTPS, decodes it and feeds an audio sink,
 * reporting playing, titles and failure through three callbacks. initTestCase starts icecast
 * behind nginx under three prefixes that differ in transfer encoding and metadata request, adds
 * locations that must be refused, and writes tone files made by ffmpeg into nginx's root. The
 * player calls back from another thread, so Recorder locks every access to what it gathered. Most
 * tests start the player, poll the recorder until an event shows, then compare the whole event
 * list so nothing extra slipped in.
 */
#include "LiveStreamServers.h"
#include "PulseAudioServer.h"
#include "engine/LiveMP3Playback.h"
#include "platform/HttpSession.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QTest>

#include <cstdlib>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// What the player reported, gathered from its thread.
struct Recorder {
    // Guards events and titlePlayed, which the player's thread writes while the test thread reads.
    QMutex mutex;
    QStringList events;
    // What the player had played when each title was reported.
    QHash<QString, double> titlePlayed;
    // Set by the test once the player exists, so a title report notes how much had been played; -1
    // is stored while it is unset.
    std::function<double()> played;
    QElapsedTimer clock;

    Recorder() { clock.start(); }
    // Playing and failed become plain events; a title becomes "title " plus its text, and its
    // played seconds are read under the same lock.
    LiveMP3Playback::Callbacks callbacks() {
        return {[this] { add("playing"); },
                [this](const QString& title) {
                    QMutexLocker lock(&mutex);
                    events << "title " + title;
                    titlePlayed.insert(title, played ? played() : -1.0);
                },
                [this] { add("failed"); }};
    }
    // -1 when the title was never reported.
    double playedAtTitle(const QString& title) {
        QMutexLocker lock(&mutex);
        return titlePlayed.value(title, -1.0);
    }
    void add(const QString& event) {
        QMutexLocker lock(&mutex);
        events << event;
    }
    // Returns a copy, so callers can search it without holding the lock.
    QStringList snapshot() {
        QMutexLocker lock(&mutex);
        return events;
    }
    bool has(const QString& event) { return snapshot().contains(event); }
};

}  // namespace

class LiveMP3PlaybackTest : public QObject {
    Q_OBJECT

private:
    // Encodes a mono 440 Hz sine at the given rate and length as 32k MP3 on stdout. Returns an
    // empty array if ffmpeg fails or runs past 30 s, which callers check.
    static QByteArray encodeTone(const char* rate, const char* seconds) {
        QProcess ffmpeg;
        ffmpeg.start(
            "ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate, seconds),
             "-ac", "1", "-c:a", "libmp3lame", "-b:a", "32k", "-f", "mp3", "-"});
        if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
            return {};
        return ffmpeg.readAllStandardOutput();
    }
    // Writes into nginx's root so the file is served at /name; true only if every byte was
    // written.
    bool writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(nginx_.root() + "/" + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // icecast_ and nginx_ refer into servers_, which is declared first so it exists before they
    // bind.
    LiveStreamServers servers_;
    IcecastServer& icecast_ = servers_.icecast;
    NginxServer& nginx_ = servers_.nginx;

private slots:
    void initTestCase() {
        qputenv("ORVANTA_AUDIO_SINK", "fakesink sync=true");
        // Relays /worship.mp3 under /chunked/ as nginx sends it, under /closed/ with chunked
        // encoding off so the body ends only when the connection closes, and under /nometa/ with
        // the Icy-MetaData request header cleared so no titles come. The extra locations give a
        // wrong content type, a redirect to plain http and a static MP3 file.
        QVERIFY(servers_.start("/worship.mp3",
                               {{"/chunked/", {}},
                                {"/closed/", "chunked_transfer_encoding off;"},
                                {"/nometa/", "proxy_set_header Icy-MetaData \"\";"}},
                               R"(
            location = /aacp { default_type audio/aacp; return 200 "not mp3"; }
            location = /to-plain { return 302 http://127.0.0.1:{{PLAIN_PORT}}/tone.mp3; }
            location = /tone.mp3 { types { } default_type audio/mpeg; }
        )"));
        QProcess ffmpeg;
        // A 1.5 s tone: a whole file that the server sends and finishes at once.
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "sine=frequency=330:sample_rate=44100:duration=1.5", "-c:a",
                                "libmp3lame", "-b:a", "128k", nginx_.root() + "/tone.mp3"});
        QVERIFY(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0);

        // A stream whose sample rate changes twice: 44.1, then 48, then 22.05 kHz.
        QByteArray switching;
        // Each part is a complete MP3 at its own rate; joined, the rate changes mid-stream.
        for (const char* rate : {"44100", "48000", "22050"}) {
            const QByteArray part = encodeTone(rate, "1");
            QVERIFY(!part.isEmpty());
            switching += part;
        }
        QVERIFY(writeFile("switching.mp3", switching));
        // Forty seconds that arrive at once: far more than may wait to be heard.
        const QByteArray longTone = encodeTone("22050", "40");
        QVERIFY(!longTone.isEmpty());
        QVERIFY(writeFile("long.mp3", longTone));
        // A little audio, then more bytes without a frame than the decoder reads on.
        const QByteArray shortTone = encodeTone("44100", "1");
        QVERIFY(!shortTone.isEmpty());
        // 2 << 20 is 2 MiB of zero bytes after one second of audio.
        QVERIFY(writeFile("garbage.mp3", shortTone + QByteArray(2 << 20, '\0')));
    }

    // Some rows of the failure test change the sink, so it is set back before each test.
    void init() { qputenv("ORVANTA_AUDIO_SINK", "fakesink sync=true"); }

    // Runs the same test on a chunked body and on one that ends only with the connection.
    void playsAndReportsTitlesAfterTheirAudio_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("chunked body") << "/chunked/worship.mp3";
        QTest::newRow("close-delimited body") << "/closed/worship.mp3";
    }
    void playsAndReportsTitlesAfterTheirAudio() {
        QFETCH(QString, path);
        Recorder recorder;
        auto spectrum = std::make_shared<AudioSpectrumBuffer>();
        spectrum->setAnalysisActive(true);
        LiveMP3Playback player(nginx_.httpsUrl(path), spectrum, recorder.callbacks());
        // Set after construction because the lambda needs the player; a title reported before this
        // would store -1.
        recorder.played = [&player] { return player.playedSeconds(); };
        player.startLive(0.5f);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("playing"), 10000);
        QVERIFY(player.playedSeconds() > 0);
        // What was heard was analysed: the 440 Hz tone shows in the bars.
        QTRY_VERIFY_WITH_TIMEOUT(spectrum->displayFrame(Clock::system().now()).has_value(), 3000);

        // Everything received so far lies before the new title in the stream.
        const double receivedBeforeTitle = player.playedSeconds() + player.queuedSeconds();
        // Some audio must still be queued, or the timing check below could pass without testing
        // the delay.
        QVERIFY(player.queuedSeconds() > 0.08);
        const QString firstTitle = "Океан Ельзи - Обійми " + path;
        // Set after the snapshot, so every byte counted above lies before this title in the
        // stream.
        QVERIFY(icecast_.setTitle(firstTitle));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("title Океан Ельзи - Обійми " + path), 15000);
        QVERIFY(icecast_.setTitle("Artist B - Second " + path));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("title Artist B - Second " + path), 15000);

        const QStringList events = recorder.snapshot();
        // Playing is reported once for the whole stream.
        QCOMPARE(events.count("playing"), 1);
        QVERIFY(!events.contains("failed"));
        // Titles are reported in the order they were set.
        QVERIFY(events.indexOf("title Океан Ельзи - Обійми " + path) <
                events.indexOf("title Artist B - Second " + path));
        // The title is reported only once the audio received before it has
        // been heard, not when it arrives.
        QVERIFY2(recorder.playedAtTitle(firstTitle) >= receivedBeforeTitle - 1e-6,
                 qPrintable(QStringLiteral("reported at %1 s played, audio before it: %2 s")
                                .arg(recorder.playedAtTitle(firstTitle))
                                .arg(receivedBeforeTitle)));

        // After stopLive no callback may fire and the played count must stay where it was.
        const double before = player.playedSeconds();
        player.stopLive();
        const int count = recorder.snapshot().size();
        QTest::qWait(300);
        QCOMPARE(recorder.snapshot().size(), count);
        QCOMPARE(player.playedSeconds(), before);
    }

    // Each row must be refused before audio plays: a wrong content type, a redirect away from
    // https, a 404 and a plain http address.
    void refusedResponsesFailAtOnce_data() {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("audio/aacp") << nginx_.httpsUrl("/aacp");
        QTest::newRow("redirect to plain http") << nginx_.httpsUrl("/to-plain");
        QTest::newRow("404") << nginx_.httpsUrl("/chunked/missing.mp3");
        QTest::newRow("plain http address") << nginx_.httpUrl("/tone.mp3");
    }
    void refusedResponsesFailAtOnce() {
        QFETCH(QUrl, url);
        Recorder recorder;
        LiveMP3Playback player(url, nullptr, recorder.callbacks());
        player.startLive(1.0f);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("failed"), 5000);
        // Exactly one failure, with no playing before it.
        QCOMPARE(recorder.snapshot(), QStringList{"failed"});
    }

    void aStreamWithoutMetadataPlays() {
        Recorder recorder;
        LiveMP3Playback player(nginx_.httpsUrl("/nometa/worship.mp3"), nullptr,
                               recorder.callbacks());
        player.startLive(1.0f);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("playing"), 10000);
        // Half a second for a stray title or failure to appear.
        QTest::qWait(500);
        QCOMPARE(recorder.snapshot(), QStringList{"playing"});
    }

    void theEndOfTheTransferFailsTheStream() {
        // A whole file arrives and ends long before it could be heard.
        Recorder recorder;
        // tone.mp3 is 1.5 s sent at once, and the transfer then ends; for a live stream that end
        // is a failure.
        LiveMP3Playback player(nginx_.httpsUrl("/tone.mp3"), nullptr, recorder.callbacks());
        player.startLive(1.0f);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("failed"), 10000);
        QTest::qWait(300);
        QCOMPARE(recorder.snapshot(), QStringList{"failed"});
    }

    void theSourceStoppingFailsTheStream() {
        Recorder recorder;
        LiveMP3Playback player(nginx_.httpsUrl("/closed/worship.mp3"), nullptr,
                               recorder.callbacks());
        player.startLive(1.0f);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("playing"), 10000);
        icecast_.stopSource();
        // Under /closed/ the body ends when icecast drops the source.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("failed"), 15000);
        QCOMPARE(recorder.snapshot().count("failed"), 1);
        QVERIFY(icecast_.startSource());
    }

    // Each of these failures is noticed while the stream's own reply is
    // delivering data; the player must end cleanly there (the sanitizer
    // build runs them too) and report exactly one failure.
    void failuresWhileDataArrivesEndTheStreamOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("sink");
        QTest::addColumn<QString>("reason");
        // A pulsesink aimed at a socket that does not exist, and an element name that is no sink,
        // both fail once output starts.
        QTest::newRow("output cannot start")
            << "/tone.mp3" << QByteArray("pulsesink server=unix:/nonexistent/native")
            << "the output cannot start";
        QTest::newRow("no such output")
            << "/tone.mp3" << QByteArray("no-such-sink") << "the output cannot start";
        QTest::newRow("sample rate changes mid-stream")
            << "/switching.mp3" << QByteArray() << "the output refused the audio";
        // /long.mp3 holds forty seconds that arrive at once, past the fifteen seconds the reason
        // names.
        QTest::newRow("more than 15 s waiting to be heard")
            << "/long.mp3" << QByteArray() << "audio is not being consumed";
        QTest::newRow("decoder gives up")
            << "/garbage.mp3" << QByteArray() << "the decoder gave up";
    }
    void failuresWhileDataArrivesEndTheStreamOnce() {
        QFETCH(QString, path);
        QFETCH(QByteArray, sink);
        QFETCH(QString, reason);
        if (!sink.isEmpty())
            qputenv("ORVANTA_AUDIO_SINK", sink);
        // The reason is logged as an info message; ignoreMessage silences it and fails the test if
        // that exact text never comes.
        QTest::ignoreMessage(QtInfoMsg, qPrintable("live stream failed: " + reason));
        Recorder recorder;
        auto spectrum = std::make_shared<AudioSpectrumBuffer>();
        spectrum->setAnalysisActive(true);
        {
            // The player is destroyed at the end of this block, so the count after it shows
            // destruction sends no second failure.
            LiveMP3Playback player(nginx_.httpsUrl(path), spectrum, recorder.callbacks());
            player.startLive(1.0f);
            QTRY_VERIFY_WITH_TIMEOUT(recorder.has("failed"), 10000);
            // The loop turns that free what the failure left behind.
            QTest::qWait(200);
            QCOMPARE(recorder.snapshot().count("failed"), 1);
        }
        QCOMPARE(recorder.snapshot().count("failed"), 1);
    }

    // The sound server holds up to a second of audio; a new volume is still
    // heard at once, not once that second has played.
    void aVolumeChangeIsHeardAtOnce() {
        // A private sound server, so the sink and its monitor belong to this test alone.
        PulseAudioServer pulse;
        QVERIFY(pulse.start());
        const QString server = pulse.environment().value("PULSE_SERVER");
        qputenv("ORVANTA_AUDIO_SINK", "pulsesink server=" + server.toUtf8());
        Recorder recorder;
        LiveMP3Playback player(nginx_.httpsUrl("/chunked/worship.mp3"), nullptr,
                               recorder.callbacks());
        player.startLive(1.0f);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("playing"), 10000);
        // Peak sample level over one second of the monitor; over 1000 shows the tone is heard.
        const int loud = pulse.peakOfMonitor(1.0);
        QVERIFY2(loud > 1000, qPrintable(QString::number(loud)));
        player.setLiveVolume(0.25f);
        // 250 ms is well under the second the server holds, so the old volume would still show if
        // the change waited behind queued audio.
        QTest::qWait(250);
        const int quiet = pulse.peakOfMonitor(1.0);
        // A quarter volume must give a quarter of the peak within a twentieth of the loud peak;
        // loud 20000 needs quiet between 4001 and 5999.
        QVERIFY2(std::abs(quiet - loud / 4) < loud / 20,
                 qPrintable(QStringLiteral("%1 then %2").arg(loud).arg(quiet)));
        QVERIFY(!recorder.has("failed"));
    }

    void theOutputGoingAwayFailsTheStream() {
        PulseAudioServer pulse;
        QVERIFY(pulse.start());
        const QString server = pulse.environment().value("PULSE_SERVER");
        qputenv("ORVANTA_AUDIO_SINK", "pulsesink server=" + server.toUtf8());
        QTest::ignoreMessage(QtInfoMsg, "live stream failed: the output failed");
        Recorder recorder;
        LiveMP3Playback player(nginx_.httpsUrl("/chunked/worship.mp3"), nullptr,
                               recorder.callbacks());
        player.startLive(1.0f);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("playing"), 10000);
        // Stopping the server takes the output away while the stream plays.
        pulse.stop();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("failed"), 10000);
        QTest::qWait(200);
        // Playing, then exactly one failure, and nothing else.
        QCOMPARE(recorder.snapshot(), (QStringList{"playing", "failed"}));
    }
};

QTEST_GUILESS_MAIN(LiveMP3PlaybackTest)
#include "test_live_mp3_playback.moc"
