/*
 * Drives TrackArtworkSearch against scripted iTunes and Deezer catalogs on a manual clock, so
 * every reply, image check, pacing gap and cache expiry happens only when a test advances time.
 * Each test builds a Fixture whose ScriptedFetch picks a reply by request host, whose image check
 * records each URL and rejects paths containing "html", and whose archive search counts its calls
 * and answers with a default Track. The helpers build catalog JSON in each service's shape. The
 * tests then inspect the lookup task's state, the requests sent with their times, and the lookup
 * cache, either in memory or as read back from its file.
 */
#include "ManualClock.h"
#include "ScriptedFetch.h"
#include "TemporaryHome.h"
#include "artwork/ArtworkLookupCache.h"
#include "artwork/TrackArtworkSearch.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Only the host matters: the fixture's fetch compares each request's host with this one and gives
// every other request, including those to deezerOrigin, the Deezer reply.
const QUrl itunesOrigin(u"https://itunes.test"_s);
const QUrl deezerOrigin(u"https://deezer.test"_s);

// One iTunes result whose artwork URL has the 100x100bb size; the tests expect the search to hand
// back the same id at 600x600bb.jpg.
QJsonObject appleSong(const QString& artist, const QString& title, const QString& id) {
    return QJsonObject{
        {u"artistName"_s, artist},
        {u"trackName"_s, title},
        {u"collectionName"_s, u"Album"_s},
        {u"artworkUrl100"_s, u"https://is1-ssl.mzstatic.com/image/%1/100x100bb.jpg"_s.arg(id)},
        {u"trackViewUrl"_s, u"https://music.apple.com/ua/song/%1"_s.arg(id)},
        {u"kind"_s, u"song"_s}};
}

// One Deezer track; the id goes into both the cover path and the track link, so a test can tell
// from storeURL which catalog's match won.
QJsonObject deezerSong(const QString& artist, const QString& title, int id) {
    return QJsonObject{
        {u"id"_s, id},
        {u"title"_s, title},
        {u"artist"_s, QJsonObject{{u"name"_s, artist}}},
        {u"album"_s,
         QJsonObject{{u"title"_s, u"Album"_s},
                     {u"cover_big"_s,
                      u"https://e-cdns-images.dzcdn.net/images/cover/%1/500x500.jpg"_s.arg(id)}}},
        {u"link"_s, u"https://www.deezer.com/track/%1"_s.arg(id)},
        {u"type"_s, u"track"_s}};
}

// iTunes wraps its matches in "results"; the Deezer envelope below uses "data".
QByteArray appleAnswer(const QJsonArray& results) {
    return QJsonDocument(QJsonObject{{u"results"_s, results}}).toJson();
}

QByteArray deezerAnswer(const QJsonArray& data) {
    return QJsonDocument(QJsonObject{{u"data"_s, data}}).toJson();
}

// Only artist and title are set; cover, store link and album stay at their defaults, so the search
// has to look the track up.
RadioTrack track(const QString& artist, const QString& title) {
    RadioTrack result;
    result.artist = artist;
    result.title = title;
    return result;
}

// The catalogs and the image check, scripted per test.
struct Fixture {
    // The fetch, the image check and the search all run on this clock, so a single advance moves
    // every one of them.
    ManualClock clock;
    // By default both catalogs answer 200 with an empty list, so an unscripted lookup ends as a
    // plain miss. Tests replace these replies or edit their fields after construction; the fetch
    // reads the member on every request, so an edit applies to the next request sent.
    ScriptedFetch::Reply apple = ScriptedFetch::reply(appleAnswer({}));
    ScriptedFetch::Reply deezer = ScriptedFetch::reply(deezerAnswer({}));
    // Seconds the image check sleeps on the clock before it answers; zero answers at once.
    double validationDelay = 0;
    QStringList validated;
    int archiveCalls = 0;
    // Routes by host only: path and query do not change which reply is used.
    ScriptedFetch server{clock, [this](const HttpRequest& request) {
                             return request.url.host() == itunesOrigin.host() ? apple : deezer;
                         }};

    // The lambdas capture this, so the Fixture must outlive any search built from these services.
    TrackArtworkSearch::Services services(const QString& cacheFile = {}) {
        TrackArtworkSearch::Services result;
        result.fetch = server.fetch();
        result.validateImage = [this](QUrl url, CancelToken token) {
            return validate(std::move(url), std::move(token));
        };
        result.itunesOrigin = itunesOrigin;
        result.deezerOrigin = deezerOrigin;
        result.cacheFile = cacheFile;
        // Counts each fall-back to the archive. The tests use the count to tell whether both
        // catalogs missed (one call per miss) or the lookup ended earlier.
        result.archiveSearch = [this](RadioTrack, CancelToken) -> Task<TrackArtworkSearch::Answer> {
            ++archiveCalls;
            co_return TrackArtworkSearch::Track();
        };
        return result;
    }

    // The URL is recorded before the sleep, so a check that is cancelled while waiting still
    // appears in validated. A failed or cancelled sleep is returned unchanged. After that, any
    // path containing "html" fails as undecodable content data.
    Task<Outcome<Done>> validate(QUrl url, CancelToken token) {
        validated.append(url.toString());
        if (validationDelay > 0) {
            Task<Outcome<Done>> waiting = clock.sleep(validationDelay, token);
            const Outcome<Done> waited = co_await waiting;
            if (!waited)
                co_return waited;
        }
        if (url.path().contains(u"html"_s))
            co_return Failure::url(UrlError::cannotDecodeContentData);
        co_return Done{};
    }
};

}  // namespace

class TestTrackArtworkSearch : public QObject {
    Q_OBJECT

private slots:
    // Every lookup here completes synchronously. A track that already has artworkUrl comes back
    // unchanged. A 161-character artist, a 201-character title and an artist of just "&" each end
    // as an empty result without any request or archive call.
    void trackWithCoverOrTooLongNeedsNoRequest() {
        Fixture fixture;
        TrackArtworkSearch search(fixture.services(), fixture.clock);
        RadioTrack covered = track(u"Band"_s, u"Song"_s);
        covered.artworkUrl = QUrl(u"https://x.test/a.jpg"_s);
        auto same = search.artwork(covered, std::nullopt);
        QVERIFY(same.isDone() && same.result().ok());
        QCOMPARE(*same.result(), std::optional(covered));
        for (const RadioTrack& query :
             {track(QString(161, u'a'), u"Song"_s), track(u"Band"_s, QString(201, u'b')),
              track(u"&"_s, u"Song"_s)}) {
            auto none = search.artwork(query, std::nullopt);
            QVERIFY(none.isDone() && none.result().ok() && !*none.result());
        }
        QCOMPARE(fixture.server.sent().size(), 0);
        QCOMPARE(fixture.archiveCalls, 0);
    }

    // Both catalogs know the song; the first checked image wins and the
    // slower catalog's request is dropped without being taken for a miss.
    void firstValidatedImageWins() {
        Fixture fixture;
        // Timeline: Deezer answers at 0.3 s and its cover check ends at 0.3 + 0.5 = 0.8 s, which
        // is before the 0.9 s advance. The iTunes reply would only arrive at 2 s.
        fixture.apple =
            ScriptedFetch::reply(appleAnswer({appleSong(u"Band"_s, u"Song"_s, u"a1"_s)}), 200, 2);
        fixture.deezer =
            ScriptedFetch::reply(deezerAnswer({deezerSong(u"Band"_s, u"Song"_s, 7)}), 200, 0.3);
        fixture.validationDelay = 0.5;
        TrackArtworkSearch search(fixture.services(), fixture.clock);
        auto found = search.artwork(track(u"Band"_s, u"Song"_s), std::nullopt);
        fixture.clock.advance(0.9);
        QVERIFY(found.isDone() && found.result().ok() && *found.result());
        QCOMPARE((*found.result())->storeURL,
                 std::optional(QUrl(u"https://www.deezer.com/track/7"_s)));
        // Both catalogs were asked at time zero, so exactly two requests exist when Deezer wins.
        QCOMPARE(fixture.server.sent().size(), 2);
        // Five more seconds would cover the iTunes reply at 2 s and any title-only search after
        // it; the count stays at two.
        fixture.clock.advance(5);
        QCOMPARE(fixture.server.sent().size(), 2);  // the iTunes flow stopped
        // Only Deezer's cover reached the check; the iTunes match was never validated.
        QCOMPARE(fixture.validated.size(), 1);
        QCOMPARE(fixture.archiveCalls, 0);
        // The win is cached as one entry that carries a track.
        QCOMPARE(search.cache().size(), 1);
        QVERIFY(search.cache().begin()->track);
    }

    // The faster catalog's image serves HTML: the other catalog's answer wins.
    void imageThatFailsTheCheckLoses() {
        Fixture fixture;
        // Deezer answers at once, but its cover path contains "html" and fails the check. iTunes
        // answers at 2 s, and its 100x100 artwork comes back as the 600x600 URL.
        fixture.apple =
            ScriptedFetch::reply(appleAnswer({appleSong(u"Band"_s, u"Song"_s, u"a1"_s)}), 200, 2);
        QJsonObject html = deezerSong(u"Band"_s, u"Song"_s, 7);
        html[u"album"_s] = QJsonObject{
            {u"cover_big"_s, u"https://e-cdns-images.dzcdn.net/images/html/500x500.jpg"_s}};
        fixture.deezer = ScriptedFetch::reply(deezerAnswer({html}));
        TrackArtworkSearch search(fixture.services(), fixture.clock);
        auto found = search.artwork(track(u"Band"_s, u"Song"_s), std::nullopt);
        // At time zero the iTunes request is still pending, so the lookup cannot have finished.
        QVERIFY(!found.isDone());
        fixture.clock.advance(2);
        QVERIFY(found.isDone() && *found.result());
        QCOMPARE((*found.result())->artworkUrl,
                 std::optional(QUrl(u"https://is1-ssl.mzstatic.com/image/a1/600x600bb.jpg"_s)));
    }

    // Requests to one catalog keep their spacing across overlapping lookups.
    void pacing() {
        Fixture fixture;
        TrackArtworkSearch search(fixture.services(), fixture.clock);
        // The tasks are kept in the list so they can be inspected after the clock advance.
        QList<Task<TrackArtworkSearch::Answer>> lookups;
        for (const QString& title : {u"One"_s, u"Two"_s, u"Three"_s})
            lookups.append(search.artwork(track(u"Band"_s, title), std::nullopt));
        // Thirty seconds is enough for three overlapping misses with two requests per catalog
        // each, sent at their spacing.
        fixture.clock.advance(30);
        for (const auto& lookup : lookups)
            QVERIFY(lookup.isDone() && lookup.result().ok() && !*lookup.result());
        QList<double> apple, deezer;
        for (const auto& sent : fixture.server.sent())
            (sent.url.host() == itunesOrigin.host() ? apple : deezer).append(sent.at);
        // Three lookups with two requests each: 3 × 2 = 6 per catalog.
        QCOMPARE(apple.size(), 6);  // artist and title, then title alone
        QCOMPARE(deezer.size(), 6);
        // Each gap between consecutive sends equals the catalog's spacing constant, including the
        // gaps where one lookup's requests follow another's.
        for (int index = 1; index < 6; ++index) {
            QCOMPARE(apple[index] - apple[index - 1], TrackArtworkSearch::appleSpacing);
            QCOMPARE(deezer[index] - deezer[index - 1], TrackArtworkSearch::deezerSpacing);
        }
        // The first request sent is the iTunes search for "One": path /search, term "Band one",
        // country UA.
        const QUrlQuery query(fixture.server.sent().first().url);
        QCOMPARE(fixture.server.sent().first().url.path(), u"/search"_s);
        QCOMPARE(query.queryItemValue(u"term"_s, QUrl::FullyDecoded), u"Band one"_s);
        QCOMPARE(query.queryItemValue(u"country"_s), u"UA"_s);
        // Each of the three misses went on to the archive once.
        QCOMPARE(fixture.archiveCalls, 3);
    }

    // A plain miss is remembered for 15 minutes, one with a failed request
    // for a minute; forgetting misses searches again at once.
    void missesAreRemembered() {
        Fixture fixture;
        TrackArtworkSearch search(fixture.services(), fixture.clock);
        // Starts a lookup, advances 10 s so it can finish, and returns the total number of
        // requests sent so far in the test.
        auto lookup = [&] {
            auto task = search.artwork(track(u"Band"_s, u"Song"_s), std::nullopt);
            fixture.clock.advance(10);
            return fixture.server.sent().size();
        };
        // Trace: a first miss sends 4 requests (2 per catalog). A repeat within 15 minutes is
        // answered from the cache and sends nothing. After 900 s more the miss has expired, and 4
        // more give 8.
        QCOMPARE(lookup(), 4);
        QCOMPARE(lookup(), 4);
        fixture.clock.advance(900);
        QCOMPARE(lookup(), 8);
        search.forgetMisses();
        // The status takes effect from the next request because the fetch reads the member each
        // time.
        fixture.apple.status = 500;
        // 8 + 1 failed iTunes request + 2 Deezer requests = 11. This miss, recorded with a
        // failure, lasts only a minute; once 60 s have passed and the status is back to 200, a
        // full search adds 4, giving 15.
        QCOMPARE(lookup(), 11);  // iTunes fails at once; Deezer searches twice
        QCOMPARE(lookup(), 11);
        fixture.clock.advance(60);
        fixture.apple.status = 200;
        QCOMPARE(lookup(), 15);
    }

    // Deezer answering from another host fails its flow.
    void deezerRedirectFails() {
        Fixture fixture;
        // The body holds a real match, so the empty result comes from the final URL's host and not
        // from the data.
        fixture.deezer.finalUrl = QUrl(u"https://elsewhere.test/search"_s);
        fixture.deezer.body = deezerAnswer({deezerSong(u"Band"_s, u"Song"_s, 7)});
        TrackArtworkSearch search(fixture.services(), fixture.clock);
        auto none = search.artwork(track(u"Band"_s, u"Song"_s), std::nullopt);
        fixture.clock.advance(10);
        QVERIFY(none.isDone() && !*none.result());
        const auto entry = search.cache().begin();
        QVERIFY(!entry->track);
        // A minute after the miss, not the plain miss's 15 minutes.
        const qint64 left = fixture.clock.wallNow().secsTo(entry->expires);
        // The window allows for part of the 10 s advance having passed after the miss was stored,
        // and still rules out the 900 s plain-miss expiry.
        QVERIFY2(left > 40 && left <= 60, QByteArray::number(left).constData());
    }

    void cancellationRecordsNothing() {
        Fixture fixture;
        // Both replies never arrive, so the lookup is still waiting on the network when it is
        // cancelled.
        fixture.apple.delay = ScriptedFetch::stall;
        fixture.deezer.delay = ScriptedFetch::stall;
        TrackArtworkSearch search(fixture.services(), fixture.clock);
        CancelSource source;
        auto lookup = search.artwork(track(u"Band"_s, u"Song"_s), std::nullopt, source.token());
        fixture.clock.advance(1);
        source.cancel();
        // The task ends as cancelled at once, without a further clock advance, and neither a miss
        // nor a hit is stored.
        QVERIFY(lookup.isDone() && lookup.result().cancelled());
        QVERIFY(search.cache().isEmpty());
        QCOMPARE(fixture.archiveCalls, 0);
    }

    // Answers survive in the file; a cached answer for a cut artist name
    // gives the catalog's full name, the query's album wins.
    void cacheFile() {
        QTemporaryDir dir;
        // The "sub" folder does not exist yet; the file check after the first search shows that
        // the search creates the folder when it writes the file.
        const QString file = dir.filePath(u"sub/"_s + ArtworkLookupCache::fileName);
        Fixture fixture;
        // "Океан Ельзи" cut by a byte limit inside its last letter.
        const QString cut = QString::fromLatin1(u"Океан Ельзи"_s.toUtf8().chopped(1));
        RadioTrack cutTrack = track(cut, u"Обійми"_s);
        QVERIFY(cutTrack.artistTruncation());
        fixture.deezer.body = deezerAnswer({deezerSong(u"Океан Ельзи"_s, u"Обійми"_s, 9)});
        {
            TrackArtworkSearch search(fixture.services(file), fixture.clock);
            auto found = search.artwork(cutTrack, std::nullopt);
            fixture.clock.advance(10);
            QVERIFY(found.isDone() && *found.result());
            QVERIFY(QFile::exists(file));
        }
        const qsizetype requests = fixture.server.sent().size();
        TrackArtworkSearch again(fixture.services(file), fixture.clock);
        QCOMPARE(again.cache().size(), 1);
        // The key for a truncated artist gets its own "truncated-" prefix.
        QVERIFY(again.cache().begin().key().startsWith(u"truncated-208|"_s));
        // The album is set only on the repeated query, to show that the cached track does not
        // overwrite it.
        cutTrack.album = u"Own album"_s;
        auto cached = again.artwork(cutTrack, std::nullopt);
        QVERIFY(cached.isDone() && *cached.result());
        QCOMPARE((*cached.result())->artist, std::optional(u"Океан Ельзи"_s));
        QCOMPARE((*cached.result())->album, std::optional(u"Own album"_s));
        // No request was sent, so the answer came from the file.
        QCOMPARE(fixture.server.sent().size(), requests);
    }

    void cacheFileProblems() {
        QTemporaryDir dir;
        const QString file = dir.filePath(ArtworkLookupCache::fileName);
        Fixture fixture;
        auto write = [&](const QByteArray& bytes) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        };
        // Seconds since 2001 for now + 1 day (the manual clock is in 2026).
        const double future = double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc())
                                         .secsTo(fixture.clock.wallNow())) +
                              86400;
        const QJsonObject good{
            {u"track"_s, QJsonObject{{u"artworkUrl"_s, u"https://x.test/a.jpg"_s}}},
            {u"expires"_s, future}};
        // This entry is the same as good except for its plain http artwork URL. Only "a|b"
        // survives loading.
        const QJsonObject plain{
            {u"track"_s, QJsonObject{{u"artworkUrl"_s, u"http://x.test/a.jpg"_s}}},
            {u"expires"_s, future}};
        write(QJsonDocument(QJsonObject{{u"a|b"_s, good}, {u"c|d"_s, plain}}).toJson());
        QCOMPARE(TrackArtworkSearch(fixture.services(file), fixture.clock).cache().keys(),
                 QStringList{u"a|b"_s});

        // Padding with spaces keeps the JSON valid but makes the file one byte over
        // maximumFileBytes. The whole cache is then ignored, while the file stays where it is.
        QByteArray big =
            QJsonDocument(QJsonObject{{u"a|b"_s, good}}).toJson(QJsonDocument::Compact);
        big.append(QByteArray(ArtworkLookupCache::maximumFileBytes + 1 - big.size(), ' '));
        write(big);
        QVERIFY(TrackArtworkSearch(fixture.services(file), fixture.clock).cache().isEmpty());
        QVERIFY(QFile::exists(file));

        // An entry that is a number and not an object makes the file unreadable. Afterwards the
        // file is gone, and one with ".unreadable" appended to its name exists in its place.
        write("{\"a|b\": 12}");
        QVERIFY(TrackArtworkSearch(fixture.services(file), fixture.clock).cache().isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(file + u".unreadable"_s));
    }

    // With 200 live entries, the next one empties the memory first.
    void trimAtCapacity() {
        Fixture fixture;
        TrackArtworkSearch::Services services = fixture.services();
        // Both catalogs are replaced with searches that answer at once, so each lookup finishes
        // synchronously and no clock advance is needed.
        services.appleSearch = [](QString,
                                  CancelToken) -> Task<Outcome<QList<CatalogMatching::Result>>> {
            co_return QList<CatalogMatching::Result>();
        };
        services.deezerSearch = [](RadioTrack, CancelToken) -> Task<TrackArtworkSearch::Answer> {
            co_return TrackArtworkSearch::Track();
        };
        TrackArtworkSearch search(std::move(services), fixture.clock);
        // 200 distinct titles give 200 distinct keys, and each lookup must be done on return.
        for (int index = 0; index < 200; ++index)
            QVERIFY(
                search.artwork(track(u"Band"_s, u"Song %1"_s.arg(index)), std::nullopt).isDone());
        QCOMPARE(search.cache().size(), 200);
        // The 201st lookup clears all 200 earlier entries before storing its own, so only its key
        // "band|last" remains.
        QVERIFY(search.artwork(track(u"Band"_s, u"Last"_s), std::nullopt).isDone());
        QCOMPARE(search.cache().keys(), QStringList{u"band|last"_s});
    }

    // An edit found under its own key is searched again as the unedited song.
    void uneditedFallback() {
        Fixture fixture;
        TrackArtworkSearch::Services services = fixture.services();
        QStringList terms;
        // Only the bare term "Song" finds a match; any term that keeps the edit's wording finds
        // nothing.
        services.appleSearch =
            [&terms](QString term, CancelToken) -> Task<Outcome<QList<CatalogMatching::Result>>> {
            terms.append(term);
            QList<CatalogMatching::Result> results;
            if (term == u"Song"_s) {
                auto result =
                    CatalogMatching::Result::fromJson(appleSong(u"Band"_s, u"Song"_s, u"o"_s));
                results.append(*result);
            }
            co_return results;
        };
        TrackArtworkSearch search(std::move(services), fixture.clock);
        RadioTrack edit = track(u"Band"_s, u"Song (Radio Edit)"_s);
        edit.storeURL = QUrl(u"https://music.apple.com/ua/song/own"_s);
        auto found = search.artwork(edit, std::nullopt);
        fixture.clock.advance(30);
        QVERIFY(found.isDone() && *found.result());
        // The edit keeps its own store link, while its artwork comes from the match for the
        // unedited song, as a 600x600 URL.
        QCOMPARE((*found.result())->storeURL, edit.storeURL);
        QCOMPARE((*found.result())->artworkUrl,
                 std::optional(QUrl(u"https://is1-ssl.mzstatic.com/image/o/600x600bb.jpg"_s)));
        // The entry for the edit's own key gets this prefixed key.
        QVERIFY(search.cache().contains(u"original|mashup|band|song radio edit"_s));
        // The edit's own search found nothing in either catalog and fell back to the archive once;
        // the unedited search found a match and made no archive call.
        QCOMPARE(fixture.archiveCalls, 1);  // only for the edit's own key
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestTrackArtworkSearch)
#include "test_track_artwork_search.moc"
