/*
 * Runs the search command against nginx over TLS. nginx answers with a fixed two-station JSON file
 * only when the user agent starts with OrvantaRadio/ and the query string equals one exact string;
 * it gives 403 or 404 otherwise. The first test passes only if the CLI builds exactly that query
 * from its arguments, and the second sends a search that nginx refuses.
 */
#include "CliProcess.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QTest>

using namespace orvanta::test;
using namespace Qt::StringLiterals;

// orvanta-radio-cli search against a directory server on loopback over TLS
// (ORVANTA_DIRECTORY_URL), which answers only the searches the command
// should send.
class CliSearchTest : public QObject {
    Q_OBJECT

private:
    TemporaryHome home_;
    NginxServer nginx_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();

private slots:
    void initTestCase() {
        NginxServer::Options options;
        // The expected query shows the mapping: name and tag as given, the lower-case --country
        // input sent in upper case, plus fixed hidebroken, clickcount order reversed and a limit
        // of 50.
        options.tlsServerConfig =
            uR"(
            location = /json/stations/search {
                if ($http_user_agent !~ "^OrvantaRadio/") { return 403; }
                if ($args != "name=lviv&tag=jazz&countrycode=UA&hidebroken=true&order=clickcount&reverse=true&limit=50") {
                    return 404;
                }
                default_type application/json;
                rewrite ^ /answer.json break;
            }
        )"_s;
        QVERIFY(nginx_.start(options));
        // The first station has an HTTPS address and an empty favicon, while the second has a
        // plain HTTP address and no favicon field.
        QVERIFY(nginx_.writeFile(
            u"answer.json"_s,
            "[{\"stationuuid\":\"5a3e7c1b-0000-4000-8000-000000000001\",\"name\":\"Lviv Jazz\","
            "\"url_resolved\":\"https://stream.example/jazz.mp3\",\"favicon\":\"\","
            "\"tags\":\"jazz,lviv\",\"countrycode\":\"UA\",\"codec\":\"MP3\",\"bitrate\":192,"
            "\"hls\":0},"
            "{\"stationuuid\":\"5a3e7c1b-0000-4000-8000-000000000002\",\"name\":\"Old Jazz\","
            "\"url_resolved\":\"http://old.example/jazz\",\"tags\":\"jazz\","
            "\"countrycode\":\"UA\",\"codec\":\"AAC\",\"bitrate\":64,\"hls\":0}]"));
        environment_.insert(u"ORVANTA_CA_FILE"_s, TestCertificates::instance().caFile);
        environment_.insert(u"XDG_CACHE_HOME"_s, home_.filePath(u"cache"_s));
        environment_.insert(u"ORVANTA_DIRECTORY_URL"_s, nginx_.httpsUrl({}).toString());
    }

    void printsOneLinePerStation() {
        const CliRun run = runCli(
            {u"search"_s, u"lviv"_s, u"--tag"_s, u"jazz"_s, u"--country"_s, u"ua"_s}, environment_);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines.size(), 2);
        QCOMPARE(run.lines[0]["name"].toString(), u"Lviv Jazz"_s);
        QCOMPARE(run.lines[0]["url"].toString(), u"https://stream.example/jazz.mp3"_s);
        QCOMPARE(run.lines[0]["tags"].toArray().size(), 2);
        QCOMPARE(run.lines[0]["bitrate"].toInt(), 192);
        // An empty favicon string comes out as null, and the HTTPS station carries no refusal.
        QVERIFY(run.lines[0]["favicon"].isNull());
        QVERIFY(run.lines[0]["refusal"].isNull());
        // The plain HTTP station is still listed, but with a refusal that names HTTPS.
        QVERIFY(run.lines[1]["refusal"].toString().contains(u"HTTPS"_s));
    }

    void aDirectoryThatFailsIsAnError() {
        const CliRun run = runCli({u"search"_s, u"other"_s}, environment_);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.lines.size(), 1);
        // The 404 for an unexpected query becomes status 1 and a single error line.
        QCOMPARE(run.lines[0]["error"].toObject()["code"].toInt(), -1011);
    }
};

QTEST_GUILESS_MAIN(CliSearchTest)
#include "test_cli_search.moc"
