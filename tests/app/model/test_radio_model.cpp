/*
 * Tests the radio model as the interface sees it: seeding the house stations on a first start,
 * volume and mute, the headline and second line, the featured and other sections, playback and
 * desktop media commands, the desktop's now-playing record, reordering, the editor, deletion and
 * refresh. Each test builds a `ModelHarness`, usually marks it seeded and stores personal
 * stations, and only then calls `h.make()`; calling `make()` again rebuilds the model over the
 * same stored preferences. Engine reports, desktop commands and clock ticks come from the harness
 * fakes, and commands that act on a later turn of the event loop are followed by `h.settle()`.
 */
#include "Await.h"
#include "ModelHarness.h"
#include "app/model/RadioModel.h"
#include "app/model/StationPresentation.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// The model identifies personal stations by their UUID, upper case and without braces, in
// `personalOrder()` and in editing, deletion and drop calls.
QString key(const PersonalStation& station) {
    return station.id.toString(QUuid::WithoutBraces).toUpper();
}

// Collects the titles in list order, so comparisons check order as well as content.
QStringList titlesOf(const QList<PersonalStation>& stations) {
    QStringList titles;
    for (const PersonalStation& station : stations)
        titles.append(station.title);
    return titles;
}

QStringList idsOf(const QList<Station>& stations) {
    QStringList ids;
    for (const Station& station : stations)
        ids.append(station.id);
    return ids;
}

}  // namespace

class RadioModelTest : public QObject {
    Q_OBJECT

private slots:
    // The harness is not marked seeded, so this is a first start.
    void aFirstStartAddsTheHouseStationsOnce() {
        ModelHarness h;
        h.make();
        const QList<PersonalStation>& added = h.c().personalStations();
        QCOMPARE(titlesOf(added),
                 (QStringList{u"Worship"_s, u"Українські хіти"_s, u"Lounge Music"_s}));
        QCOMPARE(added[0].url.text(), onCatalog(u"/worship"_s));
        QCOMPARE(added[1].url.text(), onCatalog(u"/ukraine"_s));
        QCOMPARE(added[2].url.text(), onCatalog(u"/lounge"_s));
        // The seeds added are recorded in encoded form next to the flag that seeding took place.
        QCOMPARE(h.preferences.data(RadioModel::firstLaunchSeedsKey),
                 PersonalStation::encodeList(added));
        QCOMPARE(h.preferences.boolean(RadioModel::seededKey), true);

        // The listener removes one; the next start does not bring it back.
        h.c().deletePersonalStation(added[0].id);
        // The second start sees the flag set and adds nothing, so the deleted seed stays gone.
        h.make();
        QCOMPARE(titlesOf(h.c().personalStations()),
                 (QStringList{u"Українські хіти"_s, u"Lounge Music"_s}));
    }

    // Seeding still happens beside restored stations or without system integration, but in no row
    // are the seeds recorded, unlike a plain first start.
    void seedingBesideExistingStations_data() {
        QTest::addColumn<QList<PersonalStation>>("existing");
        QTest::addColumn<bool>("integration");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("seedsRecorded");
        // Restored stations keep their place and the seeds are added after them.
        QTest::newRow("stations restored before")
            << QList<PersonalStation>{alpha} << true
            << QStringList{u"Альфа"_s, u"Worship"_s, u"Українські хіти"_s, u"Lounge Music"_s}
            << false;
        // The listener plays the worship programme already (under its .mp3
        // address): that seed is refused as a duplicate, the others go in.
        QTest::newRow("a seed already there")
            << QList<PersonalStation>{personal(u"000000000009"_s, u"Моя хвала"_s,
                                               onCatalog(u"/worship.mp3"_s))}
            << true << QStringList{u"Моя хвала"_s, u"Українські хіти"_s, u"Lounge Music"_s}
            << false;
        // Without system integration the three house stations are still added.
        QTest::newRow("without system integration")
            << QList<PersonalStation>{} << false
            << QStringList{u"Worship"_s, u"Українські хіти"_s, u"Lounge Music"_s} << false;
    }
    // Seeds that are added go after any existing stations, and the seeded flag is set in every
    // row.
    void seedingBesideExistingStations() {
        QFETCH(QList<PersonalStation>, existing);
        QFETCH(bool, integration);
        QFETCH(QStringList, titles);
        QFETCH(bool, seedsRecorded);
        ModelHarness h;
        h.storePersonal(existing);
        h.make(integration);
        QCOMPARE(titlesOf(h.c().personalStations()), titles);
        QCOMPARE(h.preferences.contains(RadioModel::firstLaunchSeedsKey), seedsRecorded);
        QCOMPARE(h.preferences.boolean(RadioModel::seededKey), true);
    }

    // The stored value is clamped into 0 to 1, and a stored 0 is kept as silence rather than
    // replaced by the 0.7 default.
    void volumeStartsFromPreferences_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("volume");
        QTest::newRow("absent") << QVariant() << 0.7;
        QTest::newRow("stored zero is a volume") << QVariant(0.0) << 0.0;
        QTest::newRow("stored") << QVariant(0.35) << 0.35;
        QTest::newRow("out of range") << QVariant(4.0) << 1.0;
    }
    // The starting volume reaches the model, the engine and the desktop session alike, while an
    // absent preference is not written back.
    void volumeStartsFromPreferences() {
        QFETCH(QVariant, stored);
        QFETCH(double, volume);
        ModelHarness h;
        h.markSeeded();
        if (stored.isValid())
            h.preferences.setNumber(RadioModel::volumeKey, stored.toDouble());
        h.make();
        QCOMPARE(h.m().volume(), volume);
        QCOMPARE(h.engine->volume(), float(volume));
        QCOMPARE(h.session->volume, volume);
        QCOMPARE(h.preferences.contains(RadioModel::volumeKey), stored.isValid());
    }

    // Each action is followed by the expected volume: steps clamp at 0 and 1, mute returns to the
    // volume before it, and unmuting from silence gives 0.7.
    void volumeSteppingAndMute_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QList<double>>("volumes");
        QTest::newRow("up stops at full") << 0.95 << u"up"_s << QList<double>{1.0};
        QTest::newRow("down stops at silence") << 0.05 << u"down"_s << QList<double>{0.0};
        QTest::newRow("mute and back") << 0.4 << u"mute mute"_s << QList<double>{0.0, 0.4};
        QTest::newRow("unmute from a silent start") << 0.0 << u"mute"_s << QList<double>{0.7};
    }
    // Each row's `actions` string is split on spaces into steps matched one to one with the
    // expected `volumes`.
    void volumeSteppingAndMute() {
        QFETCH(double, start);
        QFETCH(QString, actions);
        QFETCH(QList<double>, volumes);
        ModelHarness h;
        h.markSeeded();
        h.preferences.setNumber(RadioModel::volumeKey, start);
        RadioModel& m = h.make();
        QSignalSpy changed(&m, &RadioModel::volumeChanged);
        const QStringList steps = actions.split(u' ');
        for (int i = 0; i < steps.size(); ++i) {
            if (steps[i] == u"up"_s)
                m.volumeUp();
            else if (steps[i] == u"down"_s)
                m.volumeDown();
            else
                m.toggleMute();
            // `qFuzzyCompare` cannot compare against 0, so 1.0 is added to both sides, which lets
            // 0.0 pass as 0.0.
            QVERIFY(qFuzzyCompare(1.0 + m.volume(), 1.0 + volumes[i]));
            QCOMPARE(h.preferences.number(RadioModel::volumeKey), m.volume());
            QCOMPARE(h.engine->volume(), float(m.volume()));
            QCOMPARE(h.session->volume, m.volume());
        }
        // Every step changes the volume, so each emits exactly one `volumeChanged`.
        QCOMPARE(changed.count(), steps.size());
        // Setting the volume it already has emits nothing.
        m.setVolume(m.volume());
        QCOMPARE(changed.count(), steps.size());
    }

    void headlineAndSecondLine() {
        ModelHarness h;
        h.markSeeded();
        RadioModel& m = h.make();
        // With no stations stored there is no station to show, and the three lines fall back to
        // fixed texts.
        QVERIFY(!m.displayStation());
        QCOMPARE(m.title(), u"Оберіть радіостанцію"_s);
        QCOMPARE(m.subtitle(), u"Personal Internet Radio"_s);
        QCOMPARE(m.statusText(), u"Готовий до ефіру"_s);

        ModelHarness withStation;
        withStation.markSeeded();
        withStation.storePersonal({alpha});
        RadioModel& model = withStation.make();
        QCOMPARE(model.title(), u"Альфа"_s);
        // Before any song is known, the title is the station's own and the second line is a fixed
        // text.
        QCOMPARE(model.subtitle(), u"Власна станція"_s);
        QSignalSpy titleChanged(&model, &RadioModel::titleChanged);
        QSignalSpy subtitleChanged(&model, &RadioModel::subtitleChanged);
        model.togglePlayback();
        // Playing is reported with the current generation, as all engine reports in these tests
        // are.
        withStation.engine->report(EngineEvent::playing(), withStation.c().state().generation);
        QCOMPARE(model.statusText(), u"Прямий ефір"_s);
        QVERIFY(model.isPlaying());
        withStation.engine->report(
            EngineEvent::metadata(StreamSongFields{u"Океан Ельзи - Обійми"_s, {}, {}}),
            withStation.c().state().generation);
        // A stream title of the form "Artist - Title" is split on the hyphen: the song becomes the
        // title and the artist the second line, each announced once.
        QCOMPARE(model.title(), u"Обійми"_s);
        QCOMPARE(model.subtitle(), u"Океан Ельзи"_s);
        QCOMPARE(titleChanged.count(), 1);
        QCOMPARE(subtitleChanged.count(), 1);
    }

    // Lounge sits at the catalog's lounge address, which puts it in the featured section; alpha
    // and beta stay in the other section.
    void featuredAndOtherSections() {
        ModelHarness h;
        h.markSeeded();
        const PersonalStation lounge =
            personal(u"000000000007"_s, u"Лаунж"_s, onCatalog(u"/lounge.mp3"_s));
        h.storePersonal({alpha, lounge, beta});
        RadioModel& m = h.make();
        QCOMPARE(idsOf(m.featuredStations()), QStringList{lounge.stationId()});
        QCOMPARE(idsOf(m.otherStations()), (QStringList{alpha.stationId(), beta.stationId()}));
        // The personal order lists only the stations of the other section, not the featured one.
        QCOMPARE(m.personalOrder(), (QStringList{key(alpha), key(beta)}));
        QCOMPARE(m.personalStationFor(m.featuredStations().first()), lounge);
    }

    // The first toggle plays the first stored station, alpha, and the second pauses it.
    void togglePlaybackPlaysAndPausesTheSelection() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha, beta});
        RadioModel& m = h.make();
        m.togglePlayback();
        QCOMPARE(h.engine->plays.size(), 1);
        QCOMPARE(h.engine->plays[0].url, alpha.url.text());
        m.togglePlayback();
        QCOMPARE(h.c().state().phase, PlaybackPhase::paused);

        // With no stations a toggle plays nothing and the phase stays idle.
        ModelHarness empty;
        empty.markSeeded();
        RadioModel& nothing = empty.make();
        nothing.togglePlayback();
        QVERIFY(empty.engine->plays.isEmpty());
        QCOMPARE(empty.c().state().phase, PlaybackPhase::idle);
    }

    // Commands from the desktop are answered at once and carried out on a
    // later turn of the event loop.
    void desktopCommandsRunOnALaterTurn() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha, beta});
        RadioModel& m = h.make();
        FakeMediaSession& session = *h.session;

        // Nothing plays until the event loop turns: `settle()` is what lets the command run.
        emit session.playRequested();
        QVERIFY(h.engine->plays.isEmpty());
        h.settle();
        QCOMPARE(h.engine->plays.size(), 1);
        QCOMPARE(h.c().station()->id, alpha.stationId());

        // Member-function pointers let both step commands share one loop: next goes from alpha to
        // beta, and previous goes back.
        const QList<std::pair<void (MediaSession::*)(), QString>> steps{
            {&MediaSession::nextRequested, beta.stationId()},
            {&MediaSession::previousRequested, alpha.stationId()},
        };
        for (const auto& [command, expected] : steps) {
            emit(session.*command)();
            h.settle();
            QCOMPARE(h.c().station()->id, expected);
        }
        emit session.pauseRequested();
        h.settle();
        QCOMPARE(h.c().state().phase, PlaybackPhase::paused);
        QCOMPARE(h.c().state().pauseReason, PauseReason::user);
        emit session.playPauseRequested();
        h.settle();
        QVERIFY(h.c().state().wantsPlayback);
        // Stop leaves playback paused rather than idle.
        emit session.stopRequested();
        h.settle();
        QCOMPARE(h.c().state().phase, PlaybackPhase::paused);

        // A volume asked for from the desktop is stored in preferences like one set in the model.
        emit session.volumeRequested(0.3);
        h.settle();
        QCOMPARE(m.volume(), 0.3);
        QCOMPARE(h.preferences.number(RadioModel::volumeKey), 0.3);

        // Raise and quit are only passed on as model signals, one each.
        QSignalSpy raised(&m, &RadioModel::raiseRequested);
        QSignalSpy quit(&m, &RadioModel::quitRequested);
        emit session.raiseRequested();
        emit session.quitRequested();
        h.settle();
        QCOMPARE(raised.count(), 1);
        QCOMPARE(quit.count(), 1);
    }

    // Traces the record the desktop session gets from the model, from before the first play to the
    // removal of the last station.
    void theDesktopRecordFollowsPlayback() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha, beta});
        RadioModel& m = h.make();
        FakeMediaSession& session = *h.session;
        // Nothing is told before the listener first plays.
        QVERIFY(session.records.isEmpty());
        // Until the first play the session shows a stopped status.
        QCOMPARE(session.status, MediaSession::Status::stopped);

        // While connecting, the record uses the station title for title, artist and album, and the
        // store's fallback picture, and the status is paused until audio is heard.
        m.togglePlayback();
        QVERIFY(!session.records.isEmpty());
        const MediaSession::Record& connecting = session.records.last();
        QCOMPARE(connecting.title, u"Альфа"_s);
        QCOMPARE(connecting.artist, u"Альфа"_s);
        QCOMPARE(connecting.album, u"Альфа"_s);
        QVERIFY(connecting.artwork);
        QCOMPARE(connecting.artwork->image.cacheKey(), m.pictures()->fallback().cacheKey());
        QCOMPARE(session.status, MediaSession::Status::paused);
        // Stepping is possible because there are two stations.
        QCOMPARE(session.canStep, true);

        // Once a song is known, title and artist follow the song while the album stays the station
        // title.
        h.engine->report(EngineEvent::playing(), h.c().state().generation);
        QCOMPARE(session.status, MediaSession::Status::playing);
        h.engine->report(EngineEvent::metadata(StreamSongFields{u"Артист - Пісня"_s, {}, {}}),
                         h.c().state().generation);
        QCOMPARE(session.records.last().title, u"Пісня"_s);
        QCOMPARE(session.records.last().artist, u"Артист"_s);
        QCOMPARE(session.records.last().album, u"Альфа"_s);
        // The same picture throughout: the desktop gets it once.
        QCOMPARE(session.artworkChanges, 1);

        // With one station left there is nothing to step to; with none the session is stopped
        // again.
        h.c().deletePersonalStation(beta.id);
        QCOMPARE(session.canStep, false);
        h.c().deletePersonalStation(alpha.id);
        QCOMPARE(session.status, MediaSession::Status::stopped);
    }

    void sleepPausesPlayback() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha});
        RadioModel& m = h.make();
        m.togglePlayback();
        h.engine->report(EngineEvent::playing(), h.c().state().generation);
        h.sleepWatch->sleep();
        h.settle();
        QCOMPARE(h.c().state().phase, PlaybackPhase::paused);
        QCOMPARE(h.c().state().pauseReason, PauseReason::user);
    }

    void withoutSystemIntegrationNothingIsBound() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha});
        // `make(false)` builds the model without system integration: no session or sleep watcher
        // exists, yet playback still works.
        RadioModel& m = h.make(false);
        QVERIFY(!h.session);
        QVERIFY(!h.sleepWatch);
        QVERIFY(!m.mediaSession());
        m.togglePlayback();
        QCOMPARE(h.engine->plays.size(), 1);
    }

    // Moves take the order the view shows, so a drag made against a stale order is refused.
    void reorderingFollowsTheShownOrderOnly() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha, beta, gammaStation});
        RadioModel& m = h.make();
        // The order is taken before any move, so it goes stale after the first one.
        const QStringList shown = m.personalOrder();
        QSignalSpy orderChanged(&m, &RadioModel::personalOrderChanged);

        // Moving row 0 to destination 3, one past the last of three rows, puts alpha at the end.
        m.movePersonalStations({0}, 3, shown);
        QCOMPARE(m.personalOrder(), (QStringList{key(beta), key(gammaStation), key(alpha)}));
        QCOMPARE(orderChanged.count(), 1);

        // The view still shows the old order: the drag is refused.
        m.movePersonalStations({0}, 2, shown);
        QCOMPARE(m.personalOrder(), (QStringList{key(beta), key(gammaStation), key(alpha)}));
        // Out of range.
        m.movePersonalStations({5}, 0, m.personalOrder());
        // Neither the stale move nor the out-of-range one emitted a change.
        QCOMPARE(orderChanged.count(), 1);

        // Drops: alpha on the lower half of beta goes right after beta; on
        // the upper half of gamma right before it; unknown ids do nothing.
        QVERIFY(m.moveDropped(key(alpha), key(gammaStation), false));
        QCOMPARE(m.personalOrder(), (QStringList{key(beta), key(alpha), key(gammaStation)}));
        QVERIFY(m.moveDropped(key(beta), key(alpha), true));
        QCOMPARE(m.personalOrder(), (QStringList{key(alpha), key(beta), key(gammaStation)}));
        // An unknown id is refused with false.
        QVERIFY(!m.moveDropped(u"nobody"_s, key(alpha), true));
        // A station dropped on itself is accepted and the order stays the same.
        QVERIFY(m.moveDropped(key(beta), key(beta), true));
        QCOMPARE(m.personalOrder(), (QStringList{key(alpha), key(beta), key(gammaStation)}));
    }

    void editorAndDeletion() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha, beta});
        RadioModel& m = h.make();
        // The editor is opened by the station's key and exposes the station both directly and as a
        // map on the `editingStation` property.
        m.editStation(key(beta));
        QVERIFY(m.showsEditor());
        QCOMPARE(m.editingStation(), beta);
        QCOMPARE(m.property("editingStation").toMap().value(u"title"_s), u"Бета"_s);
        // Adding opens the editor with no station to edit.
        m.setShowsEditor(false);
        m.showAddStation();
        QVERIFY(m.showsEditor());
        QVERIFY(!m.editingStation());

        // A requested deletion only waits: cancelling keeps both stations, and only confirming
        // removes alpha.
        m.requestDeletionOf(key(alpha));
        QCOMPARE(m.pendingDeletion(), alpha);
        m.cancelDeletion();
        QCOMPARE(h.c().personalStations().size(), 2);
        m.requestDeletionOf(key(alpha));
        m.confirmDeletion();
        QVERIFY(!m.pendingDeletion());
        QCOMPARE(h.c().personalStations(), QList<PersonalStation>{beta});
    }

    void refreshReloadsCatalogAndPictures_data() {
        QTest::addColumn<bool>("catalogFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("all well") << false << u"Станції та обкладинки оновлено"_s;
        QTest::newRow("catalog down") << true << u"Не вдалося оновити список"_s;
    }
    // The harness is not marked seeded, so the model starts with the three house stations and the
    // first is the one shown.
    void refreshReloadsCatalogAndPictures() {
        QFETCH(bool, catalogFails);
        QFETCH(QString, message);
        ModelHarness h;
        // Every picture request is answered at once with a red image.
        h.images.answerAtOnce = pngOf(Qt::red);
        RadioModel& m = h.make();  // the first start adds the three house stations
        // Answers the catalog request made at start with an empty catalog.
        QVERIFY(h.api->answer(catalogOf({})));
        const QUrl worshipPicture =
            *StationPresentation::stationArtworkURL(m.displayStation().value());
        // Waits until the shown station's picture has been loaded once before the refresh.
        QVERIFY(QTest::qWaitFor([&] { return m.pictures()->picture(worshipPicture).has_value(); }));
        QCOMPARE(h.images.count(worshipPicture), 1);

        QSignalSpy refreshing(&m, &RadioModel::isRefreshingChanged);
        // A second refresh while the first runs is ignored, so the refreshing flag changes only
        // once.
        m.refresh();
        m.refresh();  // ignored while the first runs
        QVERIFY(m.isRefreshing());
        QCOMPARE(refreshing.count(), 1);
        // A failed catalog gives its own message; the picture reload below is checked in both
        // rows.
        const Outcome<CatalogResult> answer =
            catalogFails ? Outcome<CatalogResult>(Failure::url(UrlError::notConnectedToInternet))
                         : Outcome<CatalogResult>(catalogOf({}));
        QVERIFY(h.api->answer(answer));
        QVERIFY(waitFor(*m.refreshTask()));
        QVERIFY(!m.isRefreshing());
        QCOMPARE(m.refreshMessage().value_or(QString()), message);
        // Every picture was asked for again, past the caches.
        QCOMPARE(h.images.count(worshipPicture), 2);
        // The last picture request is sent with the refresh flag.
        QVERIFY(h.images.requests.back()->refresh);
    }

    // Nothing that stays the same is announced: a second of ticks over a
    // long list changes no property.
    void ticksThatChangeNothingAnnounceNothing() {
        // Two hundred stations with ids padded to 12 digits: 0 gives "000000000100" and 199 gives
        // "000000000299".
        ModelHarness h;
        h.markSeeded();
        QList<PersonalStation> many;
        for (int n = 0; n < 200; ++n) {
            many.append(personal(u"%1"_s.arg(n + 100, 12, 10, QLatin1Char('0')),
                                 u"Станція %1"_s.arg(n), u"https://s%1.example/live"_s.arg(n)));
        }
        h.storePersonal(many);
        RadioModel& m = h.make();
        m.togglePlayback();
        h.engine->report(EngineEvent::playing(), h.c().state().generation);
        h.settle();
        // A spy on every signal the model's own class declares; starting at `methodOffset()`
        // leaves out the signals inherited from QObject.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        const QMetaObject* meta = m.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&m, meta->method(i)));
        }
        // Ten one-second ticks with the same station playing and no new song.
        for (int second = 0; second < 10; ++second)
            h.clock.advance(1.0);
        h.settle();
        for (const auto& spy : spies)
            QVERIFY2(spy->isEmpty(), spy->signal().constData());
    }

    // Destroying the model during a refresh leaves the refresh task completed, so nothing is left
    // waiting on it.
    void aModelGoneDuringARefreshLeavesNothingBehind() {
        ModelHarness h;
        h.markSeeded();
        h.make();
        h.m().refresh();
        std::optional<Task<Done>> refresh = h.m().refreshTask();
        h.model.reset();
        QVERIFY(refresh->isDone());
    }
};

QTEST_MAIN(RadioModelTest)
#include "test_radio_model.moc"
