/*
 * Tests three parts of the lounge playlist artwork source: recognising the station from its stream
 * address, picking image addresses for a track out of a decoded playlist feed, and how often
 * LoungePlaylistArtwork downloads that feed. The helpers build feeds in the JSON shape the decoder
 * reads: a "list" of stations, each with a "playlist" of entries that carry artists, a track and a
 * start time. candidatesIn runs decode and then candidates with the fixed time and site, so every
 * case is judged at the same instant. The refresh test drives LoungePlaylistArtwork through a
 * ManualClock and a ScriptedFetch whose reply status can be switched between calls.
 */
#include "ManualClock.h"
#include "ScriptedFetch.h"
#include "artwork/LoungePlaylist.h"
#include "artwork/LoungePlaylistArtwork.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Relative image addresses in the feed are resolved against this site, and images elsewhere are
// refused.
const QUrl site(u"https://lounge.test"_s);
// Fixed instant that all entry start times are measured back from and that candidates is told is
// now.
const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());

// The "image" key is left out entirely when no image is given, so such an entry offers nothing for
// that part.
QJsonObject named(const QString& title, const QString& image = {}) {
    QJsonObject object{{u"title"_s, title}};
    if (!image.isEmpty())
        object.insert(u"image"_s, image);
    return object;
}

// The start time is now minus secondsAgo in epoch seconds, so a negative value puts the start in
// the future; for example, -31 gives a start 31 s after noon.
QJsonObject entry(const QJsonArray& artists, const QJsonObject& song, double secondsAgo) {
    return QJsonObject{
        {u"artists"_s, artists},
        {u"track"_s, song},
        {u"start"_s, QJsonObject{{u"time"_s, double(now.toSecsSinceEpoch()) - secondsAgo}}}};
}

// A decoy station with an empty playlist comes first, so a passing case shows the entries were
// taken from the station matching by name and not simply from the first one.
QByteArray feed(const QJsonArray& playlist, const QString& station = u"loungefm"_s) {
    return QJsonDocument(
               QJsonObject{{u"list"_s, QJsonArray{QJsonObject{{u"station"_s, u"other"_s},
                                                              {u"playlist"_s, QJsonArray{}}},
                                                  QJsonObject{{u"station"_s, station},
                                                              {u"playlist"_s, playlist}}}}})
        .toJson();
}

RadioTrack track(const QString& artist, const QString& title) {
    RadioTrack result;
    result.artist = artist;
    result.title = title;
    return result;
}

// A decode failure is turned into a single marker address so a QCOMPARE can tell it apart from a
// decoded feed with no candidates.
QList<QUrl> candidatesIn(const QByteArray& body, const RadioTrack& query) {
    const auto entries = LoungePlaylist::decode(body);
    if (!entries)
        return {QUrl(u"decode-failed"_s)};
    return LoungePlaylist::candidates(*entries, query, now, site);
}

}  // namespace

class TestLoungePlaylist : public QObject {
    Q_OBJECT

private slots:
    void loungeStation() {
        // These cases accept https on the default port or an explicit 443, with the loungefm or
        // loungefm320 stream path.
        QVERIFY(LoungePlaylist::isLoungeStation(QUrl(u"https://cast.loungefm.com.ua/loungefm"_s)));
        QVERIFY(LoungePlaylist::isLoungeStation(
            QUrl(u"https://cast.loungefm.com.ua:443/loungefm320"_s)));
        // Refused: another port, plain http, and a different stream path.
        QVERIFY(!LoungePlaylist::isLoungeStation(
            QUrl(u"https://cast.loungefm.com.ua:8000/loungefm"_s)));
        QVERIFY(!LoungePlaylist::isLoungeStation(QUrl(u"http://cast.loungefm.com.ua/loungefm"_s)));
        QVERIFY(!LoungePlaylist::isLoungeStation(QUrl(u"https://cast.loungefm.com.ua/chill"_s)));
    }

    void candidates() {
        const QJsonArray artists{named(u"Band"_s, u"/upload/images/band.jpg"_s)};
        // Track image first, then the artists'; relative addresses resolved on the site.
        QCOMPARE(
            candidatesIn(feed({entry(artists, named(u"Song"_s, u"upload/images/song.jpg"_s), 60)}),
                         track(u"Band"_s, u"Song"_s)),
            (QList<QUrl>{QUrl(u"https://lounge.test/upload/images/song.jpg"_s),
                         QUrl(u"https://lounge.test/upload/images/band.jpg"_s)}));
        // Images off the site or outside the upload folder are dropped.
        QCOMPARE(
            candidatesIn(feed({entry({named(u"Band"_s, u"https://evil.test/upload/images/b.jpg"_s)},
                                     named(u"Song"_s, u"/img/logo.png"_s), 60)}),
                         track(u"Band"_s, u"Song"_s)),
            QList<QUrl>());
        // Too old, and more than 30 s ahead.
        QCOMPARE(candidatesIn(feed({entry(artists, named(u"Song"_s), 900)}),
                              track(u"Band"_s, u"Song"_s)),
                 QList<QUrl>());
        // With 31 s ahead the start is one second past the 30 s allowed.
        QCOMPARE(candidatesIn(feed({entry(artists, named(u"Song"_s), -31)}),
                              track(u"Band"_s, u"Song"_s)),
                 QList<QUrl>());
        // Another performer with the same title: still the song when it is the only one.
        QCOMPARE(candidatesIn(feed({entry(artists, named(u"Song"_s), 60)}),
                              track(u"Other"_s, u"Song"_s)),
                 QList<QUrl>{QUrl(u"https://lounge.test/upload/images/band.jpg"_s)});
        // Two different performers of that title: unclear, nothing.
        QCOMPARE(
            candidatesIn(
                feed({entry(artists, named(u"Song"_s), 60),
                      entry({named(u"Third"_s, u"/upload/images/t.jpg"_s)}, named(u"Song"_s), 30)}),
                track(u"Other"_s, u"Song"_s)),
            QList<QUrl>());
        // The feed lists the entry only under "chill", and the decoy has no entries, so there is
        // nothing for the lounge station.
        QCOMPARE(candidatesIn(feed({entry(artists, named(u"Song"_s), 60)}, u"chill"_s),
                              track(u"Band"_s, u"Song"_s)),
                 QList<QUrl>());
        // An entry without artists or a start time makes the whole decode fail instead of just
        // skipping that entry.
        QCOMPARE(candidatesIn(
                     R"({"list":[{"station":"loungefm","playlist":[{"track":{"title":"S"}}]}]})"_ba,
                     track(u"Band"_s, u"Song"_s)),
                 QList<QUrl>{QUrl(u"decode-failed"_s)});
    }

    // Downloads at most every 30 s, 15 s after a failure, and keeps serving
    // the last playlist meanwhile.
    void refreshing() {
        ManualClock clock(1000, now);
        // Captured by reference, so a change here applies to the next reply the server builds.
        int status = 200;
        ScriptedFetch server(clock, [&](const HttpRequest&) {
            return ScriptedFetch::reply(
                feed({entry({named(u"Band"_s, u"/upload/images/band.jpg"_s)}, named(u"Song"_s),
                            60)}),
                status);
        });
        LoungePlaylistArtwork lounge(server.fetch(), clock, site);
        // A reply that is not delayed finishes the task at once, so -1 here would mean the lookup
        // is still waiting.
        auto ask = [&] {
            auto task = lounge.candidates(track(u"Band"_s, u"Song"_s));
            return task.isDone() ? task.result().size() : -1;
        };
        QCOMPARE(ask(), 1);
        // The first question downloads the feed from the site's export path for the loungefm
        // stream.
        QCOMPARE(server.sent().first().url,
                 QUrl(u"https://lounge.test/export/playlist?stream=loungefm"_s));
        // 29 s after the download is still inside the 30 s interval, so the cached playlist
        // answers and no request goes out.
        clock.advance(29);
        QCOMPARE(ask(), 1);
        QCOMPARE(server.sent().size(), 1);
        // At exactly 30 s a new download is due. It fails with 500, yet the earlier playlist keeps
        // answering. The entry was 60 s old at the fixed now and is still well short of the 900 s
        // rejected above.
        clock.advance(1);
        status = 500;
        QCOMPARE(ask(), 1);  // the old playlist still serves
        QCOMPARE(server.sent().size(), 2);
        // 14 s after the failed download is still short of the 15 s retry wait.
        clock.advance(14);
        QCOMPARE(ask(), 1);
        QCOMPARE(server.sent().size(), 2);
        clock.advance(1);
        QCOMPARE(ask(), 1);
        QCOMPARE(server.sent().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestLoungePlaylist)
#include "test_lounge_playlist.moc"
