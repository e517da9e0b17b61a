#include "Await.h"
#include "OutcomePrinting.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "directory/DirectoryClient.h"
#include "platform/HttpSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a JSON array of `count` stations. For example, `answer(3)` gives "Lviv 1" to "Lviv 3"
// with UUIDs ending in 000000000001 to 000000000003.
QByteArray answer(int count) {
    QByteArray body = "[";
    for (int index = 1; index <= count; ++index) {
        if (index > 1)
            body += ",";
        body +=
            u"{\"stationuuid\":\"5a3e7c1b-0000-4000-8000-%1\",\"name\":\"Lviv %2\","
            "\"url_resolved\":\"https://stream.example/%2.mp3\",\"tags\":\"jazz,lviv\","
            "\"countrycode\":\"UA\",\"codec\":\"MP3\",\"bitrate\":192,\"hls\":0}"_s
                .arg(index, 12, 10, QChar(u'0'))
                .arg(index)
                .toUtf8();
    }
    return body + "]";
}

}  // namespace

// The directory client against a directory on loopback over TLS with two
// servers: nginx answers as "127.0.0.1" with an error and as "localhost" with
// the answers in its folder (by the name searched for). Requests without the
// program's User-Agent are refused, as some directory servers do.
class DirectoryServersTest : public QObject {
    Q_OBJECT

private:
    NginxServer nginx_;
    HttpSession session_;

    // Both host names reach the same nginx TLS port, and the config tells them apart by the Host
    // header.
    QUrl origin(const QString& host) const {
        return QUrl(u"https://%1:%2"_s.arg(host).arg(nginx_.tlsPort()));
    }
    std::unique_ptr<DirectoryClient> client() {
        return std::make_unique<DirectoryClient>(
            fetchThrough(session_), std::make_unique<FixedDirectoryServers>(
                                        QList{origin(u"127.0.0.1"_s), origin(u"localhost"_s)}));
    }
    Outcome<QList<DirectoryStation>> search(DirectoryClient& directory, const QString& text) {
        // Blocks until the search's outcome is ready; tag and country stay empty.
        return waitForOutcome(directory.search(DirectoryQuery{text, {}, {}}));
    }

private slots:
    void initTestCase() {
        // The HTTPS requests can only succeed once the test certificates are trusted.
        QVERIFY(trustTestCertificates());
        NginxServer::Options options;
        options.tlsServerConfig =
            uR"(
            location = /json/stations/search {
                if ($http_user_agent !~ "^OrvantaRadio/") { return 403; }
                if ($host = "127.0.0.1") { return 503; }
                default_type application/json;
                rewrite ^ /answers/$arg_name.json break;
            }
            location /json/url/ {
                if ($host = "127.0.0.1") { return 503; }
                access_log {{DIR}}/clicks.log;
                default_type application/json;
                return 200 '{"ok":true,"message":"retrieved station url"}';
            }
        )"_s;
        QVERIFY(nginx_.start(options));
        QVERIFY(nginx_.writeFile(u"answers/jazz.json"_s, answer(3)));
        QVERIFY(nginx_.writeFile(u"answers/many.json"_s, answer(80)));
        // The file is 300 KiB of spaces before an otherwise valid empty array, so only its size
        // can make it fail.
        QVERIFY(nginx_.writeFile(u"answers/huge.json"_s, QByteArray(300 * 1024, ' ') + "[]"));
        QVERIFY(nginx_.writeFile(u"answers/broken.json"_s, "[{\"stationuuid\":"));
    }

    void searchMovesToTheServerThatAnswers() {
        std::unique_ptr<DirectoryClient> directory = client();
        const Outcome<QList<DirectoryStation>> stations = search(*directory, u"jazz"_s);
        QVERIFY2(stations.ok(), qPrintable(describe(stations)));
        QCOMPARE(stations->size(), 3);
        QCOMPARE(stations->first().name, u"Lviv 1"_s);
        QCOMPARE(stations->first().tags, QStringList({u"jazz"_s, u"lviv"_s}));
        QCOMPARE(directory->currentServer(), origin(u"localhost"_s));
        // The file has 80 stations, but the result is cut to the client's maximum.
        QCOMPARE(search(*directory, u"many"_s)->size(), DirectoryAnswer::maximumResults);
    }

    void unusableAnswersFail_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<long>("code");
        QTest::newRow("oversized") << u"huge"_s << long(UrlError::dataLengthExceedsMaximum);
        QTest::newRow("malformed") << u"broken"_s << long(UrlError::cannotParseResponse);
        // No answers/nothing.json exists, so the server's error status must map to a bad server
        // response.
        QTest::newRow("missing") << u"nothing"_s << long(UrlError::badServerResponse);
    }
    void unusableAnswersFail() {
        QFETCH(QString, name);
        QFETCH(long, code);
        std::unique_ptr<DirectoryClient> directory = client();
        const Outcome<QList<DirectoryStation>> stations = search(*directory, name);
        QVERIFY2(stations.failed(), qPrintable(describe(stations)));
        QCOMPARE(stations.failure().code, code);
    }

    void reportsTheClick() {
        std::unique_ptr<DirectoryClient> directory = client();
        // The search first moves the client onto localhost, so the click is sent there.
        QVERIFY(search(*directory, u"jazz"_s).ok());
        const QString uuid = u"5a3e7c1b-0000-4000-8000-000000000002"_s;
        QVERIFY(waitFor(directory->reportClick(uuid)));
        // The config logs to {{DIR}}/clicks.log, and the test reads clicks.log from the folder
        // that holds the server root.
        QFile log(QFileInfo(nginx_.root()).dir().filePath(u"clicks.log"_s));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        const QByteArray lines = log.readAll();
        QVERIFY2(lines.contains("GET /json/url/" + uuid.toLatin1() + " HTTP/1.1\" 200"),
                 lines.constData());
        // The logged line also carries the User-Agent, which shows that click reports identify the
        // program as searches do.
        QVERIFY(lines.contains("OrvantaRadio/"));
    }
};

// The test needs a core application but no GUI.
QTEST_GUILESS_MAIN(DirectoryServersTest)
#include "test_directory_servers.moc"
