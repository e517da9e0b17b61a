#include "DemoSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace orvanta::test;

namespace {

// The demo's hosts, asked with curl and the demo's CA, as a second client
// that shares nothing with the program.
QByteArray fetch(const QMap<QString, QString>& demo, const QString& path,
                 const QStringList& extra = {}) {
    QProcess curl;
    curl.start("curl", QStringList{"-s", "--fail", "--max-time", "4", "--cacert",
                                   demo.value("ORVANTA_CA_FILE")} +
                           extra + QStringList{demo.value("ORVANTA_CATALOG_URL") + path});
    curl.waitForFinished(10000);
    return curl.readAllStandardOutput();
}

}  // namespace

// The demo broadcast from the build, with the windowed program (offscreen)
// started by the launcher scripts/run uses: every programme is served with
// its titles, the house programmes with snapshots, and the program plays the
// first one with a title and a cover; when the program ends, nothing of the
// demo is left running.
class DemoBroadcastTest : public QObject {
    Q_OBJECT

private slots:
    void theProgramPlaysTheDemoAndTheDemoEndsWithIt() {
        DemoSession session;
        QVERIFY(session.start());
        QVERIFY(session.prepareMedia());
        QProcessEnvironment environment = session.environment;
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ORVANTA_DEMO_PROGRAM", DEMO_PATH);
        QProcess launcher;
        launcher.setProcessEnvironment(environment);
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        launcher.start(qEnvironmentVariable("ORVANTA_SOURCE_DIR") + "/tools/demo/run-with-demo",
                       {PROGRAM_PATH, "--play"});
        QVERIFY(launcher.waitForStarted());

        const bool playing =
            QTest::qWaitFor([&] { return session.isPlayingWithTitleAndCover(); }, 30000);
        if (!playing)
            qWarning("%s", launcher.readAll().constData());
        QVERIFY(playing);
        // Sound follows within moments of the first buffer.
        QVERIFY(QTest::qWaitFor([&] { return session.pulse.peakOfMonitor(0.5) > 500; }, 5000));

        const QMap<QString, QString> demo = session.demoEnvironment();
        const QJsonArray stations =
            QJsonDocument::fromJson(fetch(demo, "/api/v1/stations")).object()["stations"].toArray();
        QCOMPARE(stations.size(), 3);
        for (const QString id : {"worship", "ukraine", "lounge"}) {
            const QJsonObject snapshot =
                QJsonDocument::fromJson(fetch(demo, "/api/v1/stations/" + id + "/now-playing"))
                    .object();
            QCOMPARE(snapshot["status"].toString(), QStringLiteral("current"));
            const QByteArray cover =
                fetch(demo, QUrl(snapshot["track"]["artworkUrl"].toString()).path());
            QVERIFY2(cover.startsWith("\xff\xd8"), qPrintable(id));
        }
        // Every stream carries its titles in band.
        for (const QString path : {"/worship", "/ukraine.mp3", "/lounge", "/night-city.aac"}) {
            const QByteArray stream =
                fetch(demo, path, {"-H", "Icy-MetaData: 1", "--max-time", "3"});
            QVERIFY2(stream.contains("StreamTitle='"), qPrintable(path));
        }
        QVERIFY(fetch(demo, "/hls/mountain-morning.m3u8").contains("#EXTINF"));
        // The cover archive has the invented tracks' covers.
        const QJsonArray recordings =
            QJsonDocument::fromJson(
                fetch(demo, "/ws/2/recording/?query=" +
                                QUrl::toPercentEncoding(
                                    "recording:\"city lights\" AND artist:\"Neon Rivers\"") +
                                "&fmt=json"))
                .object()["recordings"]
                .toArray();
        QCOMPARE(recordings.size(), 1);
        const QString group = recordings[0]["releases"][0]["release-group"]["id"].toString();
        const QJsonObject covers =
            QJsonDocument::fromJson(fetch(demo, "/release-group/" + group)).object();
        const QString front = covers["images"][0]["thumbnails"]["500"].toString();
        QVERIFY(fetch(demo, QUrl(front).path()).startsWith("\xff\xd8"));

        // Quit over MPRIS: the launcher ends and takes the demo with it.
        QDBusInterface application("org.mpris.MediaPlayer2.orvantaradio", "/org/mpris/MediaPlayer2",
                                   "org.mpris.MediaPlayer2", session.connection);
        application.call("Quit");
        QVERIFY(launcher.waitForFinished(20000));
        QVERIFY2(QTest::qWaitFor([&] { return session.leftovers().isEmpty(); }, 5000),
                 qPrintable(session.leftovers().join('\n')));
    }
};

QTEST_GUILESS_MAIN(DemoBroadcastTest)
#include "test_demo_broadcast.moc"
