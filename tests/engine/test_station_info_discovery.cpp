/*
 * Exercises StreamProbe's discovery of a station's genre and logo end to end: icecast feeds a live
 * source, nginx over TLS relays it under several paths with different logo headers and serves
 * station sites and station-details answers, and SilentUpstream accepts connections without ever
 * replying. initTestCase starts everything and sets the deployment environment before anything
 * queries Deployment. The slots then await stationInfo, streamGenre, websiteIcon or fetchLimited
 * and compare genre, logo address, check time or failure. Two slots drive timeouts through a
 * ManualClock, and two watch silent_'s connection count to know a request is in flight before
 * acting.
 */
#include "Await.h"
#include "LiveStreamServers.h"
#include "ManualClock.h"
#include "OutcomePrinting.h"
#include "SilentUpstream.h"
#include "StationInfoFixtures.h"
#include "engine/StreamProbe.h"
#include "engine/StreamResponseError.h"
#include "platform/Deployment.h"

#include <QTest>
#include <QTimeZone>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Prints genre and logo, each as none when absent, for QVERIFY2 messages.
QString describe(const Outcome<StationGenreEntry>& outcome) {
    return test::describe(outcome, [](const StationGenreEntry& entry) {
        return u"genre %1, logo %2"_s.arg(entry.genre.value_or(u"none"_s),
                                          entry.logoURL ? entry.logoURL->text() : u"none"_s);
    });
}

// Formats websiteIcon results, where a missing icon is a success holding no URL.
QString describe(const Outcome<std::optional<WebUrl>>& outcome) {
    return test::describe(
        outcome, [](const std::optional<WebUrl>& logo) { return logo ? logo->text() : u"none"_s; });
}

// Maps no URL to an empty string, matching the data columns where empty means none.
QString textOf(const std::optional<WebUrl>& url) {
    return url ? url->text() : QString();
}

}  // namespace

// Station info discovery against real servers: icecast sends a live stream
// with its genre and site address, nginx over TLS relays it (adding logo
// headers on some paths), serves the station sites, and plays the
// station-details service and the outside broadcaster's stream host.
class StationInfoDiscoveryTest : public QObject {
    Q_OBJECT

private:
    LiveStreamServers servers_;
    // Its port is passed into the nginx configuration; tests count its connections to see when a
    // stalled request has reached it.
    SilentUpstream silent_;

    NginxServer& nginx() { return servers_.nginx; }
    // localhost reaches the same nginx under another host name; the image host is set to it below,
    // so logo rows can tell the image host from the stream host.
    QString https(const QString& path, const QString& host = u"127.0.0.1"_s) {
        return u"https://%1:%2%3"_s.arg(host).arg(nginx().tlsPort()).arg(path);
    }
    WebUrl url(const QString& path, const QString& host = u"127.0.0.1"_s) {
        return *WebUrl::parse(https(path, host));
    }

private slots:
    void initTestCase() {
        const QList<LiveStreamServers::Relay> relays = discoveryRelays();
        const QString config = discoveryServerConfig(silent_.port());
        // Relays and extra locations come from the shared fixtures; start fails the whole test
        // case if any server does not come up.
        QVERIFY(servers_.start(u"/stream.mp3"_s, relays, config));
        // The source announces a genre with a double blank, and the station
        // site; it starts again to announce them.
        servers_.icecast.sourceOptions = {u"-ice_genre"_s, u"Jazz  Lounge"_s, u"-ice_url"_s,
                                          https(u"/site/touch.html"_s)};
        QVERIFY(servers_.icecast.startSource());

        // These files sit at nginx's root so the station-details, placeholder and stalling-site
        // rows probe them directly rather than through a relay.
        const QByteArray audio(4096, '\xff');
        for (const char* name : {"chill-sd", "lux-fm-romantic-sd", "zoloti-hiti-sd",
                                 "placeholder.mp3", "stalling-site.mp3"}) {
            QVERIFY(nginx().writeFile(QString::fromLatin1(name), audio));
        }
        QVERIFY(nginx().writeFile(u"site/touch.html"_s, touchPage));
        QVERIFY(nginx().writeFile(u"site/shortcut.html"_s, shortcutPage));
        QVERIFY(nginx().writeFile(u"site/ampersand.html"_s, ampersandPage));
        QVERIFY(nginx().writeFile(u"site/big.html"_s, bigPage()));
        // chill's answer names the probed stream itself and an image on localhost, which is why
        // its row expects the image with a width query.
        QVERIFY(nginx().writeFile(
            u"station-details/chill"_s,
            channelAnswer(https(u"/chill-sd"_s), https(u"/uploads/chill.png"_s, u"localhost"_s))));
        // romantic's answer names a -hd stream, not the one probed, so the details are ignored and
        // discovery falls back to the site's icon.
        QVERIFY(nginx().writeFile(u"station-details/romantic"_s,
                                  channelAnswer(https(u"/lux-fm-romantic-sd-hd"_s),
                                                u"https://localhost/uploads/r.png"_s)));

        // The deployment's hosts are read once per process: set them before
        // anything asks.
        const QByteArray origin = https({}).toUtf8();
        qputenv("ORVANTA_STATION_DETAILS_URL", origin);
        qputenv("ORVANTA_BROADCASTER_STREAM_URL", origin);
        qputenv("ORVANTA_STATION_IMAGES_URL", https({}, u"localhost"_s).toUtf8());
        // Confirms the environment was read, not a built-in default, before any slot relies on it.
        QCOMPARE(Deployment::broadcasterStreamPort(), int(nginx().tlsPort()));
        QCOMPARE(Deployment::stationDetailsBase().toString(), https(u"/station-details/"_s));
    }

    void discovery_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("genre");  // empty: none
        QTest::addColumn<QString>("logo");   // empty: none
        QTest::newRow("live stream without logo header: the site's touch icon")
            << u"/live/stream.mp3"_s << u"Jazz Lounge"_s << https(u"/site/touch.png"_s);
        QTest::newRow("relative icy-logo")
            << u"/relative/stream.mp3"_s << u"Jazz Lounge"_s << https(u"/logos/relative.png"_s);
        QTest::newRow("plain-HTTP icy-logo, then ice-logo")
            << u"/plain-first/stream.mp3"_s << u"Jazz Lounge"_s
            << https(u"/logos/second.png"_s, u"localhost"_s);
        QTest::newRow("absolute icy-logo-url") << u"/absolute/stream.mp3"_s << u"Jazz Lounge"_s
                                               << https(u"/logos/absolute.png"_s, u"localhost"_s);
        QTest::newRow("station details: image on the image host at 512 pixels")
            << u"/chill-sd"_s << QString()
            << https(u"/uploads/chill.png?width=512"_s, u"localhost"_s);
        QTest::newRow("station details about another stream, then the site")
            << u"/lux-fm-romantic-sd"_s << QString() << https(u"/favicon.ico"_s);
        QTest::newRow("station details missing") << u"/zoloti-hiti-sd"_s << QString() << QString();
        QTest::newRow("placeholder genre, no logo")
            << u"/placeholder.mp3"_s << QString() << QString();
    }
    void discovery() {
        QFETCH(QString, path);
        QFETCH(QString, genre);
        QFETCH(QString, logo);
        // The clock reports this fixed moment, so checkedAt can be compared exactly.
        const QDateTime now(QDate(2026, 12, 13), QTime(5, 0), QTimeZone::utc());
        ManualClock clock(0, now);
        const auto outcome =
            waitForOutcome(StreamProbe(HttpSession::shared(), clock).stationInfo(url(path)));
        QVERIFY2(outcome.ok(), qPrintable(describe(outcome)));
        // The source announced "Jazz  Lounge" with two blanks; every live row expects a single
        // blank, so the genre is normalised.
        QCOMPARE(outcome->genre.value_or(QString()), genre);
        QCOMPARE(textOf(outcome->logoURL), logo);
        QCOMPARE(outcome->checkedAt, now);
        // checkedLogo is true even on rows that find no logo, showing that the check ran rather
        // than that it succeeded.
        QCOMPARE(outcome->checkedLogo, std::optional(true));
    }

    void genreOnly() {
        const auto genre = waitForOutcome(StreamProbe().streamGenre(url(u"/live/stream.mp3"_s)));
        QVERIFY(genre.ok());
        QCOMPARE(*genre, std::optional(u"Jazz Lounge"_s));
    }

    void failedStreamCheckIsTheResult() {
        const auto outcome = waitForOutcome(StreamProbe().stationInfo(url(u"/missing.mp3"_s)));
        QVERIFY2(outcome.failed(), qPrintable(describe(outcome)));
        // A missing stream yields the 404 response failure itself, with no second detail, rather
        // than an entry without genre or logo.
        QCOMPARE(StreamResponseError::from(outcome.failure()),
                 std::optional(StreamResponseError{404, std::nullopt}));
        const auto genre = waitForOutcome(StreamProbe().streamGenre(url(u"/missing.mp3"_s)));
        QVERIFY(genre.failed());
    }

    void websiteIcons_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("icon");  // empty: none
        QTest::newRow("touch icon after an icon")
            << u"/site/touch.html"_s << https(u"/site/touch.png"_s);
        QTest::newRow("only a shortcut icon")
            << u"/site/shortcut.html"_s << https(u"/favicon.ico"_s);
        QTest::newRow("&amp; in href")
            << u"/site/ampersand.html"_s << https(u"/icon.php?size=192&format=png"_s);
        QTest::newRow("page cut at the limit") << u"/site/big.html"_s << https(u"/early.png"_s);
    }
    void websiteIcons() {
        QFETCH(QString, page);
        QFETCH(QString, icon);
        const auto outcome = waitForOutcome(StreamProbe().websiteIcon(url(page)));
        QVERIFY2(outcome.ok(), qPrintable(describe(outcome)));
        QCOMPARE(textOf(*outcome), icon);
    }

    void fetchIsBoundedAndIdentified() {
        const StreamProbe probe;
        // 163840 bytes is 160 KiB; the page is at least that large, and the read is cut to exactly
        // the limit rather than failing.
        const auto big = waitForOutcome(
            probe.fetchLimited(QUrl(https(u"/site/big.html"_s)), "text/html", 163840));
        QVERIFY(big.ok());
        QCOMPARE(big->data.size(), 163840);
        // No redirect on this path, so finalUrl stays the requested address.
        QCOMPARE(big->finalUrl, QUrl(https(u"/site/big.html"_s)));

        const auto echo =
            waitForOutcome(probe.fetchLimited(QUrl(https(u"/echo"_s)), "application/json", 1000));
        QVERIFY(echo.ok());
        // /echo returns what the request said about itself, so this pins the client identification
        // and the Accept value passed in.
        QCOMPARE(echo->data, QByteArray("OrvantaRadio/1.2|application/json"));

        // Each of these answers is refused as a bad server response rather than read as a page.
        for (const QString& refused : {u"/to-plain"_s, u"/created"_s, u"/site/none.html"_s}) {
            const auto outcome =
                waitForOutcome(probe.fetchLimited(QUrl(https(refused)), "text/html", 1000));
            QVERIFY2(outcome.failed() && outcome.failure().isUrl(UrlError::badServerResponse),
                     qPrintable(refused));
        }
    }

    // A site that accepts the request and never answers: the fetch gives
    // up after five seconds without progress, on the session's clock.
    void stallingSiteTimesOut() {
        ManualClock clock;
        HttpSession session(clock);
        const StreamProbe probe(session, clock);
        const int before = silent_.connections();
        const auto task = probe.websiteIcon(url(u"/stall"_s));
        // Waits until the silent upstream has accepted the connection, so the clock advances only
        // once the request is in flight.
        QTRY_VERIFY(silent_.connections() > before);
        // At 4.9 s without progress the fetch must still be pending; the 50 ms real wait lets any
        // wrongly scheduled timeout fire.
        clock.advance(4.9);
        QTest::qWait(50);
        QVERIFY(!task.isDone());
        // This brings the total to 5.0 s, so the next processed event must end the fetch with
        // timedOut.
        clock.advance(0.1);
        const auto outcome = waitForOutcome(task);
        QVERIFY2(outcome.failed() && outcome.failure().isUrl(UrlError::timedOut),
                 qPrintable(describe(outcome)));
    }

    // Cancelling while the site is asked ends the discovery as cancelled,
    // not as an entry without a logo.
    void cancellationIsNotAnEmptyEntry() {
        CancelSource source;
        const int before = silent_.connections();
        // The stream answers, then discovery asks a site that never replies, so the task sits
        // waiting on the site fetch.
        const auto task = StreamProbe().stationInfo(url(u"/stalling-site.mp3"_s), source.token());
        QTRY_VERIFY(silent_.connections() > before);
        QVERIFY(!task.isDone());
        source.cancel();
        // Cancelling completes the task at once, without running the event loop, and the result is
        // cancelled rather than an entry lacking a logo.
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
    }
};

QTEST_GUILESS_MAIN(StationInfoDiscoveryTest)
#include "test_station_info_discovery.moc"
