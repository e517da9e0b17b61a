/*
 * Runs the command-line front end as a child process through runCli and checks its exit status and
 * its JSON output lines for clean-title, catalog, artwork and probe. The servers are local nginx
 * instances over HTTPS. The test certificate authority is passed in through ORVANTA_CA_FILE, and
 * environment variables point each service's address at the local server. XDG_CACHE_HOME and
 * XDG_DATA_HOME point into a temporary home, so the runs leave the user's own cache and data
 * alone. Status 0 means success and 1 a failed command.
 */
#include "CliProcess.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace orvanta::test;

// The command-line front end, run as a separate process.
class CliTest : public QObject {
    Q_OBJECT

private:
    TemporaryHome home_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();

private slots:
    void initTestCase() {
        environment_.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
        environment_.insert("XDG_CACHE_HOME", home_.filePath("cache"));
    }

    void cleanTitlePrintsOneObjectPerText() {
        // Each text becomes its own output line in the same order. Text with " - " splits into
        // artist and title; whitespace alone gives an empty cleaned text and a null title.
        const CliRun run =
            runCli({"clean-title", "Океан Ельзи - Обійми", "Лише назва", "   "}, environment_);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines.size(), 3);
        QCOMPARE(run.lines[0]["displayArtist"].toString(), QStringLiteral("Океан Ельзи"));
        QCOMPARE(run.lines[0]["displayTitle"].toString(), QStringLiteral("Обійми"));
        QVERIFY(run.lines[1]["artist"].isNull());
        QCOMPARE(run.lines[1]["title"].toString(), QStringLiteral("Лише назва"));
        QCOMPARE(run.lines[2]["clean"].toString(), QString());
        QVERIFY(run.lines[2]["title"].isNull());
    }

    void catalogComesFromTheServerThenFromTheCache() {
        NginxServer nginx;
        QVERIFY(nginx.start());
        QVERIFY(nginx.writeFile(
            "api/v1/stations",
            "{\"schemaVersion\":1,\"stations\":["
            "{\"id\":\"b\",\"title\":\"Б\",\"sortOrder\":2,\"isVisible\":true,\"isEnabled\":true,"
            "\"stream\":{\"url\":\"https://radio.example/ukraine.mp3\",\"mimeType\":\"audio/"
            "mpeg\"}},"
            "{\"id\":\"a\",\"title\":\"А\",\"sortOrder\":1,\"isVisible\":true,\"isEnabled\":true}]"
            "}"));
        // A copy of the environment, so the catalog address is set only for these runs.
        QProcessEnvironment environment = environment_;
        environment.insert("ORVANTA_CATALOG_URL", nginx.httpsUrl("").toString());
        const QString cache = home_.filePath("catalog.json");
        CliRun run = runCli({"catalog", "--cache", cache}, environment);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines.size(), 1);
        // The first run fetches from the server and writes the cache file.
        QCOMPARE(run.lines[0]["isCached"].toBool(), false);
        const QJsonArray stations = run.lines[0]["stations"].toArray();
        QCOMPARE(stations.size(), 2);
        // Stations come sorted by sortOrder, so "a" (1) comes first even though it is listed
        // second. It has no stream, so streamKey is null.
        QCOMPARE(stations[0].toObject()["id"].toString(), QStringLiteral("a"));
        QVERIFY(stations[0].toObject()["streamKey"].isNull());

        nginx.stop();
        // With the server stopped, the same cache file supplies the catalog, marked as cached.
        run = runCli({"catalog", "--cache", cache}, environment);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines[0]["isCached"].toBool(), true);

        // No server and no cache file: the run exits with status 1 and a negative error code.
        run = runCli({"catalog", "--cache", home_.filePath("none.json")}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY(run.lines[0]["error"].toObject()["code"].toInt() < 0);
    }

    // The music catalogs know nothing; MusicBrainz and the Cover Art Archive
    // give the album's cover, which is a real image on the archive's host.
    void artworkRunsTheCoverSearchOnce() {
        NginxServer nginx;
        NginxServer::Options options;
        // index.json lets a directory address such as ws/2/recording/ return JSON, and /img/
        // answers with image/jpeg.
        options.tlsServerConfig =
            "location / { default_type application/json; index index.json; }"
            "location /img/ { default_type image/jpeg; }";
        QVERIFY(nginx.start(options));
        const QString group = "22222222-2222-4222-8222-222222222222";
        // One file answers the searches of both store catalogs. It holds an empty list under both
        // "results" and "data", so neither store finds the song.
        QVERIFY(nginx.writeFile("search", R"({"results":[],"data":[]})"));
        QVERIFY(nginx.writeFile(
            "ws/2/recording/index.json",
            QStringLiteral(R"({"recordings":[{"title":"Song","artist-credit":[{"name":"Band"}],)"
                           R"("releases":[{"status":"Official","release-group":{"id":"%1",)"
                           R"("title":"Album"}}]}]})")
                .arg(group)
                .toUtf8()));
        const QString cover = nginx.httpsUrl("/img/front.jpg").toString();
        // The release group's 500-pixel thumbnail points at the cover served by this same server.
        QVERIFY(nginx.writeFile("release-group/" + group,
                                QStringLiteral(R"({"images":[{"front":true,"approved":true,)"
                                               R"("thumbnails":{"500":"%1"}}]})")
                                    .arg(cover)
                                    .toUtf8()));
        // A real JPEG is written, because the cover is served as an actual image.
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        QVERIFY(nginx.writeFile("img/front.jpg", jpeg));

        QProcessEnvironment environment = environment_;
        for (const char* variable : {"ORVANTA_ITUNES_URL", "ORVANTA_DEEZER_URL",
                                     "ORVANTA_MUSICBRAINZ_URL", "ORVANTA_COVERART_URL"})
            environment.insert(variable, nginx.httpsUrl("").toString());
        environment.insert("XDG_DATA_HOME", home_.filePath("data"));
        // With --no-cache, no lookup file may be written under XDG_DATA_HOME.
        CliRun run =
            runCli({"artwork", "--artist", "Band", "--title", "Song", "--no-cache"}, environment);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines.size(), 1);
        QCOMPARE(run.lines[0]["artworkUrl"].toString(), cover);
        // storeUrl is absent since neither store matched.
        QVERIFY(!run.lines[0].contains("storeUrl"));
        QVERIFY(
            !QFile::exists(home_.filePath("data/orvanta-radio/OrvantaRadioArtworkLookup-v2.json")));
    }

    void probeReportsTheCheck() {
        NginxServer nginx;
        NginxServer::Options options;
        // /stream sends a genre with extra spaces and a relative logo path. /bare sends "n/a",
        // which must not count as a genre.
        options.tlsServerConfig =
            "location = /stream { default_type audio/mpeg; add_header icy-genre \" Smooth  Jazz\";"
            " add_header icy-logo /logo.png; }"
            "location = /bare { default_type audio/mpeg; add_header icy-genre n/a; }";
        QVERIFY(nginx.start(options));
        // 4096 zero bytes give each address a body to read.
        QVERIFY(nginx.writeFile("stream", QByteArray(4096, '\0')));
        QVERIFY(nginx.writeFile("bare", QByteArray(4096, '\0')));
        CliRun run = runCli({"probe", nginx.httpsUrl("/stream").toString()}, environment_);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines[0]["status"].toInt(), 200);
        QCOMPARE(run.lines[0]["mimeType"].toString(), QStringLiteral("audio/mpeg"));
        // Spaces are trimmed and collapsed: " Smooth  Jazz" becomes "Smooth Jazz". The relative
        // logo resolves against the stream's server.
        QCOMPARE(run.lines[0]["genre"].toString(), QStringLiteral("Smooth Jazz"));
        QCOMPARE(run.lines[0]["logoUrl"].toString(), nginx.httpsUrl("/logo.png").toString());

        // No usable genre and no logo: both keys are left out.
        run = runCli({"probe", nginx.httpsUrl("/bare").toString()}, environment_);
        QCOMPARE(run.status, 0);
        QVERIFY(!run.lines[0].contains("genre"));
        QVERIFY(!run.lines[0].contains("logoUrl"));
        QCOMPARE(run.lines[0]["address"].toString(), nginx.httpsUrl("/bare").toString());

        // A missing stream exits with status 1 and is reported as permanent, with no retry time.
        run = runCli({"probe", nginx.httpsUrl("/missing").toString()}, environment_);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.lines[0]["message"].toString(), QStringLiteral("Потік тимчасово недоступний"));
        QCOMPARE(run.lines[0]["permanent"].toBool(), true);
        QVERIFY(run.lines[0]["retryAfter"].isNull());
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
