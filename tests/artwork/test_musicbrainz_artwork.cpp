/*
 * Tests the MusicBrainz artwork lookup on two levels. MusicBrainzAnswers is checked as plain
 * functions: building the search query, ranking recordings from a search answer into release-group
 * candidates, and choosing a front cover from a cover answer. MusicBrainzArtwork is then driven
 * with a ManualClock and a ScriptedFetch. Those tests check that searches are spaced 1.1 s apart,
 * that a 404 for one release group moves on to the next, that an overload answer pauses searching
 * for 60 s, and that one 14 s deadline bounds the search and cover requests together. The last
 * checks show redirected, off-site or oversized answers being refused.
 */
#include "ManualClock.h"
#include "ScriptedFetch.h"
#include "artwork/MusicBrainzAnswers.h"
#include "artwork/MusicBrainzArtwork.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QUrl searchOrigin(u"https://mb.test"_s);
const QUrl coverOrigin(u"https://caa.test"_s);
// The group ids are well-formed UUIDs, unlike the "not-a-uuid" release in the ranking test, which
// is expected to be dropped.
const QString groupA = u"11111111-1111-4111-8111-111111111111"_s;
const QString groupB = u"22222222-2222-4222-8222-222222222222"_s;
const QString groupC = u"33333333-3333-4333-8333-333333333333"_s;

// Defaults to an official release with no secondary types, which ranking keeps unless a test
// overrides them.
QJsonObject release(const QString& group, const QString& title, const QStringList& types = {},
                    const QString& status = u"Official"_s) {
    return QJsonObject{{u"status"_s, status},
                       {u"release-group"_s,
                        QJsonObject{{u"id"_s, group},
                                    {u"title"_s, title},
                                    {u"secondary-types"_s, QJsonArray::fromStringList(types)}}}};
}

// Each recording is credited to one artist only.
QJsonObject recording(const QString& title, const QString& artist, const QJsonArray& releases,
                      bool video = false) {
    return QJsonObject{{u"title"_s, title},
                       {u"video"_s, video},
                       {u"artist-credit"_s,
                        QJsonArray{QJsonObject{{u"artist"_s, QJsonObject{{u"name"_s, artist}}}}}},
                       {u"releases"_s, releases}};
}

QByteArray searchAnswer(const QJsonArray& recordings) {
    return QJsonDocument(QJsonObject{{u"recordings"_s, recordings}}).toJson();
}

// Defaults to an approved front image, the kind chooseCover can pick.
QJsonObject image(const QJsonObject& thumbnails, bool front = true, bool approved = true) {
    return QJsonObject{
        {u"front"_s, front}, {u"approved"_s, approved}, {u"thumbnails"_s, thumbnails}};
}

QByteArray coverAnswer(const QJsonArray& images) {
    return QJsonDocument(QJsonObject{{u"images"_s, images}}).toJson();
}

RadioTrack track(const QString& artist, const QString& title) {
    RadioTrack result;
    result.artist = artist;
    result.title = title;
    return result;
}

}  // namespace

class TestMusicBrainzArtwork : public QObject {
    Q_OBJECT

private slots:
    void queryEscapesQuotesAndBackslashes() {
        // The expected query shows the title lower-cased with its "(Live)" part removed. The
        // artist is kept as typed, with each quote and backslash escaped by a backslash inside the
        // quoted value.
        QCOMPARE(MusicBrainzAnswers::searchQuery(u"Song (Live)"_s, u"A \"B\" \\ C"_s),
                 u"recording:\"song\" AND artist:\"A \\\"B\\\" \\\\ C\""_s);
    }

    void ranking() {
        // Of everything here, only the Album group B is expected: the video recording, the
        // compilation, the bootleg, the release with a malformed id, the live title and the other
        // band's recording all stay out.
        const QJsonArray recordings{
            recording(u"Обійми"_s, u"Океан Ельзи"_s, {release(groupC, u"Video"_s)}, true),
            recording(u"Обійми"_s, u"Океан Ельзи"_s,
                      {release(groupA, u"Hits"_s, {u"Compilation"_s}), release(groupB, u"Album"_s),
                       release(groupB, u"Album"_s, {}, u"Official"_s),
                       release(groupC, u"Bootleg"_s, {}, u"Bootleg"_s),
                       release(u"not-a-uuid"_s, u"Broken"_s)}),
            recording(u"Обійми (Live)"_s, u"Океан Ельзи"_s,
                      {release(groupC, u"Concert"_s, {u"Live"_s})}),
            recording(u"Обійми"_s, u"Other Band"_s, {release(groupC, u"Other"_s)}),
        };
        // The artist is asked for in Latin letters while the credits are in Cyrillic, yet the
        // matching recording is still ranked.
        const auto ranked = MusicBrainzAnswers::rankRecordings(searchAnswer(recordings),
                                                               u"Обійми"_s, u"Okean Elzy"_s);
        QVERIFY(ranked.ok());
        // Group B appears in two releases, but the expected list holds it only once.
        QCOMPARE(*ranked, (QList<MusicBrainzAnswers::Candidate>{{groupB, u"Album"_s}}));

        // A recording found only on a compilation gives a successful empty list, not a failure.
        const auto onlyCompilation = MusicBrainzAnswers::rankRecordings(
            searchAnswer({recording(u"Song"_s, u"Band"_s,
                                    {release(groupA, u"Hits"_s, {u"Compilation"_s})})}),
            u"Song"_s, u"Band"_s);
        QVERIFY(onlyCompilation.ok() && onlyCompilation->isEmpty());

        // A recording object lacking its fields, or an answer with no "recordings" at all, fails
        // the whole ranking.
        QVERIFY(MusicBrainzAnswers::rankRecordings(R"({"recordings":[{}]})"_ba, u"S"_s, u"B"_s)
                    .failed());
        QVERIFY(MusicBrainzAnswers::rankRecordings(R"({})"_ba, u"S"_s, u"B"_s).failed());
    }

    void choosingTheCover() {
        using Images = QJsonArray;
        const QString archive = u"http://ia800.us.archive.org/x/500.jpg"_s;
        struct Case {
            const char* name;
            QJsonArray images;
            std::optional<QUrl> expected;
        };
        // Every case that finds no usable image still parses successfully and expects an empty
        // optional; only malformed JSON fails.
        const QList<Case> cases{
            {"not approved", Images{image({{u"500"_s, archive}}, true, false)}, std::nullopt},
            {"back cover", Images{image({{u"500"_s, archive}}, false)}, std::nullopt},
            {"no known size", Images{image({{u"1200"_s, archive}})}, std::nullopt},
            {"http on the archive becomes https",
             Images{image({{u"small"_s, u"https://caa.test/s.jpg"_s}}),
                    image({{u"250"_s, u"https://caa.test/250.jpg"_s}, {u"large"_s, archive}})},
             QUrl(u"https://ia800.us.archive.org/x/500.jpg"_s)},
            {"foreign host", Images{image({{u"500"_s, u"https://evil.test/1.jpg"_s}})},
             std::nullopt},
            {"look-alike host", Images{image({{u"500"_s, u"https://evilarchive.org/1.jpg"_s}})},
             std::nullopt},
            {"credentials", Images{image({{u"500"_s, u"https://u:p@caa.test/1.jpg"_s}})},
             std::nullopt},
            {"other port", Images{image({{u"500"_s, u"https://archive.org:8443/1.jpg"_s}})},
             std::nullopt},
        };
        for (const Case& one : cases) {
            const auto chosen =
                MusicBrainzAnswers::chooseCover(coverAnswer(one.images), coverOrigin);
            QVERIFY2(chosen.ok(), one.name);
            QVERIFY2(*chosen == one.expected, one.name);
        }
        // A "front" flag that is a string instead of a boolean makes the answer fail to parse.
        QVERIFY(MusicBrainzAnswers::chooseCover(R"({"images":[{"front":"yes"}]})"_ba, coverOrigin)
                    .failed());
    }

    // The search is paced at 1.1 s across lookups; 404 for the first group
    // moves on to the second; the answer names the group as album.
    void lookupPacingAndFallThrough() {
        ManualClock clock;
        // Any request under the search path gets one recording on groups A and B. The cover
        // request for group A gets 404, and any other cover request answers after 0.5 s.
        ScriptedFetch server(clock, [](const HttpRequest& request) {
            ScriptedFetch::Reply reply;
            if (request.url.path().startsWith(u"/ws/2/recording/"_s)) {
                reply.body = searchAnswer(
                    {recording(u"Song"_s, u"Band"_s,
                               {release(groupA, u"First"_s), release(groupB, u"Second"_s)})});
            } else if (request.url.path().endsWith(groupA)) {
                reply.status = 404;
            } else {
                reply.body = coverAnswer({image({{u"500"_s, u"https://caa.test/b/500.jpg"_s}})});
                reply.delay = 0.5;
            }
            return reply;
        });
        MusicBrainzArtwork lookup(server.fetch(), clock, searchOrigin, coverOrigin);
        Task<Outcome<std::optional<RadioTrack>>> first =
            lookup.findArtwork(track(u"Band"_s, u"Song"_s));
        Task<Outcome<std::optional<RadioTrack>>> second =
            lookup.findArtwork(track(u"Band"_s, u"Song"_s));
        // The first search goes out at once, A's cover 404 comes back at once, and B's cover
        // arrives after 0.5 s, which completes the first lookup.
        clock.advance(0.5);
        QVERIFY(first.isDone() && first.result().ok() && *first.result());
        const RadioTrack& found = **first.result();
        // The album is the title of the release group whose cover was found, so the 404 for
        // "First" leaves "Second".
        QCOMPARE(found.album, std::optional(u"Second"_s));
        QCOMPARE(found.artworkUrl, std::optional(QUrl(u"https://caa.test/b/500.jpg"_s)));
        QCOMPARE(found.title, std::optional(u"Song"_s));
        // Its search cannot start until 1.1 s after the first one.
        QVERIFY(!second.isDone());
        // That puts the second search at 1.1 s; with its 0.5 s cover reply it finishes at 1.6 s,
        // the total the clock has now reached.
        clock.advance(1.1);
        QVERIFY(second.isDone());
        QList<double> searches;
        for (const auto& sent : server.sent()) {
            if (sent.url.path().startsWith(u"/ws/2/"_s)) {
                searches.append(sent.at);
                QCOMPARE(sent.url.query(QUrl::FullyDecoded),
                         u"query=recording:\"song\" AND artist:\"Band\"&fmt=json&limit=25"_s);
                QVERIFY(
                    sent.request.headers.contains(std::pair("Accept"_ba, "application/json"_ba)));
            }
        }
        QCOMPARE(searches.size(), 2);
        // The gap is compared exactly: the second search is sent at the first moment the pacing
        // allows.
        QCOMPARE(searches[1] - searches[0], 1.1);
    }

    // After an overload answer the next search waits 60 s; a lookup whose
    // 14 s deadline falls before that fails at once.
    void overloadPause() {
        ManualClock clock;
        int status = 503;
        ScriptedFetch server(clock, [&](const HttpRequest&) {
            // Every reply carries an empty search answer, so once the status is 200 the lookup
            // succeeds without a match.
            return ScriptedFetch::reply(searchAnswer({}), status);
        });
        MusicBrainzArtwork lookup(server.fetch(), clock, searchOrigin, coverOrigin);
        auto overloaded = lookup.findArtwork(track(u"Band"_s, u"Song"_s));
        QVERIFY(overloaded.isDone() && overloaded.result().failed());
        QCOMPARE(overloaded.result().failure().code, long(UrlError::badServerResponse));
        // A 503 reply fails the lookup and pushes the next allowed search 60 s past the moment of
        // that reply.
        QCOMPARE(lookup.nextRequest(), clock.now() + 60);

        clock.advance(40);
        // At 40 s there are 20 s left in the pause, more than the 14 s deadline, so the lookup
        // fails at once without sending anything.
        auto tooEarly = lookup.findArtwork(track(u"Band"_s, u"Song"_s));
        QVERIFY(tooEarly.isDone() && tooEarly.result().failed());
        QCOMPARE(tooEarly.result().failure().code, long(UrlError::resourceUnavailable));
        QCOMPARE(server.sent().size(), 1);

        // At 48 s, 12 s remain, so the lookup waits and sends its search the moment the pause
        // ends.
        clock.advance(8);  // 12 s left: within the deadline, so it waits
        status = 200;
        auto waits = lookup.findArtwork(track(u"Band"_s, u"Song"_s));
        QVERIFY(!waits.isDone());
        clock.advance(12);
        // The empty answer gives a successful lookup with no track, not a failure.
        QVERIFY(waits.isDone() && waits.result().ok() && !*waits.result());
        QCOMPARE(server.sent().size(), 2);
        QCOMPARE(server.sent()[1].at, server.sent()[0].at + 60);
    }

    // The deadline bounds the whole lookup: a slow search leaves the cover
    // request less time, and none once it has passed.
    void deadlineEndsSlowLookup() {
        ManualClock clock;
        ScriptedFetch server(clock, [](const HttpRequest& request) {
            ScriptedFetch::Reply reply;
            if (request.url.path().startsWith(u"/ws/2/"_s)) {
                reply.body = searchAnswer({recording(
                    u"Song"_s, u"Band"_s, {release(groupA, u"A"_s), release(groupB, u"B"_s)})});
                // The search answer takes 10 s of the 14 s deadline.
                reply.delay = 10;
            } else {
                reply.status = 404;
                reply.delay = 4.5;
            }
            return reply;
        });
        MusicBrainzArtwork lookup(server.fetch(), clock, searchOrigin, coverOrigin);
        auto slow = lookup.findArtwork(track(u"Band"_s, u"Song"_s));
        clock.advance(10);
        QCOMPARE(server.sent().size(), 2);
        // The cover request for group A gets only the 4 s still left on the deadline.
        QCOMPARE(server.sent()[1].request.timeout, 4.0);  // 14 - 10 s
        // Group A's 404 would come at 4.5 s, after the remaining 4 s have run out, so the lookup
        // times out and never asks for group B's cover.
        clock.advance(4.5);
        QVERIFY(slow.isDone() && slow.result().failed());
        QCOMPARE(slow.result().failure().code, long(UrlError::timedOut));
        QCOMPARE(server.sent().size(), 2);
    }

    void answerChecks() {
        ManualClock clock;
        QUrl finalUrl;
        int bodyBytes = 0;
        ScriptedFetch server(clock, [&](const HttpRequest&) {
            ScriptedFetch::Reply reply =
                ScriptedFetch::reply(bodyBytes ? QByteArray(bodyBytes, ' ') : searchAnswer({}));
            reply.finalUrl = finalUrl;
            return reply;
        });
        MusicBrainzArtwork lookup(server.fetch(), clock, searchOrigin, coverOrigin);
        // A final address on plain http or on another host means the reply was redirected away
        // from the search origin, and it is refused as a bad response.
        for (const QUrl& bad : {QUrl(u"http://mb.test/ws/2/recording/"_s),
                                QUrl(u"https://evil.test/ws/2/recording/"_s)}) {
            finalUrl = bad;
            // Each step moves the clock 2 s, past the 1.1 s search spacing, so every lookup sends
            // its search at once and finishes before the next check.
            clock.advance(2);
            auto result = lookup.findArtwork(track(u"Band"_s, u"Song"_s));
            QVERIFY(result.isDone() && result.result().failed());
            QCOMPARE(result.result().failure().code, long(UrlError::badServerResponse));
        }
        finalUrl = QUrl();
        // One byte over 1,048,576 bytes, so the body is refused for its size before any parsing.
        bodyBytes = 1'048'577;
        clock.advance(2);
        auto oversized = lookup.findArtwork(track(u"Band"_s, u"Song"_s));
        QVERIFY(oversized.isDone() && oversized.result().failed());
        QCOMPARE(oversized.result().failure().code, long(UrlError::badServerResponse));

        // No time has passed since the previous search, so a new search would have to wait 1.1 s.
        // This lookup still finishes at once with no track, which shows an empty artist sends no
        // search.
        auto noArtist = lookup.findArtwork(track(u""_s, u"Song"_s));
        QVERIFY(noArtist.isDone() && noArtist.result().ok() && !*noArtist.result());
    }
};

QTEST_GUILESS_MAIN(TestMusicBrainzArtwork)
#include "test_musicbrainz_artwork.moc"
