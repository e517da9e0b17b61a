/*
 * Tests how PlaybackCoordinator, built through CoordinatorHarness, restores stored stations and
 * the stored selection, moves between stations, pauses and resumes, loads the catalog and shows
 * values to views. Each test first writes preferences and options, then calls make(), because the
 * construction checks cover what the coordinator reads at that point. After that it drives the
 * coordinator with select, step, toggle, play and loadCatalog. Catalog loads stay pending until
 * the test calls h.api.answer. Each test then checks the recorded engine calls, the playback
 * state, the stored selection and the emitted signals. Data-driven tests pair a _data method with
 * columns read back by QFETCH.
 */
#include "CoordinatorHarness.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// A field of a gadget held in a variant, as a view reads it.
QVariant gadgetField(const QVariant& value, const char* name) {
    // A value whose meta type has no meta-object yields an invalid QVariant instead of a property
    // read. A name the gadget lacks gives index -1 and so no readable property.
    const QMetaObject* meta = value.metaType().metaObject();
    return meta ? meta->property(meta->indexOfProperty(name)).readOnGadget(value.constData())
                : QVariant();
}

// An empty string marks "no expected value" in data tables. optionalText turns it into nullopt
// before comparing.
QString none() {
    return {};
}

// Maps empty text to nullopt so that a single string column can express both an absent and a
// present optional result.
std::optional<QString> optionalText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

// Each private slot builds its own CoordinatorHarness, so no state carries over between tests.
class CoordinatorCoreTest : public QObject {
    Q_OBJECT

private slots:
    // Construction drops stored entries that repeat an id or cannot play, keeping the first of
    // each id in stored order. It selects the first station but neither plays it nor counts as
    // listening.
    void constructionKeepsEachValidStoredStationOnce() {
        CoordinatorHarness h;
        // The copy keeps alpha's id, so it is a duplicate that differs only in title.
        PersonalStation alphaAgain = alpha;
        alphaAgain.title = u"Друга Альфа"_s;
        // A plain http address is dropped at construction, as the expected list {alpha, beta}
        // shows.
        const PersonalStation plainHttp =
            personal(u"000000000009"_s, u"Стара"_s, u"http://old.example/live"_s);
        h.storePersonal({alpha, alphaAgain, plainHttp, beta});
        h.make();

        QCOMPARE(h.c().personalStations(), (QList<PersonalStation>{alpha, beta}));
        QCOMPARE(h.listedIds(), (QStringList{alpha.stationId(), beta.stationId()}));
        // The title "Альфа" proves that the first of the two duplicates won, not the renamed copy.
        QCOMPARE(h.c().station()->title, u"Альфа"_s);
        QCOMPARE(h.state().phase, PlaybackPhase::idle);
        // Restoring a selection alone must not count as having started listening.
        QVERIFY(!h.c().hasStartedListening());
    }

    void constructionRestoresSelection_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("showsServerStations");
        QTest::addColumn<QString>("expected");
        // With nothing saved, the selection falls back to the first stored station.
        QTest::newRow("nothing saved: first station") << none() << false << alpha.stationId();
        QTest::newRow("saved personal station") << beta.stationId() << false << beta.stationId();
        // A saved personal id that matches no stored station falls back to the first station as
        // well.
        QTest::newRow("saved station gone: first station")
            << u"personal:00000000-0000-4000-8000-0000000000ff"_s << false << alpha.stationId();
        // A saved catalog id with the catalog not listed leaves the selection empty until the
        // catalog arrives.
        QTest::newRow("catalog station waits for the catalog") << u"worship"_s << false << none();
        // With showsServerStations on, the same saved catalog id yields alpha before any catalog
        // has loaded.
        QTest::newRow("catalog station while listing the catalog")
            << u"worship"_s << true << alpha.stationId();
    }

    void constructionRestoresSelection() {
        QFETCH(QString, saved);
        QFETCH(bool, showsServerStations);
        QFETCH(QString, expected);
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        // An empty value writes no preference at all, so the "nothing saved" row tests a missing
        // key rather than empty text.
        if (!saved.isEmpty())
            h.preferences.setText(selectedStationPreferenceKey, saved);
        PlaybackCoordinator::Options options;
        options.showsServerStations = showsServerStations;
        h.make(std::move(options));
        // optionalText maps an empty expectation to nullopt, which covers the row where nothing is
        // selected.
        QCOMPARE(h.selectedId(), optionalText(expected));
    }

    void undecodableStoredDataIsTreatedAsAbsent() {
        CoordinatorHarness h;
        // Both payloads are truncated JSON. Either one failing to decode must count as "no stored
        // data" rather than aborting construction.
        h.preferences.setData(personalStationsPreferenceKey, "[{\"id\": 1}");
        h.preferences.setData(stationGenresPreferenceKey, "{\"x\":");
        h.make();
        QVERIFY(h.c().personalStations().isEmpty());
        // With no stations restored, there is nothing to select.
        QVERIFY(!h.c().station());
    }

    // A personal station that plays a catalog stream takes the catalog's
    // media type, bit rate and picture; a discovered genre becomes the
    // subtitle and a discovered logo the picture of other streams; the
    // listener's own photo wins while its file exists.
    void listedStationCombinesPhotoCatalogAndDiscovery() {
        CoordinatorHarness h;
        // storePhoto returns the stored file name inside an Outcome. That name is what a personal
        // station keeps as its artwork.
        const Outcome<QString> photo = h.photos.storePhoto(jpegPhoto());
        QVERIFY(photo.ok());
        const PersonalStation onWorship =
            personal(u"000000000011"_s, u"Хвала"_s, onCatalog(u"/worship.mp3"_s));
        const PersonalStation withGenre =
            personal(u"000000000012"_s, u"Джаз"_s, u"https://jazz.example/live"_s);
        const PersonalStation withPhoto =
            personal(u"000000000013"_s, u"Фото"_s, u"https://photo.example/live"_s, *photo);
        // The file name was never stored, so this station falls back to the logo discovered for
        // its stream address, the same address as withGenre.
        const PersonalStation photoGone =
            personal(u"000000000014"_s, u"Без фото"_s, u"https://jazz.example/live"_s,
                     u"11111111-2222-3333-4444-555555555555.jpg"_s);
        const PersonalStation onSpotify =
            personal(u"000000000015"_s, u"Spotify"_s, onCatalog(u"/spotify"_s));
        h.storePersonal({onWorship, withGenre, withPhoto, photoGone, onSpotify});
        const WebUrl logo = address(u"https://jazz.example/logo.png"_s);
        // Genre entries are keyed by stream address. The doubled space in "Smooth  Jazz" comes out
        // as "Smooth Jazz" in the subtitle.
        writeStationGenres(h.preferences,
                           {{u"https://jazz.example/live"_s,
                             StationGenreEntry{u"Smooth  Jazz"_s, h.clock.wallNow(), logo, true}}});
        h.make();

        // The harness api answers synchronously, so the load task is already done right after
        // answer.
        Task<Done> load = h.c().loadCatalog();
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)}));
        QVERIFY(load.isDone());

        const QList<Station>& listed = h.c().stations();
        // All five personal stations are listed and no catalog station is, because
        // showsServerStations is left unset.
        QCOMPARE(listed.size(), 5);

        const Station& worship = listed[0];
        QCOMPARE(worship.stream->url.text(), onCatalog(u"/worship.mp3"_s));
        // The media type and bit rate come from the matched catalog station, not from the personal
        // entry.
        QCOMPARE(worship.stream->mimeType, u"audio/aac"_s);
        QCOMPARE(worship.stream->bitrateKbps, std::optional<qint64>(192));
        QCOMPARE(worship.artworkUrl->text(), u"https://images.example/worship.jpg"_s);
        // The subtitle stays the personal-station label even though the stream details come from
        // the catalog.
        QCOMPARE(worship.displaySubtitle(), std::optional<QString>(u"Власна станція"_s));
        // The personal stream is matched to the catalog station "worship", which also supplies the
        // metadata key.
        QCOMPARE(h.c().metadataStation(worship)->id, u"worship"_s);
        QCOMPARE(h.c().metadataKey(worship), std::optional<QString>(u"worship"_s));

        const Station& jazz = listed[1];
        QCOMPARE(jazz.subtitle, std::optional<QString>(u"Smooth Jazz"_s));
        QCOMPARE(jazz.artworkUrl, std::optional<WebUrl>(logo));
        QCOMPARE(jazz.stream->mimeType, u"audio/*"_s);
        QVERIFY(!h.c().metadataStation(jazz));
        QVERIFY(!h.c().metadataKey(jazz));

        QCOMPARE(listed[2].artworkUrl->toQUrl(), *PersonalArtwork::fileURL(*photo));
        QCOMPARE(listed[3].artworkUrl, std::optional<WebUrl>(logo));
        // The spotify path resolves to a "spotify" metadata station even though the loaded catalog
        // holds only worship.
        QCOMPARE(h.c().metadataStation(listed[4])->id, u"spotify"_s);
    }

    void selectStartsTheStationAndRemembersIt() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        PlaybackLog log;
        // The spies are attached after make(), so they count only what select emits.
        QSignalSpy stateChanges(&h.c(), &PlaybackCoordinator::stateChanged);
        QSignalSpy stationChanges(&h.c(), &PlaybackCoordinator::stationChanged);

        h.c().select(beta.stationId());

        // Selecting always stops the engine before playing. Generation 1 is the first play
        // attempt.
        QCOMPARE(h.engine.calls, (QStringList{u"stop"_s, u"play"_s}));
        QCOMPARE(h.engine.plays.last(), (FakePlaybackEngine::Play{u"https://b.example/live"_s, 1}));
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        QCOMPARE(h.selectedId(), std::optional<QString>(beta.stationId()));
        QCOMPARE(h.storedSelection(), std::optional<QString>(beta.stationId()));
        QVERIFY(h.c().hasStartedListening());
        // One log line records the move to connecting, with the attempt and generation counters.
        QCOMPARE(log.lines, QStringList{u"phase=connecting attempt=0 generation=1"_s});
        // A single select emits exactly one state change and one station change.
        QCOMPARE(stateChanges.count(), 1);
        QCOMPARE(stationChanges.count(), 1);
    }

    void selectIgnoresUnknownAndUnplayableStations() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        PlaybackCoordinator::Options options;
        options.showsServerStations = true;
        h.make(std::move(options));
        Station plainHttp = catalogStation(u"old"_s, u"Old"_s, u"/old"_s);
        // The stream address is rewritten to plain http, so the catalog station becomes
        // unplayable.
        plainHttp.stream->url = address(u"http://old.example/live"_s);
        Task<Done> load = h.c().loadCatalog();
        h.api.answer(catalogOf({plainHttp}));
        // Clearing the engine's record hides the calls made during setup, so the check covers only
        // the two select calls.
        h.engine.forget();

        h.c().select(u"old"_s);
        h.c().select(u"nowhere"_s);

        QVERIFY(h.engine.calls.isEmpty());
        // Neither rejected select changes the selection, which stays on alpha as restored at
        // construction.
        QCOMPARE(h.selectedId(), std::optional<QString>(alpha.stationId()));
        QVERIFY(!h.c().hasStartedListening());
    }

    void selectingThePausedStationResumesIt() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        h.c().select(alpha.stationId());
        h.c().pause(PauseReason::user);
        h.engine.forget();

        // The paused station is selected again, so it resumes instead of restarting from scratch.
        h.c().select(alpha.stationId());

        // Resuming issues only play. The engine was already stopped by the pause.
        QCOMPARE(h.engine.calls, QStringList{u"play"_s});
        // The first select played generation 1 and this resume plays generation 3, so pausing and
        // resuming advance the generation by two between them.
        QCOMPARE(h.engine.plays.last().generation, 3);
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
    }

    void step_data() {
        // Index -1 means no station is selected before stepping.
        QTest::addColumn<int>("selected");  // index among the stations, -1 for none
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("expected");
        QTest::newRow("next after the last is the first") << 2 << +1 << 0;
        QTest::newRow("previous before the first is the last") << 0 << -1 << 2;
        QTest::newRow("next in the middle") << 1 << +1 << 2;
        // Both rows without a selection match stepping from the first station: -1 wraps to the
        // last and +1 reaches the second.
        QTest::newRow("previous without selection is the last") << -1 << -1 << 2;
        QTest::newRow("next without selection is the second") << -1 << +1 << 1;
    }

    void step() {
        QFETCH(int, selected);
        QFETCH(int, offset);
        QFETCH(int, expected);
        const QList<PersonalStation> stations{alpha, beta, gammaStation};
        CoordinatorHarness h;
        h.storePersonal(stations);
        // Saving a catalog id leaves the selection empty at construction, as in the "catalog
        // station waits" row, which gives the no-selection case.
        if (selected < 0)
            h.preferences.setText(selectedStationPreferenceKey, u"worship"_s);
        h.make();
        if (selected >= 0)
            h.c().select(stations[selected].stationId());

        // Stepping both selects and plays, as the connecting phase and the played address show.
        h.c().step(offset);

        QCOMPARE(h.selectedId(), std::optional<QString>(stations[expected].stationId()));
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        QCOMPARE(h.engine.plays.last().url, stations[expected].url.text());
    }

    // With a single station, step does nothing: no engine call and the phase stays idle.
    void stepWithOneStationDoesNothing() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        h.make();
        h.c().step(+1);
        QVERIFY(h.engine.calls.isEmpty());
        QCOMPARE(h.state().phase, PlaybackPhase::idle);
    }

    void togglePausesAndResumes() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        int deactivations = 0;
        PlaybackCoordinator::Options options;
        // Counts how often the coordinator releases audio through the deactivateAudio option.
        options.deactivateAudio = [&] { ++deactivations; };
        h.make(std::move(options));

        // Toggling from idle plays the restored selection.
        h.c().toggle();
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        // The engine reports playing for generation 1, the attempt that toggle started.
        h.engine.report(EngineEvent::playing(), 1);
        h.engine.forget();

        h.c().toggle();
        QCOMPARE(h.state().phase, PlaybackPhase::paused);
        QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::user));
        // Pausing by toggle stops the engine and releases audio exactly once.
        QCOMPARE(h.engine.calls, QStringList{u"stop"_s});
        QCOMPARE(deactivations, 1);

        h.c().toggle();
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        // Resuming plays generation 3, following the same two-step advance as a select-driven
        // resume.
        QCOMPARE(h.engine.plays.last().generation, 3);
    }

    void startingOfflineWaitsToReconnect() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        // Unreachability must be set before make() and monitoring started afterwards for the
        // coordinator to see the network as down.
        h.startsReachable = false;
        h.make();
        h.startMonitoring();
        QVERIFY(!h.c().isNetworkAvailable());

        h.c().select(alpha.stationId());

        // Offline, select keeps wanting playback and waits in reconnecting with an error message.
        // The engine is never asked to play.
        QCOMPARE(h.state().phase, PlaybackPhase::reconnecting);
        QCOMPARE(h.state().lastError, std::optional<QString>(u"Немає з’єднання з інтернетом"_s));
        QVERIFY(h.state().wantsPlayback);
        QVERIFY(h.engine.plays.isEmpty());
    }

    void failingAudioActivationFails() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        int deactivations = 0;
        PlaybackCoordinator::Options options;
        // The audio activation callback fails, so play must stop before reaching the engine.
        options.activateAudio = [] { return Outcome<Done>(Failure::file(u"no device"_s)); };
        options.deactivateAudio = [&] { ++deactivations; };
        h.make(std::move(options));

        h.c().play();

        QCOMPARE(h.state().phase, PlaybackPhase::failed);
        QCOMPARE(h.state().lastError, std::optional<QString>(u"Аудіовихід недоступний"_s));
        // A failed activation drops the wish to play and still releases audio once.
        QVERIFY(!h.state().wantsPlayback);
        QVERIFY(h.engine.plays.isEmpty());
        QCOMPARE(deactivations, 1);
    }

    void catalogLoadProblems_data() {
        QTest::addColumn<bool>("hasPersonalStations");
        // Codes: 0 is a fresh catalog, 1 a cached copy, 2 a failure and 3 a cancellation.
        QTest::addColumn<int>("answer");  // 0 fresh, 1 cached, 2 failure, 3 cancelled
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("serverStations");
        const QString first = u"Не вдалося завантажити станції. Перевірте інтернет."_s;
        const QString later = u"Не вдалося оновити список"_s;
        QTest::newRow("fresh catalog") << false << 0 << none() << 1;
        // A cached copy still fills the server list, yet it reports the "could not refresh"
        // message.
        QTest::newRow("offline copy still updates the list") << false << 1 << later << 1;
        // The longer first-load message appears only when the load fails and no station is listed.
        QTest::newRow("first load fails with nothing listed") << false << 2 << first << 0;
        QTest::newRow("failure with stations listed") << true << 2 << later << 0;
        // A cancelled load is reported like a failure while stations are listed.
        QTest::newRow("cancelled by the client") << true << 3 << later << 0;
    }

    void catalogLoadProblems() {
        QFETCH(bool, hasPersonalStations);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(int, serverStations);
        CoordinatorHarness h;
        if (hasPersonalStations)
            h.storePersonal({alpha});
        h.make();
        const CatalogResult catalog =
            catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)}, answer == 1);

        Task<Done> load = h.c().loadCatalog();
        // isLoading is true from the moment loadCatalog is called until the api answers.
        QVERIFY(h.c().isLoading());
        if (answer <= 1)
            h.api.answer(catalog);
        else if (answer == 2)
            h.api.answer(Failure::url(UrlError::notConnectedToInternet));
        else
            h.api.answer(Cancelled{});

        QVERIFY(load.isDone());
        QVERIFY(!h.c().isLoading());
        QCOMPARE(h.c().catalogError(), optionalText(message));
        QCOMPARE(h.c().serverStations().size(), serverStations);
    }

    void aSecondLoadWaitsForTheRunningOne() {
        CoordinatorHarness h;
        h.make();
        QSignalSpy loading(&h.c(), &PlaybackCoordinator::isLoadingChanged);

        Task<Done> first = h.c().loadCatalog();
        Task<Done> second = h.c().loadCatalog();
        // A second load while one runs does not fetch again. It finishes together with the running
        // one.
        QCOMPARE(h.api.fetches, 1);
        QCOMPARE(loading.count(), 1);
        QVERIFY(!second.isDone());

        h.api.answer(catalogOf({}));
        QVERIFY(first.isDone());
        QVERIFY(second.isDone());
        // isLoadingChanged fires once when loading starts and once when it ends, not once per
        // caller.
        QCOMPARE(loading.count(), 2);

        Task<Done> third = h.c().loadCatalog();
        // After the first load has ended, a new load fetches again.
        QCOMPARE(h.api.fetches, 2);
        h.api.answer(catalogOf({}));
        QVERIFY(third.isDone());
    }

    void rememberedCatalogStationMovesToThePersonalStationOfItsStream() {
        CoordinatorHarness h;
        const PersonalStation onWorship =
            personal(u"000000000011"_s, u"Хвала"_s, onCatalog(u"/worship.mp3"_s));
        h.storePersonal({alpha, onWorship});
        h.preferences.setText(selectedStationPreferenceKey, u"worship"_s);
        h.make();
        // A saved catalog id leaves nothing selected until the catalog arrives.
        QVERIFY(!h.c().station());

        Task<Done> load = h.c().loadCatalog();
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)}));

        // Once the catalog shows that "worship" plays /worship.mp3, the selection moves to the
        // personal station with that stream and is saved under its id.
        QCOMPARE(h.selectedId(), std::optional<QString>(onWorship.stationId()));
        QCOMPARE(h.storedSelection(), std::optional<QString>(onWorship.stationId()));
        QCOMPARE(h.listedIds(), (QStringList{alpha.stationId(), onWorship.stationId()}));
    }

    void listedCatalogComesFirstInCatalogOrder() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        PlaybackCoordinator::Options options;
        options.showsServerStations = true;
        h.make(std::move(options));
        Task<Done> load = h.c().loadCatalog();
        // The trailing numbers order the catalog stations, so "a" (1) precedes "b" (2) whatever
        // order they arrive in.
        h.api.answer(catalogOf({catalogStation(u"b"_s, u"B"_s, u"/ukraine"_s, 2),
                                catalogStation(u"a"_s, u"A"_s, u"/worship"_s, 1)}));
        // Listed catalog stations come before the personal ones.
        QCOMPARE(h.listedIds(), (QStringList{u"a"_s, u"b"_s, alpha.stationId()}));
    }

    void catalogThatMovesThePlayingStationReconnects() {
        CoordinatorHarness h;
        PlaybackCoordinator::Options options;
        options.showsServerStations = true;
        h.make(std::move(options));
        Task<Done> first = h.c().loadCatalog();
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)}));
        h.c().select(u"worship"_s);
        h.engine.report(EngineEvent::playing(), 1);
        h.engine.forget();

        Task<Done> second = h.c().loadCatalog();
        // The reloaded catalog gives the playing station a new stream path.
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship-hd"_s)}));

        // The coordinator reconnects to the new address with exactly one play at the current
        // generation.
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        QCOMPARE(
            h.engine.plays,
            (QList<FakePlaybackEngine::Play>{{onCatalog(u"/worship-hd"_s), h.state().generation}}));
    }

    void catalogThatDropsTheSelectedStationPauses() {
        CoordinatorHarness h;
        PlaybackCoordinator::Options options;
        options.showsServerStations = true;
        h.make(std::move(options));
        Task<Done> first = h.c().loadCatalog();
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s),
                                catalogStation(u"lounge"_s, u"Lounge"_s, u"/lounge"_s)}));
        h.c().select(u"worship"_s);

        Task<Done> second = h.c().loadCatalog();
        // The second catalog no longer contains the selected "worship".
        h.api.answer(catalogOf({catalogStation(u"lounge"_s, u"Lounge"_s, u"/lounge"_s)}));

        // Losing the selected station pauses playback with the catalog reason, clears the
        // selection and resets listening.
        QCOMPARE(h.state().phase, PlaybackPhase::paused);
        QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::catalog));
        QVERIFY(!h.c().station());
        QVERIFY(!h.c().hasStartedListening());
    }

    void unchangedValuesSignalNothing() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        h.make();
        QSignalSpy stations(&h.c(), &PlaybackCoordinator::stationsChanged);
        QSignalSpy state(&h.c(), &PlaybackCoordinator::stateChanged);
        QSignalSpy errors(&h.c(), &PlaybackCoordinator::catalogErrorChanged);

        // Two loads of the same empty catalog, followed by a rebuild and a tick, must emit no
        // change signals.
        for (int i = 0; i < 2; ++i) {
            Task<Done> load = h.c().loadCatalog();
            h.api.answer(catalogOf({}));
        }
        h.c().rebuildStations();
        h.c().tickStep();

        QCOMPARE(stations.count(), 0);
        QCOMPARE(state.count(), 0);
        QCOMPARE(errors.count(), 0);
    }

    void destroyingTheCoordinatorEndsItsLoad() {
        CoordinatorHarness h;
        h.make();
        Task<Done> load = h.c().loadCatalog();
        // Destroying the coordinator completes its pending load.
        h.coordinator.reset();
        QVERIFY(load.isDone());
        // The answer that arrives after destruction must not reach the destroyed coordinator.
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)}));
    }

    void reloadWithArtworkResetWaitsForTheSearchReset() {
        CoordinatorHarness h;
        Completion<Outcome<Done>> resetDone;
        int resets = 0;
        PlaybackCoordinator::Options options;
        // The reset returns a task that stays open until resetDone completes, so the test controls
        // when the reset finishes.
        options.resetArtworkSearch = [&](CancelToken) {
            ++resets;
            return resetDone.task();
        };
        h.make(std::move(options));
        QSignalSpy revisions(&h.c(), &PlaybackCoordinator::artworkRevisionChanged);

        Task<Done> reload = h.c().reload(true);
        QCOMPARE(resets, 1);
        // With the artwork reset requested, the catalog fetch waits until the reset finishes.
        QCOMPARE(h.api.fetches, 0);
        resetDone.complete(Done{});
        QCOMPARE(h.api.fetches, 1);
        h.api.answer(catalogOf({}));

        QVERIFY(reload.isDone());
        // A completed reset-and-reload raises artworkRevision by one and signals it once.
        QCOMPARE(h.c().artworkRevision(), 1);
        QCOMPARE(revisions.count(), 1);

        Task<Done> plain = h.c().reload(false);
        h.api.answer(catalogOf({}));
        QVERIFY(plain.isDone());
        // A reload without the reset neither calls the reset again nor changes the revision.
        QCOMPARE(resets, 1);
        QCOMPARE(h.c().artworkRevision(), 1);
    }

    // Views read typed values: the state and the selection as gadgets, the
    // station list as a model, absent values as empty ones.
    void viewsSeeTypedValues() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        h.make();
        h.c().select(alpha.stationId());
        const QVariant state = h.c().property("state");
        QCOMPARE(gadgetField(state, "phase").value<PlaybackPhase>(), PlaybackPhase::connecting);
        // The phase enum also converts to its name as a string.
        QCOMPARE(gadgetField(state, "phase").toString(), u"connecting"_s);
        QCOMPARE(gadgetField(state, "generation").toLongLong(), 1);
        const QVariant station = h.c().property("station");
        QCOMPARE(gadgetField(station, "title").toString(), u"Альфа"_s);
        QCOMPARE(gadgetField(station, "subtitle").toString(), u"Власна станція"_s);
        QCOMPARE(h.c().property("stations").value<StationListModel*>()->rowCount(), 1);
        QVERIFY(h.c().property("catalogError").toString().isEmpty());
        // An absent listener count is exposed as an invalid QVariant, not as zero.
        QVERIFY(!h.c().property("listenerCount").isValid());
        // An absent current track still reads as a gadget whose title is empty.
        QVERIFY(gadgetField(h.c().property("currentTrack"), "title").toString().isEmpty());
    }

    // Work still under way when the coordinator goes must not come back to
    // it: each of these would use freed memory (AddressSanitizer reports
    // it) if a coroutine resumed into the destroyed coordinator.
    void aDestroyedCoordinatorIsNotTouchedByItsWork() {
        CoordinatorHarness h;
        Completion<Outcome<Done>> resetDone;
        PlaybackCoordinator::Options options;
        options.showsServerStations = true;
        options.resetArtworkSearch = [&](CancelToken) { return resetDone.task(); };
        h.make(std::move(options));
        // The harness api is told to deliver answers even after cancellation, so late answers
        // still arrive at the destroyed coordinator's work.
        h.api.honoursCancellation = false;
        Task<Done> load = h.c().loadCatalog();
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)}));
        h.c().select(u"worship"_s);
        // Selecting the catalog station leaves one now-playing request waiting.
        QCOMPARE(h.api.nowPlayingWaiting(), 1);
        const Task<Done> reload = h.c().reload(true);
        // Records the fetch count before destruction, so the test can prove the reload never
        // fetches afterwards.
        const int fetches = h.api.fetches;

        h.coordinator.reset();
        resetDone.complete(Done{});
        NowPlayingSnapshot late;
        late.stationId = u"worship"_s;
        // The now-playing answer is still delivered after destruction. The clock is then advanced
        // to fire any pending timers.
        QVERIFY(h.api.answerNowPlaying(late));
        h.clock.advance(5.0);

        QVERIFY(reload.isDone());
        // The reload ends without ever reaching its catalog fetch.
        QCOMPARE(h.api.fetches, fetches);
    }
};

// Runs the tests under a QCoreApplication with no GUI, which is enough for signals, tasks and the
// manual clock.
QTEST_GUILESS_MAIN(CoordinatorCoreTest)
#include "test_coordinator_core.moc"
