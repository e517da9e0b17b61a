/*
 * Tests how the playback coordinator tracks what is playing. It covers polling the now-playing
 * service for each station, matching stream titles against recent snapshots, grace and hold
 * periods, artwork search with its delay and cancellation, cover prefetch, genre and logo
 * discovery, and teardown. The Listening fixture extends CoordinatorHarness with a catalog that is
 * answered at once. FakeArtworkSearch and FakeStationInfo record every call and leave it open
 * until the test completes it by hand. Time moves only through the harness clock. Each test
 * therefore runs start, then play, then answers and clock advances, checking what the coordinator
 * asked for or shows after each step.
 */
#include "CoordinatorHarness.h"
#include "app/wiring/ArtworkLoaderPrefetch.h"

#include <QJsonDocument>
#include <QTest>

#include <type_traits>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// The loader-backed prefetch fits the coordinator's.
static_assert(std::is_assignable_v<PlaybackCoordinator::ImagePrefetch&,
                                   decltype(imagePrefetch(std::declval<ArtworkLoader&>()))>);

// Stream addresses that identify the personal stations. relaxFeed keys on relaxAddress, and the
// query-search test expects jazzAddress inside the query.
const QString relaxAddress = u"https://relax.example/live"_s;
const QString jazzAddress = u"https://jazz.example/live"_s;

// Personal stations with fixed ids. relax is the only one relaxFeed maps to an outside feed, and
// jazz has neither a feed nor a catalog stream, so nothing polls for it.
PersonalStation relaxStation() {
    return personal(u"000000000031"_s, u"Релакс"_s, relaxAddress);
}
PersonalStation jazzStation() {
    return personal(u"000000000032"_s, u"Джаз"_s, jazzAddress);
}
// Points at the catalog's worship stream, so playing this personal station polls under the catalog
// id "worship", as pollingFollowsTheStationIntoAnAppliedList checks.
PersonalStation onWorshipStream() {
    return personal(u"000000000033"_s, u"Хвала"_s, onCatalog(u"/worship.mp3"_s));
}

// Two catalog stations whose ids double as now-playing ids; answers about "ukraine" while
// "worship" plays must be ignored.
QList<Station> catalog() {
    return {catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s, 1),
            catalogStation(u"ukraine"_s, u"Україна"_s, u"/ukraine"_s, 2)};
}

// The cover URL is set only when one is given, so tracks without a cover compare equal to tracks
// parsed from a stream title.
RadioTrack song(const QString& artist, const QString& title, std::optional<QString> album = {},
                std::optional<QString> cover = {}) {
    RadioTrack track;
    track.artist = artist;
    track.title = title;
    track.album = std::move(album);
    if (cover)
        track.artworkUrl = QUrl(*cover);
    return track;
}

// Only the title is set, matching what streamAnnouncingItsNameShowsTheOutsideTrack expects for a
// stream title with no artist part.
RadioTrack bareTitle(const QString& title) {
    RadioTrack track;
    track.title = title;
    return track;
}

// Renders the track as compact JSON so comparisons cover every serialized field and a failing
// QCOMPARE prints readable text; an absent track becomes "none".
QString shown(const std::optional<RadioTrack>& track) {
    if (!track)
        return u"none"_s;
    return QString::fromUtf8(QJsonDocument(track->toJson()).toJson(QJsonDocument::Compact));
}

// Builds a current snapshot valid for 30 seconds from now. The listener count, when given, gets
// the same window, and with no listeners argument the snapshot carries none.
NowPlayingSnapshot snapshotOf(const QString& stationId, const QDateTime& now,
                              std::optional<RadioTrack> track, std::optional<QString> eventId = {},
                              std::optional<qint64> listeners = {}) {
    NowPlayingSnapshot snapshot;
    snapshot.stationId = stationId;
    snapshot.eventId = std::move(eventId);
    snapshot.observedAt = now;
    snapshot.expiresAt = now.addSecs(30);
    snapshot.status = NowPlayingStatus::current;
    snapshot.track = std::move(track);
    if (listeners)
        snapshot.listeners = Listeners{listeners, NowPlayingStatus::current, now, now.addSecs(30)};
    return snapshot;
}

// Only the first song field is filled; the coordinator parses artist and title out of it.
StreamSongFields streamTitle(const QString& text) {
    return StreamSongFields{text, std::nullopt, std::nullopt};
}

// A cover search the test answers by hand.
struct FakeArtworkSearch {
    // One recorded search. The completion stays open until the test calls answer or the token is
    // cancelled, and the registration is stored here so it lives as long as the call.
    struct Call {
        RadioTrack track;
        QString stationId;
        std::optional<PlaybackCoordinator::ArtworkQuery> query;
        CancelToken token;
        Completion<Outcome<std::optional<RadioTrack>>> completion;
        CancelRegistration registration;
    };

    // With honoursCancellation, cancelling the token completes the task with Cancelled. Without it
    // the call stays open, so the test can deliver a late answer and check that it is dropped.
    std::shared_ptr<Call> record(RadioTrack track, QString stationId, CancelToken token) {
        auto call = std::make_shared<Call>();
        call->track = std::move(track);
        call->stationId = std::move(stationId);
        call->token = token;
        if (honoursCancellation) {
            call->registration = token.onCancel(
                [completion = call->completion] { completion.complete(Cancelled{}); });
        }
        calls.push_back(call);
        return call;
    }

    // Adapts to the station-based search signature and keeps only the station id.
    auto stationHook() {
        return [this](RadioTrack track, Station station, CancelToken token) {
            return record(std::move(track), station.id, std::move(token))->completion.task();
        };
    }
    // Adapts to the query-based search and also stores the full query so the test can compare it
    // with an expected ArtworkQuery.
    auto queryHook() {
        return
            [this](RadioTrack track, PlaybackCoordinator::ArtworkQuery query, CancelToken token) {
                auto call = record(std::move(track), query.stationID, std::move(token));
                call->query = std::move(query);
                return call->completion.task();
            };
    }

    // calls.at throws on an index that was never asked, rather than reading past the end.
    void answer(int index, std::optional<RadioTrack> found) {
        calls.at(index)->completion.complete(std::move(found));
    }

    // Calls in the order the coordinator made them; shared pointers keep each call alive after the
    // returned task is handed out.
    std::vector<std::shared_ptr<Call>> calls;
    bool honoursCancellation = true;
};

// A genre and logo discovery the test answers by hand.
struct FakeStationInfo {
    struct Call {
        QString address;
        Completion<Outcome<StationGenreEntry>> completion;
        CancelRegistration registration;
    };

    // Unlike FakeArtworkSearch, this hook always completes with Cancelled when its token is
    // cancelled, so teardown and superseded lookups finish their tasks.
    auto hook() {
        return [this](WebUrl address, CancelToken token) {
            auto call = std::make_shared<Call>();
            call->address = address.text();
            call->registration = token.onCancel(
                [completion = call->completion] { completion.complete(Cancelled{}); });
            calls.push_back(call);
            return call->completion.task();
        };
    }
    // Keeps duplicates and order, so a repeated lookup of the same address shows up twice.
    QStringList addresses() const {
        QStringList asked;
        for (const auto& call : calls)
            asked.append(call->address);
        return asked;
    }

    std::vector<std::shared_ptr<Call>> calls;
};

// A coordinator whose catalog is loaded (answered at once from now on),
// ready to play the catalog stations or the stored personal ones.
struct Listening : CoordinatorHarness {
    // With the catalog auto-answered, loadCatalog finishes synchronously. A failing QVERIFY here
    // returns only from start, not from the calling test.
    void start(PlaybackCoordinator::Options options = {}) {
        api.autoAnswer = catalogOf(catalog());
        make(std::move(options));
        const Task<Done> load = c().loadCatalog();
        QVERIFY(load.isDone());
    }
    // Selects the station, then reports sound for the state's current generation, since reports
    // tagged with another generation are ignored.
    void play(const QString& stationId) {
        c().select(stationId);
        engine.report(EngineEvent::playing(), state().generation);
    }
    // Metadata is tagged with the current generation; after a pause it carries the new generation
    // but is still expected to change nothing.
    void title(const QString& text) {
        engine.report(EngineEvent::metadata(streamTitle(text)), state().generation);
    }
    // Answers the waiting now-playing request with a snapshot stamped at the clock's current wall
    // time. The bool result is checked with QVERIFY by every caller.
    bool answer(const QString& nowPlayingId, std::optional<RadioTrack> track,
                std::optional<QString> eventId = {}, std::optional<qint64> listeners = {}) {
        return api.answerNowPlaying(snapshotOf(nowPlayingId, clock.wallNow(), std::move(track),
                                               std::move(eventId), listeners));
    }
    QString current() const { return shown(coordinator->currentTrack()); }
};

// Tests that play the catalog station "worship" directly start with this option.
PlaybackCoordinator::Options showingCatalog() {
    PlaybackCoordinator::Options options;
    options.showsServerStations = true;
    return options;
}

// Gives only the station streaming from relaxAddress the outside feed id "website:relax"; every
// other station gets none.
std::function<std::optional<QString>(const Station&)> relaxFeed() {
    return [](const Station& station) -> std::optional<QString> {
        if (station.stream && station.stream->url.text() == relaxAddress)
            return u"website:relax"_s;
        return std::nullopt;
    };
}

}  // namespace

class NowPlayingTrackerTest : public QObject {
    Q_OBJECT

private slots:
    void pollingInterval_data() {
        QTest::addColumn<bool>("outsideFeed");
        QTest::addColumn<QString>("nowPlayingId");
        QTest::addColumn<double>("interval");
        QTest::newRow("catalog station") << false << u"worship"_s << 0.75;
        QTest::newRow("outside feed") << true << u"website:relax"_s << 10.0;
    }

    // The first ask goes out on play. A second one follows once the interval after the answer has
    // passed: for the catalog station, 0.70 s gives no new ask and 0.80 s does. A failed answer is
    // followed by a further ask one interval later.
    void pollingInterval() {
        QFETCH(bool, outsideFeed);
        QFETCH(QString, nowPlayingId);
        QFETCH(double, interval);
        Listening h;
        h.storePersonal({relaxStation()});
        PlaybackCoordinator::Options options = showingCatalog();
        options.websiteMetadataID = relaxFeed();
        h.start(std::move(options));
        h.play(outsideFeed ? relaxStation().stationId() : u"worship"_s);

        QCOMPARE(h.api.nowPlayingIds, QStringList{nowPlayingId});  // the first ask is at once
        QVERIFY(h.answer(nowPlayingId, song(u"A"_s, u"One"_s)));
        // Stops 0.05 s short of the interval, so the count must still be 1.
        h.clock.advance(interval - 0.05);
        QCOMPARE(h.api.nowPlayingIds.size(), 1);
        h.clock.advance(0.1);
        QCOMPARE(h.api.nowPlayingIds.size(), 2);
        // A failed answer does not stop the polling.
        QVERIFY(h.api.answerNowPlaying(Failure::url(UrlError::badServerResponse)));
        h.clock.advance(interval);
        QCOMPARE(h.api.nowPlayingIds.size(), 3);
    }

    // The jazz stream has neither a catalog entry nor a feed id, so even after 20 seconds no
    // now-playing request is made.
    void stationWithoutSourceIsNotPolled() {
        Listening h;
        h.storePersonal({jazzStation()});
        h.start();
        h.play(jazzStation().stationId());
        h.clock.advance(20.0);
        QVERIFY(h.api.nowPlayingIds.isEmpty());
    }

    // A poll, a title change and the refresh action asking about the same
    // moment share one request and all see its answer.
    void requestsForTheSameMomentAreJoined() {
        // The title change and the refresh arrive while the play-time request is still unanswered,
        // so only one id is asked for and the refresh stays pending until that answer.
        Listening h;
        h.start(showingCatalog());
        h.play(u"worship"_s);
        h.title(u"Artist A - Song A"_s);
        const Task<Done> refresh = h.c().reload(false);
        QCOMPARE(h.api.nowPlayingIds, QStringList{u"worship"_s});
        QVERIFY(!refresh.isDone());

        const RadioTrack served =
            song(u"Artist A"_s, u"Song A"_s, u"Album"_s, u"https://img.example/a.jpg"_s);
        // The answer brings both the track and a listener count of 42, and completing it also
        // completes the joined refresh.
        QVERIFY(h.answer(u"worship"_s, served, u"e1"_s, 42));
        QVERIFY(refresh.isDone());
        QCOMPARE(h.current(), shown(served));
        QCOMPARE(h.c().listenerCount(), std::optional<qint64>(42));

        // The answered request is not joined again: the next poll asks anew.
        h.clock.advance(0.75);
        QCOMPARE(h.api.nowPlayingIds.size(), 2);
    }

    void answersThatNoLongerFitChangeNothing_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("answer about another station") << u"other station id"_s;
        QTest::newRow("answer for an earlier connection") << u"earlier connection"_s;
        QTest::newRow("answer after pausing") << u"paused"_s;
    }

    // Each row lets an answer arrive that no longer fits what is playing; afterwards neither a
    // track nor a listener count may be shown.
    void answersThatNoLongerFitChangeNothing() {
        QFETCH(QString, situation);
        Listening h;
        h.api.honoursCancellation = false;  // late answers do arrive
        h.start(showingCatalog());
        h.play(u"worship"_s);
        const RadioTrack served = song(u"A"_s, u"One"_s);

        if (situation == u"other station id"_s) {
            // The snapshot names "ukraine" while "worship" is playing.
            QVERIFY(h.answer(u"ukraine"_s, served, {}, 7));
        } else if (situation == u"earlier connection"_s) {
            // Pausing and playing again starts a second request; the answer goes to the first one,
            // which the fake api did not cancel.
            h.c().pause(PauseReason::user);
            h.play(u"worship"_s);
            QCOMPARE(h.api.nowPlayingIds.size(), 2);
            QVERIFY(h.answer(u"worship"_s, served, {}, 7));  // the first request's answer
        } else {
            // After a pause, both the late answer and fresh metadata must be ignored.
            h.c().pause(PauseReason::user);
            QVERIFY(h.answer(u"worship"_s, served, {}, 7));
            h.engine.report(EngineEvent::metadata(streamTitle(u"B - Two"_s)), h.state().generation);
        }
        QCOMPARE(h.current(), u"none"_s);
        QVERIFY(!h.c().listenerCount());
    }

    // The stream title is matched against the three newest snapshots that
    // carried a track; one broadcast event counts once, at its newest.
    // The cloud library's merge may hand the playing stream back under
    // another computer's id; playback goes on and so must the polling.
    void pollingFollowsTheStationIntoAnAppliedList() {
        // The copy has another id but the same stream URL. After applyLibraryStations, the
        // selection moves to the copy and playback keeps its playing phase.
        Listening h;
        h.storePersonal({onWorshipStream()});
        h.start();
        h.play(onWorshipStream().stationId());
        QCOMPARE(h.api.nowPlayingIds, QStringList{u"worship"_s});

        const PersonalStation otherCopy =
            personal(u"0000000000aa"_s, u"Хвала з ноутбука"_s, onWorshipStream().url.text());
        h.c().applyLibraryStations({otherCopy});
        QCOMPARE(h.selectedId(), std::optional<QString>(otherCopy.stationId()));
        QCOMPARE(h.state().phase, PlaybackPhase::playing);

        const RadioTrack served = song(u"A"_s, u"One"_s);
        // Answers under "worship" still apply to the copy, and polling continues: three asks in
        // all once another 0.75 s has passed.
        QVERIFY(h.answer(u"worship"_s, served));
        QCOMPARE(h.current(), shown(served));
        h.clock.advance(0.75);
        QCOMPARE(h.api.nowPlayingIds.size(), 3);
    }

    // Each answer is followed by one polling interval, so every answer meets a fresh request.
    void streamTitleTakesTheMatchingRecentSnapshot() {
        Listening h;
        h.start(showingCatalog());
        h.play(u"worship"_s);
        const RadioTrack a =
            song(u"Artist A"_s, u"Song A"_s, u"Album A"_s, u"https://i.example/a"_s);
        const RadioTrack b = song(u"Artist B"_s, u"Song B"_s, u"Album B"_s);
        const RadioTrack bUpdated =
            song(u"Artist B"_s, u"Song B"_s, u"Album B"_s, u"https://i.example/b"_s);
        const RadioTrack c = song(u"Artist C"_s, u"Song C"_s);
        const RadioTrack d = song(u"Artist D"_s, u"Song D"_s);

        // Event e2 appears twice; the later snapshot, bUpdated with its cover, is the one kept for
        // that event. This leaves e1, e2 and e3 as the three recent events.
        const QList<std::pair<RadioTrack, QString>> served{
            {a, u"e1"_s}, {b, u"e2"_s}, {bUpdated, u"e2"_s}, {c, u"e3"_s}};
        for (const auto& [track, event] : served) {
            QVERIFY(h.answer(u"worship"_s, track, event));
            h.clock.advance(0.75);
        }
        QCOMPARE(h.current(), shown(c));  // no stream title yet: the snapshot's track

        // The title matches event e1's snapshot, so the full track with album and cover is shown
        // instead of the parsed title.
        h.title(u"Artist A - Song A"_s);
        QCOMPARE(h.current(), shown(a));

        // A fourth event pushes the oldest out: the stream title stands alone.
        QVERIFY(h.answer(u"worship"_s, d, u"e4"_s));
        QCOMPARE(h.current(), shown(song(u"Artist A"_s, u"Song A"_s)));

        h.clock.advance(0.75);
        // Song B still sits among the kept events, at its newest snapshot bUpdated.
        h.title(u"Artist B - Song B"_s);
        QCOMPARE(h.current(), shown(bUpdated));
    }

    // Two events carry the same artist and title; the title picks the later one, "Live", over
    // "Studio".
    void newestMatchingSnapshotWins() {
        Listening h;
        h.start(showingCatalog());
        h.play(u"worship"_s);
        const RadioTrack studio = song(u"Artist A"_s, u"Song A"_s, u"Studio"_s);
        const RadioTrack live = song(u"Artist A"_s, u"Song A"_s, u"Live"_s);
        QVERIFY(h.answer(u"worship"_s, studio, u"e1"_s));
        h.clock.advance(0.75);
        QVERIFY(h.answer(u"worship"_s, live, u"e2"_s));
        h.clock.advance(0.75);
        QVERIFY(h.answer(u"worship"_s, song(u"Artist B"_s, u"Song B"_s), u"e3"_s));
        h.title(u"Artist A - Song A"_s);
        QCOMPARE(h.current(), shown(live));
    }

    void emptyTitleGrace_data() {
        QTest::addColumn<bool>("serverData");
        QTest::addColumn<bool>("held");
        QTest::newRow("personal stream without server data: held") << false << true;
        QTest::newRow("personal stream with server data: cleared") << true << false;
    }

    // Clearing the title on a station without server data keeps the last track for a grace period,
    // while a station with server data clears it at once. Here the grace is over between 9.5 and
    // 10 seconds after the empty title.
    void emptyTitleGrace() {
        QFETCH(bool, serverData);
        QFETCH(bool, held);
        Listening h;
        const PersonalStation station = serverData ? onWorshipStream() : jazzStation();
        h.storePersonal({station});
        h.start();
        h.startMonitoring();
        h.play(station.stationId());
        h.title(u"A - One"_s);
        const QString one = shown(song(u"A"_s, u"One"_s));
        QCOMPARE(h.current(), one);

        h.title(QString());
        if (!held) {
            QCOMPARE(h.current(), u"none"_s);
            return;
        }
        QCOMPARE(h.current(), one);
        h.title(u"   "_s);  // still empty: the grace is not restarted
        h.clock.advance(9.5);
        QCOMPARE(h.current(), one);
        // Ten seconds after the first empty title the held track is dropped.
        h.clock.advance(0.5);
        QCOMPARE(h.current(), u"none"_s);

        // A title during the grace ends it.
        h.title(u"B - Two"_s);
        // After a new empty title, C arrives 5 seconds into the grace and is still shown 8 seconds
        // later, past the point where the grace would have run out.
        h.title(QString());
        h.clock.advance(5.0);
        h.title(u"C - Three"_s);
        h.clock.advance(8.0);
        QCOMPARE(h.current(), shown(song(u"C"_s, u"Three"_s)));
    }

    void streamAnnouncingItsNameShowsTheOutsideTrack_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("outsideTrack");
        QTest::newRow("the station's own name") << u"Релакс"_s << true;
        QTest::newRow("another bare title") << u"Jingle"_s << false;
    }

    // Without showingCatalog, the outside feed serves the personal relax station. A stream title
    // equal to the station's own name shows the feed's track; any other bare title is shown as it
    // stands.
    void streamAnnouncingItsNameShowsTheOutsideTrack() {
        QFETCH(QString, title);
        QFETCH(bool, outsideTrack);
        Listening h;
        h.storePersonal({relaxStation()});
        PlaybackCoordinator::Options options;
        options.websiteMetadataID = relaxFeed();
        h.start(std::move(options));
        h.play(relaxStation().stationId());
        const RadioTrack fromFeed = song(u"Feed Artist"_s, u"Feed Song"_s);
        QVERIFY(h.answer(u"website:relax"_s, fromFeed));

        h.title(title);
        QCOMPARE(h.current(), outsideTrack ? shown(fromFeed) : shown(bareTitle(title)));
    }

    void resumeHoldsTheOldTrack_data() {
        QTest::addColumn<QString>("news");
        QTest::addColumn<bool>("keepsOld");
        QTest::newRow("same song without cover") << u"Artist A - Song A"_s << true;
        QTest::newRow("another song") << u"Artist Z - Other"_s << false;
    }

    // Pausing and resuming keep the old track, and ticks over the next 28.5 seconds do not clear
    // it. A title for the same song without a cover keeps the old, richer track, while a different
    // song replaces it with the parsed title.
    void resumeHoldsTheOldTrack() {
        QFETCH(QString, news);
        QFETCH(bool, keepsOld);
        Listening h;
        h.start(showingCatalog());
        h.startMonitoring();
        h.play(u"worship"_s);
        const RadioTrack old =
            song(u"Artist A"_s, u"Song A"_s, u"Album"_s, u"https://img.example/a.jpg"_s);
        QVERIFY(h.answer(u"worship"_s, old, u"e1"_s));
        QCOMPARE(h.current(), shown(old));

        h.c().pause(PauseReason::user);
        QCOMPARE(h.current(), shown(old));
        h.c().play();
        h.engine.report(EngineEvent::playing(), h.state().generation);
        QCOMPARE(h.current(), shown(old));
        h.clock.advance(28.5);  // nothing new: ticks keep the old track
        QCOMPARE(h.current(), shown(old));

        h.title(news);
        QCOMPARE(h.current(), keepsOld ? shown(old) : shown(RadioTrack::fromStreamTitle(news)));
    }

    // The held track survives 29.5 seconds after resuming and is gone at 30.5, so the hold lasts
    // 30 seconds.
    void resumeHoldEndsAfterThirtySeconds() {
        Listening h;
        h.start(showingCatalog());
        h.startMonitoring();
        h.play(u"worship"_s);
        QVERIFY(h.answer(u"worship"_s, song(u"A"_s, u"One"_s)));
        h.c().pause(PauseReason::user);
        h.c().play();
        h.engine.report(EngineEvent::playing(), h.state().generation);
        h.clock.advance(29.5);
        QCOMPARE(h.current(), shown(song(u"A"_s, u"One"_s)));
        h.clock.advance(1.0);
        QCOMPARE(h.current(), u"none"_s);
    }

    // Search waits for titles to settle. B arrives at 0.2 s; there is still no call at 0.45 s and
    // one at 0.55 s, for B only, so the wait is counted from the latest title.
    void quickTitleChangesSearchOnce() {
        Listening h;
        FakeArtworkSearch search;
        h.storePersonal({jazzStation()});
        PlaybackCoordinator::Options options;
        options.stationArtworkSearch = search.stationHook();
        h.start(std::move(options));
        h.play(jazzStation().stationId());

        h.title(u"A - One"_s);
        h.clock.advance(0.2);
        h.title(u"B - Two"_s);
        h.clock.advance(0.25);
        QVERIFY(search.calls.empty());
        h.clock.advance(0.1);
        QCOMPARE(search.calls.size(), size_t(1));
        QCOMPARE(shown(search.calls[0]->track), shown(song(u"B"_s, u"Two"_s)));
        QCOMPARE(search.calls[0]->stationId, jazzStation().stationId());

        const RadioTrack found = song(u"B"_s, u"Two"_s, u"Album"_s, u"https://img.example/b.jpg"_s);
        // The found track replaces the shown one, and its cover becomes the current artwork URL.
        search.answer(0, found);
        QCOMPARE(h.current(), shown(found));
        QCOMPARE(h.c().currentArtworkURL(), found.artworkUrl);
    }

    // The fake ignores cancellation, so A's search can still answer after B's title has cancelled
    // its token.
    void searchLeftBehindByANewTitleIsDropped() {
        Listening h;
        FakeArtworkSearch search;
        search.honoursCancellation = false;
        h.storePersonal({jazzStation()});
        PlaybackCoordinator::Options options;
        options.stationArtworkSearch = search.stationHook();
        h.start(std::move(options));
        h.play(jazzStation().stationId());

        h.title(u"A - One"_s);
        h.clock.advance(0.3);
        QCOMPARE(search.calls.size(), size_t(1));
        h.title(u"B - Two"_s);
        QVERIFY(search.calls[0]->token.isCancelled());
        h.clock.advance(0.3);
        QCOMPARE(search.calls.size(), size_t(2));

        // A's late answer with a cover is dropped, and B's empty answer leaves the plain parsed B
        // shown.
        search.answer(0, song(u"A"_s, u"One"_s, {}, u"https://img.example/a.jpg"_s));
        QCOMPARE(h.current(), shown(song(u"B"_s, u"Two"_s)));
        search.answer(1, std::nullopt);
        QCOMPARE(h.current(), shown(song(u"B"_s, u"Two"_s)));
    }

    // When both hooks are set, only the query-based one is called. Its query carries the station
    // id, the stream address and the parsed track.
    void querySearchIsPreferredAndSeesTheQuery() {
        Listening h;
        FakeArtworkSearch byQuery;
        FakeArtworkSearch byStation;
        h.storePersonal({jazzStation()});
        PlaybackCoordinator::Options options;
        options.artworkSearch = byQuery.queryHook();
        options.stationArtworkSearch = byStation.stationHook();
        h.start(std::move(options));
        h.play(jazzStation().stationId());
        h.title(u"A - One"_s);
        h.clock.advance(0.3);

        QVERIFY(byStation.calls.empty());
        QCOMPARE(byQuery.calls.size(), size_t(1));
        const PlaybackCoordinator::ArtworkQuery expected{
            jazzStation().stationId(), address(jazzAddress), song(u"A"_s, u"One"_s)};
        QVERIFY(byQuery.calls[0]->query == expected);
    }

    // A title with no artist part is never searched, even a full second later, and no artwork URL
    // is set.
    void tracksWithCoverOrWithoutArtistAreNotSearched() {
        Listening h;
        FakeArtworkSearch search;
        h.storePersonal({jazzStation()});
        PlaybackCoordinator::Options options;
        options.stationArtworkSearch = search.stationHook();
        h.start(std::move(options));
        h.play(jazzStation().stationId());
        h.title(u"Only a title"_s);
        h.clock.advance(1.0);
        QVERIFY(search.calls.empty());
        QCOMPARE(h.c().currentArtworkURL(), std::optional<QUrl>());
    }

    // A search that found nothing waits a minute before the same track is
    // searched again; another track is searched at once.
    void emptySearchIsRepeatedAfterAMinute() {
        // The empty answer comes at about 0.3 s. At 59.3 s there is still no retry; by 61.4 s,
        // after the minute has passed and the search delay has run, there is a second search for
        // A.
        Listening h;
        FakeArtworkSearch search;
        h.storePersonal({jazzStation()});
        PlaybackCoordinator::Options options;
        options.stationArtworkSearch = search.stationHook();
        h.start(std::move(options));
        h.startMonitoring();
        h.play(jazzStation().stationId());

        h.title(u"A - One"_s);
        h.clock.advance(0.3);
        QCOMPARE(search.calls.size(), size_t(1));
        search.answer(0, std::nullopt);
        h.clock.advance(59.0);
        QCOMPARE(search.calls.size(), size_t(1));
        h.clock.advance(2.1);  // the first tick after the minute, then the pause
        QCOMPARE(search.calls.size(), size_t(2));
        QCOMPARE(shown(search.calls[1]->track), shown(song(u"A"_s, u"One"_s)));

        // A new title does not wait the minute: B is searched after the usual delay, and the
        // pending retry for A is cancelled.
        h.title(u"B - Two"_s);
        h.clock.advance(0.3);
        QCOMPARE(search.calls.size(), size_t(3));
        QVERIFY(search.calls[1]->token.isCancelled());
    }

    void refreshRepeatsAnEmptySearchAtOnce() {
        Listening h;
        FakeArtworkSearch search;
        int resets = 0;
        h.storePersonal({jazzStation()});
        PlaybackCoordinator::Options options;
        options.stationArtworkSearch = search.stationHook();
        // The reset completes at once, so reload(true) finishes synchronously; resets counts how
        // often it was called.
        options.resetArtworkSearch = [&](CancelToken) {
            ++resets;
            Completion<Outcome<Done>> reset;
            reset.complete(Done{});
            return reset.task();
        };
        h.start(std::move(options));
        h.play(jazzStation().stationId());
        h.title(u"A - One"_s);
        h.clock.advance(0.3);
        search.answer(0, std::nullopt);

        // With an empty search result, the refresh resets the search once, raises the artwork
        // revision to 1 and searches A again after the usual delay, without the minute's wait.
        const Task<Done> refresh = h.c().reload(true);
        QVERIFY(refresh.isDone());
        QCOMPARE(resets, 1);
        QCOMPARE(h.c().artworkRevision(), 1);
        h.clock.advance(0.3);
        QCOMPARE(search.calls.size(), size_t(2));

        // With a cover on screen the refresh only reloads the pictures.
        const RadioTrack found = song(u"A"_s, u"One"_s, {}, u"https://img.example/a.jpg"_s);
        search.answer(1, found);
        QCOMPARE(h.current(), shown(found));
        // A cover is now shown, so the refresh raises the revision to 2 but starts no new search.
        const Task<Done> again = h.c().reload(true);
        QVERIFY(again.isDone());
        h.clock.advance(1.0);
        QCOMPARE(search.calls.size(), size_t(2));
        QCOMPARE(h.c().artworkRevision(), 2);
    }

    // The prefetch is installed after start, and its task never completes, so each prefetch stays
    // open until its token is cancelled.
    void snapshotCoversArePrefetchedOnce() {
        Listening h;
        QStringList prefetched;
        std::vector<CancelToken> tokens;
        h.start(showingCatalog());
        h.c().setImagePrefetch([&](QUrl address, CancelToken token) {
            prefetched.append(address.toString());
            tokens.push_back(token);
            return Completion<Outcome<Done>>().task();
        });
        h.play(u"worship"_s);

        const QString first = u"https://img.example/a.jpg"_s;
        const QString second = u"https://img.example/b.jpg"_s;
        QVERIFY(h.answer(u"worship"_s, song(u"A"_s, u"One"_s, {}, first), u"e1"_s));
        h.clock.advance(0.75);
        // The same cover in a repeated snapshot is not fetched again.
        QVERIFY(h.answer(u"worship"_s, song(u"A"_s, u"One"_s, {}, first), u"e1"_s));
        QCOMPARE(prefetched, QStringList{first});
        h.clock.advance(0.75);
        // A new cover starts a second fetch and cancels the first one's token; pausing then
        // cancels the second.
        QVERIFY(h.answer(u"worship"_s, song(u"B"_s, u"Two"_s, {}, second), u"e2"_s));
        QCOMPARE(prefetched, (QStringList{first, second}));
        QVERIFY(tokens[0].isCancelled());
        QVERIFY(!tokens[1].isCancelled());

        h.c().pause(PauseReason::user);
        QVERIFY(tokens[1].isCancelled());
    }

    // Two genre entries are stored up front. known's is an hour old with its logo already checked,
    // so it needs no lookup, and gone.example belongs to no station.
    void genreDiscovery() {
        Listening h;
        FakeStationInfo lookup;
        const PersonalStation known =
            personal(u"000000000041"_s, u"Відома"_s, u"https://known.example/live"_s);
        h.storePersonal({jazzStation(), relaxStation(), known});
        // Taken before start, so the entries' timestamps are relative to the clock's starting wall
        // time.
        const QDateTime start = h.clock.wallNow();
        writeStationGenres(
            h.preferences,
            {{known.url.text(), StationGenreEntry{u"Rock"_s, start.addSecs(-3600), {}, true}},
             {u"https://gone.example/live"_s, StationGenreEntry{u"Pop"_s, start, {}, true}}});
        PlaybackCoordinator::Options options;
        options.stationInfoLookup = lookup.hook();
        h.start(std::move(options));
        // Setting the lookup hook alone starts nothing.
        QVERIFY(lookup.calls.empty());  // discovery starts with the monitoring

        // Only one lookup runs at a time, jazz first; a catalog load during it does not start a
        // second one.
        h.startMonitoring();
        QCOMPARE(lookup.addresses(), QStringList{jazzAddress});
        const Task<Done> load = h.c().loadCatalog();  // asks for discovery while it runs
        QCOMPARE(lookup.calls.size(), size_t(1));

        const WebUrl logo = address(u"https://jazz.example/logo.png"_s);
        const StationGenreEntry found{u"Jazz"_s, start, logo, true};
        // The result updates the station list and the selected station with the genre and logo.
        // Stored entries now cover jazz and known, and gone.example's entry is no longer kept.
        lookup.calls[0]->completion.complete(found);
        QCOMPARE(h.c().stations().first().subtitle, std::optional<QString>(u"Jazz"_s));
        QCOMPARE(h.c().stations().first().artworkUrl, std::optional<WebUrl>(logo));
        QCOMPARE(h.c().station()->subtitle, std::optional<QString>(u"Jazz"_s));
        const StationGenreEntries stored = readStationGenres(h.preferences);
        QCOMPARE(stored.keys(), (QStringList{jazzAddress, known.url.text()}));
        QCOMPARE(stored.value(jazzAddress), found);

        // The next station's lookup fails: it waits 15 minutes, the rest go on.
        QCOMPARE(lookup.addresses(), (QStringList{jazzAddress, relaxAddress}));
        lookup.calls[1]->completion.complete(Failure::url(UrlError::badServerResponse));
        QVERIFY(load.isDone());
        h.clock.advance(899.0);
        QVERIFY(h.c().loadCatalog().isDone());
        QCOMPARE(lookup.calls.size(), size_t(2));
        h.clock.advance(1.0);
        QVERIFY(h.c().loadCatalog().isDone());
        QCOMPARE(lookup.addresses(), (QStringList{jazzAddress, relaxAddress, relaxAddress}));
    }

    void genreLookupIsNeeded_data() {
        QTest::addColumn<bool>("hasEntry");
        QTest::addColumn<QString>("genre");  // empty: none
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("checkedLogo");  // false: not recorded
        QTest::addColumn<bool>("logoDiscovery");
        // In each row, needed says whether one lookup should be made once monitoring starts.
        QTest::addColumn<bool>("needed");
        const QString rock = u"Rock"_s;
        const QString noGenre;
        const bool checked = true;
        const bool notChecked = false;
        // From the rows: a genre goes stale between 23 and 25 hours, a missing genre between 5 and
        // 7 hours, and a timestamp in the future always calls for a lookup. An unchecked logo
        // matters only when the station info lookup, which also finds logos, is the hook in use.
        QTest::newRow("no entry") << false << rock << 0 << checked << true << true;
        QTest::newRow("genre 23 h old") << true << rock << 23 * 3600 << checked << true << false;
        QTest::newRow("genre 25 h old") << true << rock << 25 * 3600 << checked << true << true;
        QTest::newRow("no genre 5 h old")
            << true << noGenre << 5 * 3600 << checked << true << false;
        QTest::newRow("no genre 7 h old") << true << noGenre << 7 * 3600 << checked << true << true;
        QTest::newRow("entry from the future") << true << rock << -60 << checked << true << true;
        QTest::newRow("logo never looked for") << true << rock << 60 << notChecked << true << true;
        QTest::newRow("genre-only lookup ignores logos")
            << true << rock << 60 << notChecked << false << false;
    }

    void genreLookupIsNeeded() {
        QFETCH(bool, hasEntry);
        QFETCH(QString, genre);
        QFETCH(int, ageSeconds);
        QFETCH(bool, checkedLogo);
        QFETCH(bool, logoDiscovery);
        QFETCH(bool, needed);
        Listening h;
        h.storePersonal({jazzStation()});
        if (hasEntry) {
            // An empty genre column means no genre, and an unchecked logo leaves the flag unset
            // rather than false. The timestamp is ageSeconds before now, so -60 lies a minute in
            // the future.
            const StationGenreEntry entry{
                genre.isEmpty() ? std::nullopt : std::optional<QString>(genre),
                h.clock.wallNow().addSecs(-ageSeconds), std::nullopt,
                checkedLogo ? std::optional<bool>(true) : std::nullopt};
            writeStationGenres(h.preferences, {{jazzAddress, entry}});
        }
        FakeStationInfo lookup;
        QStringList genreLookups;
        PlaybackCoordinator::Options options;
        if (logoDiscovery) {
            options.stationInfoLookup = lookup.hook();
        } else {
            // The genre-only hook answers "Jazz" at once and records each address it was asked
            // about.
            options.genreLookup = [&](WebUrl address, CancelToken) {
                genreLookups.append(address.text());
                Completion<Outcome<std::optional<QString>>> answered;
                answered.complete(std::optional<QString>(u"Jazz"_s));
                return answered.task();
            };
        }
        h.start(std::move(options));
        h.startMonitoring();
        // Only one of the two hooks is set, so the sum counts that hook's calls.
        const int asked = static_cast<int>(lookup.calls.size() + genreLookups.size());
        QCOMPARE(asked, needed ? 1 : 0);
    }

    // Sets up one of each kind of pending work: a now-playing request, an artwork search and a
    // station info lookup, all still waiting when the coordinator is destroyed.
    void destroyingTheCoordinatorEndsItsWork() {
        Listening h;
        FakeArtworkSearch search;
        FakeStationInfo lookup;
        h.storePersonal({onWorshipStream(), jazzStation()});
        PlaybackCoordinator::Options options;
        options.stationArtworkSearch = search.stationHook();
        options.stationInfoLookup = lookup.hook();
        h.start(std::move(options));
        h.startMonitoring();
        h.play(onWorshipStream().stationId());
        h.title(u"A - One"_s);
        h.clock.advance(0.3);
        // At 0.3 s the play-time request is still unanswered, the title's search delay has passed
        // and monitoring has started one lookup.
        QCOMPARE(h.api.nowPlayingWaiting(), 1);
        QCOMPARE(search.calls.size(), size_t(1));
        QCOMPARE(lookup.calls.size(), size_t(1));

        // Destroying the coordinator withdraws the waiting request and completes the search and
        // lookup tasks through their cancellation hooks.
        h.coordinator.reset();
        QCOMPARE(h.api.nowPlayingWaiting(), 0);
        QVERIFY(search.calls[0]->completion.isDone());
        QVERIFY(lookup.calls[0]->completion.isDone());
        // Advances the clock after destruction so any timers still scheduled get their turn to
        // run.
        h.clock.advance(5.0);
    }
};

QTEST_GUILESS_MAIN(NowPlayingTrackerTest)
#include "test_now_playing_tracker.moc"
