/*
 * Tests how the now-playing feed for two stations turns a stream address into a source key, a feed
 * entry's Kyiv wall-clock start time into an expiry, and raw JSON into entries or a decoding
 * failure. The pure parts are called directly through TavrFeed's static functions: sourceKey,
 * snapshot and decodeEntries. TavrMetadata is then driven end to end over a ScriptedFetch, with a
 * ManualClock fixed at 12:00 Kyiv on 2 January 2026. The scripted reply's status, Last-Modified
 * header, final URL and body size decide whether a snapshot or a typed failure comes back.
 */
#include "ManualClock.h"
#include "ScriptedFetch.h"
#include "nowplaying/TavrFeed.h"
#include "nowplaying/TavrMetadata.h"

#include <QTest>
#include <QTimeZone>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::Literals::StringLiterals;

// QTest data columns can only carry types known to the meta-type system, so the optional columns
// below need these declarations.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Every instant in these tests is written in UTC; the Kyiv offsets are worked out by hand in the
// rows' comments.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// The kyivTime rows rely on the default Adele and Hello, because the expected event id is built
// from exactly these two strings.
QList<TavrFeed::Entry> oneEntry(const QString& stime, const QString& singer = u"Adele"_s,
                                const QString& song = u"Hello"_s,
                                std::optional<QString> cover = std::nullopt) {
    return {TavrFeed::Entry{stime, singer, song, std::move(cover)}};
}

// The origin handed to TavrMetadata; the successful request must go to a URL under this origin.
const QUrl feedOrigin(u"https://feed.test"_s);

}  // namespace

class TestTavrFeed : public QObject {
    Q_OBJECT

private slots:
    // A key is given only for https on the default port with the station's exact path. Host case
    // does not matter and an explicit :443 still counts, but another port, another path case,
    // plain http, credentials or another station's path all give no key.
    void sourceKeys_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("relax") << u"https://online.radiorelax.ua/RadioRelax_HD"_s
                               << std::optional(TavrFeed::relaxKey);
        QTest::newRow("melodia, host in capitals, port 443")
            << u"https://ONLINE.melodiafm.ua:443/MelodiaFM_HD"_s
            << std::optional(TavrFeed::melodiaKey);
        QTest::newRow("another port")
            << u"https://online.melodiafm.ua:8443/MelodiaFM_HD"_s << std::optional<QString>();
        QTest::newRow("path in other letter case")
            << u"https://online.melodiafm.ua/melodiafm_hd"_s << std::optional<QString>();
        QTest::newRow("plain http")
            << u"http://online.radiorelax.ua/RadioRelax_HD"_s << std::optional<QString>();
        QTest::newRow("credentials")
            << u"https://a:b@online.radiorelax.ua/RadioRelax_HD"_s << std::optional<QString>();
        QTest::newRow("other station's path")
            << u"https://online.radiorelax.ua/MelodiaFM_HD"_s << std::optional<QString>();
    }
    void sourceKeys() {
        QFETCH(QString, stream);
        QFETCH(std::optional<QString>, key);
        QCOMPARE(TavrFeed::sourceKey(QUrl(stream)), key);
    }

    // Start times are Kyiv wall times: the item that began before midnight,
    // clock skew, and both clock changes of 2026 (29 March 03:00 -> 04:00,
    // 25 October 04:00 -> 03:00).
    void kyivTime_data() {
        QTest::addColumn<QString>("stime");
        QTest::addColumn<QDateTime>("now");
        // An unavailable row expects expiresAt to equal now, so the snapshot would be refetched at
        // once.
        QTest::addColumn<std::optional<QDateTime>>("expires");        // none: unavailable
        const QDateTime winterMidnight = utc(2026, 1, 1, 22, 0, 10);  // 00:00:10 Kyiv
        // 23:59:50 read against 00:00:10 Kyiv must be taken as yesterday: started 20 s ago, so
        // still current with the usual 30 s expiry.
        QTest::newRow("began before midnight")
            << u"23:59:50"_s << winterMidnight << std::optional(winterMidnight.addSecs(30));
        // The same start seen at 00:20 Kyiv is 20 min 10 s old, past the 15-minute limit, so the
        // snapshot is unavailable.
        QTest::newRow("before midnight, 20 minutes on")
            << u"23:59:50"_s << utc(2026, 1, 1, 22, 20) << std::optional<QDateTime>();
        const QDateTime noon = utc(2026, 1, 2, 10, 0);  // 12:00 Kyiv
        // A start up to some seconds in the future is clock skew and counts as today. At 40 s
        // ahead it is read as yesterday, almost a day old, and so unavailable.
        QTest::newRow("20 s ahead is today")
            << u"12:00:20"_s << noon << std::optional(noon.addSecs(30));
        QTest::newRow("40 s ahead is yesterday")
            << u"12:00:40"_s << noon << std::optional<QDateTime>();
        QTest::newRow("14 minutes on") << u"11:46:00"_s << noon << std::optional(noon.addSecs(30));
        // Expiry is the sooner of now + 30 s and start + 15 min: 11:45:15 + 15 min is 12:00:15,
        // which is 15 s after now.
        QTest::newRow("last 15 s expire with the item")
            << u"11:45:15"_s << noon << std::optional(noon.addSecs(15));
        QTest::newRow("15 minutes on") << u"11:45:00"_s << noon << std::optional<QDateTime>();
        // 02:59 EET is 00:59 UTC; the wall clock shows 04:05 six minutes later.
        QTest::newRow("spring change, begun before it")
            << u"02:59:00"_s << utc(2026, 3, 29, 1, 5) << std::optional(utc(2026, 3, 29, 1, 5, 30));
        // 03:30 does not exist that night: the item starts at 04:00 EEST.
        QTest::newRow("spring change, skipped time") << u"03:30:00"_s << utc(2026, 3, 29, 1, 14, 40)
                                                     << std::optional(utc(2026, 3, 29, 1, 15));
        // 03:30 happens twice: the first one (EEST, 00:30 UTC) counts.
        QTest::newRow("autumn change, repeated time")
            << u"03:30:00"_s << utc(2026, 10, 25, 0, 44, 40)
            << std::optional(utc(2026, 10, 25, 0, 45));
        // 21:10 EEST is 18:10 UTC, ten minutes before now, so the full 30 s applies.
        QTest::newRow("summer") << u"21:10:00"_s << utc(2026, 7, 1, 18, 20)
                                << std::optional(utc(2026, 7, 1, 18, 20, 30));
        // Hours run 0-23 and exactly three pieces are needed; anything else leaves the snapshot
        // unavailable.
        QTest::newRow("bad time") << u"24:00:00"_s << noon << std::optional<QDateTime>();
        QTest::newRow("two pieces") << u"12:00"_s << noon << std::optional<QDateTime>();
        QTest::newRow("a piece that is no number")
            << u"12:x:00:00"_s << noon << std::optional(noon.addSecs(30));
    }
    void kyivTime() {
        QFETCH(QString, stime);
        QFETCH(QDateTime, now);
        QFETCH(std::optional<QDateTime>, expires);
        // The item runs on relaxKey, so the snapshot's station id must be relaxKey too.
        const NowPlayingSnapshot snapshot =
            TavrFeed::snapshot(oneEntry(stime), TavrFeed::relaxKey, now);
        QCOMPARE(snapshot.stationId, TavrFeed::relaxKey);
        QCOMPARE(snapshot.observedAt, std::optional(now));
        if (!expires) {
            QCOMPARE(snapshot.status, NowPlayingStatus::unavailable);
            QVERIFY(!snapshot.track);
            QCOMPARE(snapshot.expiresAt, std::optional(now));
            return;
        }
        QCOMPARE(snapshot.status, NowPlayingStatus::current);
        QCOMPARE(snapshot.expiresAt, expires);
        // The event id joins the raw stime, singer and song with '|'. For the "summer" row it is
        // "21:10:00|Adele|Hello".
        QCOMPARE(snapshot.eventId, std::optional(stime + u"|Adele|Hello"_s));
    }

    // A start at 11:59 against 12:00 Kyiv is one minute old, so every case here fails or passes on
    // its contents alone.
    void itemContents() {
        const QDateTime now = utc(2026, 1, 2, 10, 0);
        auto make = [&](const QString& singer, const QString& song,
                        std::optional<QString> cover = std::nullopt) {
            return TavrFeed::snapshot(oneEntry(u"11:59:00"_s, singer, song, std::move(cover)),
                                      TavrFeed::melodiaKey, now);
        };
        // Singer and song are trimmed of surrounding whitespace, including the newline.
        const NowPlayingSnapshot plain =
            make(u"  Adele \n"_s, u" Hello "_s, u"https://static.melodiafm.ua/covers/1.jpg"_s);
        QCOMPARE(plain.track->title, std::optional(u"Hello"_s));
        QCOMPARE(plain.track->artist, std::optional(u"Adele"_s));
        QCOMPARE(plain.track->artworkUrl,
                 std::optional(QUrl(u"https://static.melodiafm.ua/covers/1.jpg"_s)));

        // Artwork is kept only from the https covers host. A logo on the main site, a foreign host
        // or plain http drop the artwork, but the track itself stays current.
        const NowPlayingSnapshot logo =
            make(u"Adele"_s, u"Hello"_s, u"https://melodiafm.ua/img/logo.png"_s);
        QCOMPARE(logo.status, NowPlayingStatus::current);
        QVERIFY(logo.track && !logo.track->artworkUrl);
        QVERIFY(!make(u"Adele"_s, u"Hello"_s, u"https://evil.test/1.jpg"_s).track->artworkUrl);
        QVERIFY(!make(u"Adele"_s, u"Hello"_s, u"http://melodiafm.ua/c/1.jpg"_s).track->artworkUrl);

        // A singer that is the station's own name, in any letter case or in Cyrillic, marks a
        // jingle, not a track.
        for (const QString& station : {u"RADIO Relax"_s, u"Мелодія FM"_s, u"мелодия fm"_s})
            QCOMPARE(make(station, u"Jingle"_s).status, NowPlayingStatus::unavailable);
        QCOMPARE(make(u"   "_s, u"Hello"_s).status, NowPlayingStatus::unavailable);
        // The singer may have at most 200 characters and the song at most 300; one more in either
        // field makes the snapshot unavailable.
        QCOMPARE(make(QString(201, u'a'), u"Hello"_s).status, NowPlayingStatus::unavailable);
        QCOMPARE(make(QString(200, u'a'), QString(300, u'b')).status, NowPlayingStatus::current);
        QCOMPARE(make(u"Adele"_s, QString(301, u'b')).status, NowPlayingStatus::unavailable);
        // An empty entry list and an entry without a singer both give an unavailable snapshot, not
        // a failure.
        QCOMPARE(TavrFeed::snapshot({}, TavrFeed::relaxKey, now).status,
                 NowPlayingStatus::unavailable);
        QList<TavrFeed::Entry> noSinger = oneEntry(u"11:59:00"_s);
        noSinger[0].singer.reset();
        QCOMPARE(TavrFeed::snapshot(noSinger, TavrFeed::relaxKey, now).status,
                 NowPlayingStatus::unavailable);
    }

    void decoding() {
        // A null singer still decodes; only snapshot building rejects it.
        QVERIFY(TavrFeed::decodeEntries(R"([{"stime":"1:2:3","singer":null}])"_ba).ok());
        QCOMPARE(TavrFeed::decodeEntries("[]"_ba).value().size(), 0);
        // Rejected are a top-level object instead of an array, a numeric stime, a non-object
        // element, truncated JSON and an empty body.
        for (const QByteArray& bad :
             {R"({"stime":"1"})"_ba, R"([{"stime":12}])"_ba, R"([1])"_ba, "[{"_ba, ""_ba})
            QVERIFY2(TavrFeed::decodeEntries(bad).failed(), bad.constData());
    }

    void requests_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<QString>("finalUrl");
        QTest::addColumn<int>("bodyBytes");
        // Error codes are compared as long because Outcome failures carry their code that way.
        QTest::addColumn<long>("error");  // 0: a snapshot
        QTest::addColumn<QString>("domain");
        const QString url = ErrorDomain::url;
        // Last-Modified at 09:50 is 10 min before now, so the feed is fresh. At 09:44 it is 16 min
        // old and the whole feed is treated as stopped.
        QTest::newRow("fresh") << TavrFeed::relaxKey << 200 << "Fri, 02 Jan 2026 09:50:00 GMT"_ba
                               << QString() << 0 << 0L << QString();
        QTest::newRow("stopped 16 minutes ago")
            << TavrFeed::relaxKey << 200 << "Fri, 02 Jan 2026 09:44:00 GMT"_ba << QString() << 0
            << long(UrlError::resourceUnavailable) << url;
        // An unparsable Last-Modified is not treated as stale; the entries decide.
        QTest::newRow("unreadable date is ignored")
            << TavrFeed::relaxKey << 200 << "yesterday"_ba << QString() << 0 << 0L << QString();
        QTest::newRow("server error") << TavrFeed::melodiaKey << 503 << QByteArray() << QString()
                                      << 0 << long(UrlError::badServerResponse) << url;
        // An empty finalUrl means no redirect. A redirect that leaves the feed host or drops to
        // http is rejected as a bad server response.
        QTest::newRow("redirected elsewhere")
            << TavrFeed::relaxKey << 200 << QByteArray() << u"https://other.test/relax"_s << 0
            << long(UrlError::badServerResponse) << url;
        QTest::newRow("redirected to plain http")
            << TavrFeed::relaxKey << 200 << QByteArray() << u"http://feed.test/relax"_s << 0
            << long(UrlError::badServerResponse) << url;
        // The spaces pad a valid "[]" body until it is too large to be accepted, so the size alone
        // triggers the failure.
        QTest::newRow("oversized") << TavrFeed::relaxKey << 200 << QByteArray() << QString()
                                   << 131'073 << long(UrlError::badServerResponse) << url;
        // A key that neither station uses is refused without any request.
        QTest::newRow("unknown key") << u"website:kiss"_s << 200 << QByteArray() << QString() << 0
                                     << long(UrlError::unsupportedURL) << url;
    }
    void requests() {
        QFETCH(QString, key);
        QFETCH(int, status);
        QFETCH(QByteArray, lastModified);
        QFETCH(QString, finalUrl);
        QFETCH(int, bodyBytes);
        QFETCH(long, error);
        QFETCH(QString, domain);
        ManualClock clock(1000, utc(2026, 1, 2, 10, 0));
        ScriptedFetch server(clock, [&](const HttpRequest&) {
            ScriptedFetch::Reply reply;
            reply.status = status;
            // The default body starts at 11:58, two minutes before the clock, so a successful
            // fetch is current.
            reply.body = bodyBytes ? QByteArray(bodyBytes, ' ') + "[]"
                                   : R"([{"stime":"11:58:00","singer":"Adele","song":"Hello"}])"_ba;
            if (!lastModified.isEmpty())
                reply.headers.append({"Last-Modified", lastModified});
            reply.finalUrl = QUrl(finalUrl);
            return reply;
        });
        TavrMetadata feed(server.fetch(), clock, feedOrigin);
        const Task<Outcome<NowPlayingSnapshot>> task = feed.nowPlaying(key);
        // The scripted fetch answers synchronously, so the task must already be done without
        // advancing the clock.
        QVERIFY(task.isDone());
        const Outcome<NowPlayingSnapshot>& result = task.result();
        if (error == 0) {
            QVERIFY(result.ok());
            QCOMPARE(result->status, NowPlayingStatus::current);
            QCOMPARE(server.sent().size(), 1);
            const HttpRequest& sent = server.sent().first().request;
            // The request path comes from the key, appended to feedOrigin.
            QCOMPARE(sent.url, QUrl(u"https://feed.test/relax"_s));
            // The request must bypass any cache both through its cache policy and through a
            // Cache-Control: no-cache header.
            QCOMPARE(sent.cachePolicy, CachePolicy::reloadIgnoringCache);
            QVERIFY(sent.headers.contains(std::pair("Cache-Control"_ba, "no-cache"_ba)));
            return;
        }
        QVERIFY(result.failed());
        QCOMPARE(result.failure().domain, domain);
        QCOMPARE(result.failure().code, error);
    }

    void malformedFeedFailsToDecode() {
        ManualClock clock(1000, utc(2026, 1, 2, 10, 0));
        ScriptedFetch server(clock, [](const HttpRequest&) {
            // A lone object where an array is expected must surface as a failure in the decoding
            // domain, not as an unavailable snapshot.
            return ScriptedFetch::reply(R"({"stime":"11:58:00"})"_ba);
        });
        TavrMetadata feed(server.fetch(), clock, feedOrigin);
        const Task<Outcome<NowPlayingSnapshot>> task = feed.nowPlaying(TavrFeed::melodiaKey);
        QVERIFY(task.isDone() && task.result().failed());
        QCOMPARE(task.result().failure().domain, ErrorDomain::decoding);
    }
};

QTEST_GUILESS_MAIN(TestTavrFeed)
#include "test_tavr_feed.moc"
