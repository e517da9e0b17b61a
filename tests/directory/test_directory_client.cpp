/*
 * Tests the directory client with a scripted fetch and a manual clock, so every request and reply
 * is under the test's control. Several cases check how an answer is decoded: which JSON fields are
 * read, how they are normalised, and which answers are refused. Another checks how a search URL is
 * built. The remaining cases drive `DirectoryClient::search` over a list of servers. A failing
 * server hands the search to the next one, which then becomes `currentServer` and is asked first
 * next time. If every server fails, the server list is looked up again on the following search.
 * Click reports go to whichever server last answered.
 */
#include "ManualClock.h"
#include "OutcomePrinting.h"
#include "ScriptedFetch.h"
#include "directory/DirectoryClient.h"

#include <QTest>
#include <QUrlQuery>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Two stations that cover the normalisations: an uppercase UUID, a padded name, a separate `url`
// and `url_resolved`, and messy tags. The second has a lowercase-empty country, an HTTP favicon
// and an HLS flag.
const QByteArray twoStations =
    "[\n"
    " {\"stationuuid\":\"96062A7B-0601-11e8-ae97-52543be04c81\",\"name\":\" Jazz Radio \",\n"
    "  "
    "\"url\":\"http://jazz.example/stream.pls\",\"url_resolved\":\"https://jazz.example/"
    "live.mp3\",\n"
    "  \"favicon\":\"https://jazz.example/icon.png\",\"tags\":\"jazz, smooth jazz,,jazz\",\n"
    "  "
    "\"countrycode\":\"fr\",\"codec\":\"MP3\",\"bitrate\":128,\"hls\":0,\"votes\":3,\"clickcount\":"
    "17},\n"
    " {\"stationuuid\":\"96062a7b-0601-11e8-ae97-52543be04c82\",\"name\":\"Plain\",\n"
    "  "
    "\"url_resolved\":\"http://plain.example:8000/\",\"favicon\":\"http://plain.example/i.png\",\n"
    "  \"tags\":\"\",\"countrycode\":\"\",\"codec\":\"AAC+\",\"bitrate\":0,\"hls\":1}]";

QByteArray station(int index) {
    return u"{\"stationuuid\":\"96062a7b-0601-11e8-ae97-%1\",\"name\":\"S%2\","
           "\"url_resolved\":\"https://s.example/%2\"}"_s.arg(index, 12, 10, QChar(u'0'))
               .arg(index)
               .toUtf8();
}

const QUrl first(u"https://first.example"_s);
const QUrl second(u"https://second.example:8443"_s);

// A plain HTTP server and the two HTTPS ones, counting how often it is asked.
struct CountingServers final : DirectoryServers {
    // Points at a counter the test owns, so it can read how many lookups happened after the client
    // has taken ownership of this object.
    int& finds;
    explicit CountingServers(int& count) : finds(count) {}
    Task<Outcome<QList<QUrl>>> find(CancelToken) override {
        ++finds;
        // The plain HTTP entry comes first. `failsWhenEveryServerFails` shows it is never asked.
        co_return QList<QUrl>{QUrl(u"http://plain.example"_s), first, second};
    }
};

}  // namespace

class DirectoryClientTest : public QObject {
    Q_OBJECT

private slots:
    void decodesTheFieldsItUses() {
        const Outcome<QList<DirectoryStation>> stations =
            DirectoryAnswer::decodeStations(twoStations);
        QVERIFY2(stations.ok(), qPrintable(describe(stations)));
        QCOMPARE(stations->size(), 2);
        const DirectoryStation& jazz = stations->at(0);
        QCOMPARE(jazz.uuid, u"96062a7b-0601-11e8-ae97-52543be04c81"_s);
        QCOMPARE(jazz.name, u"Jazz Radio"_s);
        // The stream address comes from `url_resolved`, not from `url`.
        QCOMPARE(jazz.streamUrl, u"https://jazz.example/live.mp3"_s);
        QCOMPARE(jazz.favicon, QUrl(u"https://jazz.example/icon.png"_s));
        // Tags are split on commas and trimmed, with empties and repeats dropped: "jazz, smooth
        // jazz,,jazz" becomes two tags.
        QCOMPARE(jazz.tags, QStringList({u"jazz"_s, u"smooth jazz"_s}));
        // The country code is uppercased: "fr" becomes "FR".
        QCOMPARE(jazz.countryCode, u"FR"_s);
        QCOMPARE(jazz.codec, u"MP3"_s);
        QCOMPARE(jazz.bitrate, 128);
        QVERIFY(!jazz.hls);
        const DirectoryStation& plain = stations->at(1);
        QCOMPARE(plain.favicon, std::nullopt);  // pictures come over HTTPS only
        QVERIFY(plain.tags.isEmpty());
        QVERIFY(plain.hls);
    }

    void refusesMalformedAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>");
        // The body is valid JSON but an object where an array is expected.
        QTest::newRow("an object") << QByteArray("{\"error\":\"busy\"}");
        QTest::newRow("a bad UUID") << QByteArray(
            "[{\"stationuuid\":\"x\",\"name\":\"a\",\"url_resolved\":\"https://a.example/\"}]");
        QTest::newRow("a number as text") << QByteArray(
            "[{\"stationuuid\":\"96062a7b-0601-11e8-ae97-52543be04c81\","
            "\"name\":\"a\",\"url_resolved\":\"https://a.example/\",\"bitrate\":\"128\"}]");
        QTest::newRow("no address") << QByteArray(
            "[{\"stationuuid\":\"96062a7b-0601-11e8-ae97-52543be04c81\",\"name\":\"a\"}]");
    }
    void refusesMalformedAnswers() {
        QFETCH(QByteArray, body);
        QVERIFY(DirectoryAnswer::decodeStations(body).failed());
    }

    void keepsAtMostFiftyUsableStations() {
        // The first station's name becomes blank, so it is unusable. The other 59 are valid, which
        // is more than the limit.
        QByteArray body = "[" + station(1).replace("\"S1\"", "\"  \"");
        for (int index = 2; index <= 60; ++index)
            body += "," + station(index);
        body += "]";
        const Outcome<QList<DirectoryStation>> stations = DirectoryAnswer::decodeStations(body);
        QVERIFY2(stations.ok(), qPrintable(describe(stations)));
        QCOMPARE(stations->size(), 50);
        // The limit is applied after the blank-named station is dropped, so the 50 kept run from
        // S2 to S51.
        QCOMPARE(stations->first().name, u"S2"_s);  // the nameless one is left out
    }

    void asksByNameTagAndCountry() {
        const QUrl url = DirectoryAnswer::searchUrl(
            second, DirectoryQuery{u" jazz & blues "_s, u"smooth"_s, u"fr"_s});
        QCOMPARE(url.host(), u"second.example"_s);
        QCOMPARE(url.port(), 8443);
        QCOMPARE(url.path(), u"/json/stations/search"_s);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(u"name"_s, QUrl::FullyDecoded), u"jazz & blues"_s);
        QCOMPARE(query.queryItemValue(u"tag"_s), u"smooth"_s);
        QCOMPARE(query.queryItemValue(u"countrycode"_s), u"FR"_s);
        QCOMPARE(query.queryItemValue(u"hidebroken"_s), u"true"_s);
        QCOMPARE(query.queryItemValue(u"order"_s), u"clickcount"_s);
        QCOMPARE(query.queryItemValue(u"reverse"_s), u"true"_s);
        QCOMPARE(query.queryItemValue(u"limit"_s), u"50"_s);
        // An empty tag leaves out the `tag` parameter entirely.
        QVERIFY(!DirectoryAnswer::searchUrl(first, DirectoryQuery{u"x"_s, {}, {}})
                     .query()
                     .contains(u"tag="_s));
    }

    // Each failure of the first server moves the search to the second, which
    // is then asked first; the request names the program.
    void movesOnWhenAServerFails_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("transportFailure");
        QTest::newRow("error status") << 503 << QByteArray("busy") << false;
        // A 300 KiB body with a success status must still count as a failure.
        QTest::newRow("oversized") << 200 << QByteArray(300 * 1024, ' ') << false;
        QTest::newRow("malformed") << 200 << QByteArray("[{]") << false;
        QTest::newRow("no connection") << 0 << QByteArray() << true;
    }
    void movesOnWhenAServerFails() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, transportFailure);
        ManualClock clock;
        // Only the first server misbehaves, in the way the row chooses. Every other host answers
        // with the two stations.
        ScriptedFetch fetch(clock, [&](const HttpRequest& request) {
            if (request.url.host() == first.host()) {
                ScriptedFetch::Reply reply = ScriptedFetch::reply(body, status);
                if (transportFailure)
                    reply.failure = Failure::url(UrlError::cannotConnectToHost);
                return reply;
            }
            return ScriptedFetch::reply(twoStations);
        });
        DirectoryClient client(fetch.fetch(),
                               std::make_unique<FixedDirectoryServers>(QList{first, second}));
        Task<Outcome<QList<DirectoryStation>>> search =
            client.search(DirectoryQuery{u"jazz"_s, {}, {}});
        // The scripted fetch answers without delay, so the whole search, including the retry, has
        // finished before this check.
        QVERIFY(search.isDone());
        QVERIFY2(search.result().ok(), qPrintable(describe(search.result())));
        QCOMPARE(search.result()->size(), 2);
        // One failed request to the first server and one successful request to the second.
        QCOMPARE(fetch.sent().size(), 2);
        for (const ScriptedFetch::Sent& sent : fetch.sent()) {
            const HttpHeaders& headers = sent.request.headers;
            QVERIFY(headers.contains({"User-Agent", DirectoryClient::userAgent()}));
        }
        QVERIFY(DirectoryClient::userAgent().startsWith("OrvantaRadio/"));
        QCOMPARE(client.currentServer(), second);

        // The next search asks the server that answered.
        client.search(DirectoryQuery{u"rock"_s, {}, {}});
        QCOMPARE(fetch.sent().size(), 3);
        QCOMPARE(fetch.sent().last().url.host(), second.host());
    }

    void failsWhenEveryServerFails() {
        ManualClock clock;
        int finds = 0;
        ScriptedFetch fetch(clock,
                            [](const HttpRequest&) { return ScriptedFetch::reply("", 500); });
        DirectoryClient client(fetch.fetch(), std::make_unique<CountingServers>(finds));
        Task<Outcome<QList<DirectoryStation>>> search = client.search({u"x"_s, {}, {}});
        QVERIFY(search.isDone());
        QVERIFY(search.result().failed());
        // When every server fails, the search reports a bad server response.
        QCOMPARE(search.result().failure().code, long(UrlError::badServerResponse));
        QCOMPARE(fetch.sent().size(), 2);  // the plain HTTP server is never asked
        // The servers are looked for again after all of them failed.
        client.search({u"x"_s, {}, {}});
        // One lookup for the first search and one more because all servers failed.
        QCOMPARE(finds, 2);
    }

    void refusesAnAnswerRedirectedToPlainHttp() {
        ManualClock clock;
        ScriptedFetch fetch(clock, [](const HttpRequest& request) {
            ScriptedFetch::Reply reply = ScriptedFetch::reply(twoStations);
            // The reply claims a final address with an http scheme, as after a redirect, while the
            // body is still a valid answer.
            reply.finalUrl = request.url;
            reply.finalUrl.setScheme(u"http"_s);
            return reply;
        });
        DirectoryClient client(fetch.fetch(),
                               std::make_unique<FixedDirectoryServers>(QList{first}));
        Task<Outcome<QList<DirectoryStation>>> search = client.search({u"x"_s, {}, {}});
        QVERIFY(search.isDone());
        QVERIFY(search.result().failed());
    }

    // A cancelled search ends as cancelled, without asking the next server.
    void cancellationEndsTheSearch() {
        ManualClock clock;
        ScriptedFetch fetch(
            clock, [](const HttpRequest&) { return ScriptedFetch::reply(twoStations, 200, 5.0); });
        DirectoryClient client(fetch.fetch(),
                               std::make_unique<FixedDirectoryServers>(QList{first, second}));
        CancelSource cancel;
        Task<Outcome<QList<DirectoryStation>>> search =
            client.search({u"x"_s, {}, {}}, cancel.token());
        QVERIFY(!search.isDone());
        cancel.cancel();
        QVERIFY(search.isDone());
        QVERIFY(search.result().cancelled());
        // Advancing the clock lets the scripted reply come due. Still only one request was ever
        // sent, so nothing moved on to the second server.
        clock.advance(10);
        QCOMPARE(fetch.sent().size(), 1);
    }

    void reportsAClickToTheServerThatAnswered() {
        ManualClock clock;
        ScriptedFetch fetch(clock, [](const HttpRequest& request) {
            if (request.url.host() == first.host())
                return ScriptedFetch::reply("", 502);
            // The second server acknowledges click reports under /json/url/ and answers searches
            // with the two stations.
            return ScriptedFetch::reply(request.url.path().startsWith(u"/json/url/"_s)
                                            ? QByteArray("{\"ok\":true}")
                                            : twoStations);
        });
        DirectoryClient client(fetch.fetch(),
                               std::make_unique<FixedDirectoryServers>(QList{first, second}));
        // Before any search there is no server to tell.
        QVERIFY(client.reportClick(u"96062a7b-0601-11e8-ae97-52543be04c81"_s).isDone());
        QCOMPARE(fetch.sent().size(), 0);
        // The first server answers 502, so after this search the current server is the second one.
        client.search({u"jazz"_s, {}, {}});
        Task<Done> click = client.reportClick(u"96062a7b-0601-11e8-ae97-52543be04c81"_s);
        QVERIFY(click.isDone());
        QCOMPARE(
            fetch.sent().last().url,
            QUrl(u"https://second.example:8443/json/url/96062a7b-0601-11e8-ae97-52543be04c81"_s));
    }
};

// The test needs a core application but no GUI.
QTEST_GUILESS_MAIN(DirectoryClientTest)
#include "test_directory_client.moc"
