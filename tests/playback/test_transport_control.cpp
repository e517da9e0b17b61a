/*
 * Tests how PlaybackCoordinator drives the playback engine through failures, back-off, timeouts,
 * network loss, interruptions and catalog refreshes, using the harness's fake engine, clock and
 * network watch. Each engine report carries a generation, and reports from an older generation
 * must change nothing. A failure raises the generation, and so does the retry after it (1 to 2 to
 * 3 in the first test). Advancing the clock runs the once-a-second tick, which the tests observe
 * through stop calls, progress checks and plays. Listening sets up the common start: one personal
 * station selected and connecting under generation 1.
 */
#include "CoordinatorHarness.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// The transient failure's message; tests expect it to come back unchanged as the state's
// lastError.
const QString lost = u"Втрачено з’єднання зі станцією"_s;

// The first field is false, against true in permanentFailure, which sets transient against
// permanent; retryAfter is a delay in seconds requested for the retry.
EngineEvent transientFailure(std::optional<double> retryAfter = {}) {
    return EngineEvent::failed(EngineFailure{false, lost, retryAfter});
}

EngineEvent permanentFailure() {
    return EngineEvent::failed(EngineFailure{true, u"Станцію не знайдено"_s, std::nullopt});
}

// Refuses every address inside play itself, as the engine does when the
// stream check fails before any network traffic.
class RefusingEngine final : public PlaybackEngine {
public:
    // Wraps the harness's fake engine, so plays and calls are still recorded there while the
    // refusal comes from this wrapper.
    RefusingEngine(FakePlaybackEngine& inner, EngineFailure failure)
        : inner_(inner), failure_(std::move(failure)) {}

    float volume() const override { return inner_.volume(); }
    void setVolume(float volume) override { inner_.setVolume(volume); }
    bool isMuted() const override { return inner_.isMuted(); }
    void setMuted(bool muted) override { inner_.setMuted(muted); }
    const EventHandler& onEvent() const override { return inner_.onEvent(); }
    void setOnEvent(EventHandler handler) override { inner_.setOnEvent(std::move(handler)); }
    std::shared_ptr<AudioSpectrumBuffer> spectrum() const override { return nullptr; }
    // Records the play first, then reports the failure under the same generation before returning,
    // so the coordinator learns of the failure while it is still inside its own play call.
    void play(const WebUrl& url, qint64 generation) override {
        inner_.play(url, generation);
        inner_.report(EngineEvent::failed(failure_), generation);
    }
    void stop() override { inner_.stop(); }
    void resetPlayer() override { inner_.resetPlayer(); }
    void checkProgress() override { inner_.checkProgress(); }
    void setSpectrumActive(bool) override {}

private:
    FakePlaybackEngine& inner_;
    EngineFailure failure_;
};

// A harness with one personal station, monitoring started and the station
// connecting under generation 1.
struct Listening : CoordinatorHarness {
    // The station is stored before make() so the coordinator starts with it, and it is selected
    // after startMonitoring() so its first attempt runs under generation 1 with the tick running.
    explicit Listening(PlaybackCoordinator::Options options = {}) {
        storePersonal({alpha});
        make(std::move(options));
        startMonitoring();
        c().select(alpha.stationId());
    }
};

}  // namespace

class TransportControlTest : public QObject {
    Q_OBJECT

private slots:
    void staleEngineEventsChangeNothing() {
        Listening h;
        h.engine.report(transientFailure(), 1);
        // The failure alone moves the generation to 2, before any retry has started.
        QCOMPARE(h.state().generation, 2);
        h.clock.advance(1.0);  // the retry opens generation 3
        QCOMPARE(h.engine.plays.last().generation, 3);

        // Captures log lines from here on, so the empty check below proves that the stale reports
        // logged nothing.
        PlaybackLog log;
        // Generation 2 belonged to the wait that ended when retry 3 opened, so this playing report
        // is stale, as is the failure under 1.
        h.engine.report(EngineEvent::playing(), 2);
        h.engine.report(transientFailure(), 1);
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        QVERIFY(log.lines.isEmpty());

        h.engine.report(EngineEvent::playing(), 3);
        QCOMPARE(h.state().phase, PlaybackPhase::playing);
        QCOMPARE(log.lines, QStringList{u"phase=playing attempt=1 generation=3"_s});
    }

    void failureStopsTheEngineAndWaitsForTheBackOff() {
        Listening h;
        // With this scale the first retry is expected 1.1 s after the failure; ticks fall on whole
        // seconds, so the retry fires at the 2 s tick and not at the 1 s tick.
        h.delayScale = 1.1;
        const double failedAt = h.clock.now();
        // Clears recorded calls so only what the failure itself causes is checked.
        h.engine.forget();

        h.engine.report(transientFailure(), 1);

        QCOMPARE(h.state().phase, PlaybackPhase::reconnecting);
        QCOMPARE(h.state().lastError, std::optional<QString>(lost));
        QCOMPARE(*h.state().retryAt, failedAt + 1.1);
        QCOMPARE(h.engine.calls, QStringList{u"stop"_s});
        QVERIFY(!h.c().currentTrack());
        h.clock.advance(1.0);
        QVERIFY(h.engine.plays.isEmpty());
        h.clock.advance(1.0);
        QCOMPARE(h.engine.plays.size(), 1);
    }

    void serverRequestedDelayIsHonoured() {
        Listening h;
        h.engine.forget();
        // A 30 s delay requested with the failure replaces the back-off: nothing at 29 s, a play
        // at 30 s.
        h.engine.report(transientFailure(30.0), 1);
        h.clock.advance(29.0);
        QVERIFY(h.engine.plays.isEmpty());
        h.clock.advance(1.0);
        QCOMPARE(h.engine.plays.size(), 1);
    }

    void reconnectingStopsTheEngineEveryTick() {
        Listening h;
        h.engine.report(transientFailure(5.0), 1);
        // forget comes after the report, so the recorded calls are only the tick's: ticks 1–4 stop
        // the engine again while waiting, and tick 5 plays.
        h.engine.forget();
        h.clock.advance(5.0);
        QCOMPARE(h.engine.calls,
                 (QStringList{u"stop"_s, u"stop"_s, u"stop"_s, u"stop"_s, u"play"_s}));
        // One progress check per tick, the tick that plays included.
        QCOMPARE(h.engine.progressChecks, 5);
    }

    void permanentFailureReloadsTheCatalogOnce_data() {
        QTest::addColumn<bool>("loadRunning");
        QTest::newRow("no load running") << false;
        QTest::newRow("a load already running") << true;
    }

    void permanentFailureReloadsTheCatalogOnce() {
        QFETCH(bool, loadRunning);
        Listening h;
        // Starts a catalog load without awaiting it, so the permanent failure meets a load already
        // running.
        if (loadRunning)
            detach(h.c().loadCatalog());
        h.engine.forget();

        h.engine.report(permanentFailure(), 1);

        QCOMPARE(h.state().phase, PlaybackPhase::failed);
        QVERIFY(!h.state().wantsPlayback);
        QCOMPARE(h.engine.calls, QStringList{u"stop"_s});
        // One fetch in both rows: the failure starts a load only when none is running, and the
        // running load is not doubled.
        QCOMPARE(h.api.fetches, 1);
        QVERIFY(h.c().isLoading());
    }

    void failureWhileOpeningStartsNoNowPlaying_data() {
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<PlaybackPhase>("phase");
        QTest::newRow("transient") << false << PlaybackPhase::reconnecting;
        QTest::newRow("permanent") << true << PlaybackPhase::failed;
    }

    void failureWhileOpeningStartsNoNowPlaying() {
        QFETCH(bool, permanent);
        QFETCH(PlaybackPhase, phase);
        CoordinatorHarness h;
        const PersonalStation onSpotify =
            personal(u"000000000015"_s, u"Spotify"_s, onCatalog(u"/spotify"_s));
        h.storePersonal({onSpotify});
        RefusingEngine engine(h.engine, EngineFailure{permanent, lost, std::nullopt});
        // Built directly around RefusingEngine, so each play fails inside the call while h.engine
        // still records it.
        PlaybackCoordinator c(engine, h.api, h.clock, h.preferences, h.photos);
        // The station already has a metadata key, so the empty nowPlayingIds below comes from the
        // failure during opening, not from a station without now-playing data.
        QVERIFY(c.metadataKey(*c.station()));

        c.select(onSpotify.stationId());

        QCOMPARE(h.engine.plays.size(), 1);
        QCOMPARE(c.state().phase, phase);
        QVERIFY(h.api.nowPlayingIds.isEmpty());
    }

    void attemptWithoutSoundTimesOut() {
        Listening h;
        h.engine.forget();
        // With no playing report, the attempt times out at 15 s with its own error text, not the
        // lost-connection one.
        h.clock.advance(15.0);
        QCOMPARE(h.state().phase, PlaybackPhase::reconnecting);
        QCOMPARE(h.state().lastError, std::optional<QString>(u"З’єднання не відповідає"_s));
        QCOMPARE(h.engine.calls, QStringList{u"stop"_s});
        h.clock.advance(1.0);
        QCOMPARE(h.engine.plays.size(), 1);
        // The retry at the next tick counts as attempt 1.
        QCOMPARE(h.state().retryAttempt, 1);
    }

    void dueRetryWaitsForTheNetworkAndFiresWhenItReturns() {
        Listening h;
        // Turning on library sync makes one request at once; reconnecting after the outage is
        // expected to make a second.
        h.enableLibrarySync();
        QCOMPARE(h.library->requests, 1);
        h.engine.report(EngineEvent::playing(), 1);
        h.engine.forget();

        h.network->set(false);
        QCOMPARE(h.state().phase, PlaybackPhase::playing);  // losing the path alone stops nothing
        QVERIFY(h.engine.calls.isEmpty());

        h.engine.report(transientFailure(), 1);
        // The retry is due well within these 10 s, but it waits while the network is down.
        h.clock.advance(10.0);
        QVERIFY(h.engine.plays.isEmpty());
        QCOMPARE(h.state().phase, PlaybackPhase::reconnecting);

        // Restoring the network fires the due retry at once, without waiting for a tick, under the
        // current generation.
        h.network->set(true);
        QCOMPARE(h.engine.plays.size(), 1);
        QCOMPARE(h.engine.plays.last().generation, h.state().generation);
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        QCOMPARE(h.library->requests, 2);
    }

    void offlineEpisodeEndsAfterTheRecoveryWindow() {
        Listening h;
        h.network->set(false);
        h.engine.report(transientFailure(), 1);
        // While offline, reconnecting lasts until 120 s after the failure; then the state becomes
        // failed and keeps the lost-connection error.
        h.clock.advance(119.0);
        QCOMPARE(h.state().phase, PlaybackPhase::reconnecting);
        h.clock.advance(1.0);
        QCOMPARE(h.state().phase, PlaybackPhase::failed);
        QCOMPARE(h.state().lastError, std::optional<QString>(lost));
    }

    void catalogRefreshSchedule_data() {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("loads");
        // The counts are one first load plus one per full period inside 125 s: 1 + 4 at 30 s and 1
        // + 2 at 60 s.
        QTest::newRow("list on screen: every 30 s") << true << false << 5;
        QTest::newRow("list on screen while playing: every 30 s") << true << true << 5;
        QTest::newRow("hidden and idle: never") << false << false << 0;
        QTest::newRow("hidden while playing: every 60 s") << false << true << 3;
    }

    void catalogRefreshSchedule() {
        QFETCH(bool, visible);
        QFETCH(bool, playing);
        QFETCH(int, loads);
        CoordinatorHarness h;
        h.storePersonal({alpha});
        h.api.autoAnswer = catalogOf({});
        h.make();
        h.c().setCatalogVisible(visible);
        h.startMonitoring();
        if (playing) {
            h.c().select(alpha.stationId());
            h.engine.report(EngineEvent::playing(), 1);
        }
        h.clock.advance(125.0);  // ticks at 1 … 125 s
        QCOMPARE(h.api.fetches, loads);
    }

    void monitoringStartsOnce() {
        CoordinatorHarness h;
        h.make();
        QVERIFY(!h.c().isMonitoring());
        h.startMonitoring();
        FakeNetworkWatch* first = h.network;
        h.startMonitoring();
        // A second startMonitoring keeps the same network watch, and three seconds give three
        // progress checks, so only one tick runs.
        QCOMPARE(h.network, first);
        h.clock.advance(3.0);
        QCOMPARE(h.engine.progressChecks, 3);
    }

    void interruptionEndsInResumeOrPause() {
        Listening h;
        h.engine.report(EngineEvent::playing(), 1);
        h.engine.forget();

        h.c().beginInterruption();
        QCOMPARE(h.state().phase, PlaybackPhase::interrupted);
        QCOMPARE(h.engine.calls, QStringList{u"stop"_s});
        // A playing report under the interruption's new generation leaves the phase at
        // interrupted.
        h.engine.report(EngineEvent::playing(), 2);  // the interruption holds
        QCOMPARE(h.state().phase, PlaybackPhase::interrupted);

        // With both flags true, the end of the interruption reconnects under a fresh generation;
        // with the second flag false it leaves playback paused for the user.
        h.c().endInterruption(true, true);
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
        QCOMPARE(h.engine.plays.last().generation, h.state().generation);

        h.c().beginInterruption();
        h.c().endInterruption(true, false);
        QCOMPARE(h.state().phase, PlaybackPhase::paused);
        QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::user));
    }

    void interruptionMadeStaleByAPauseResumesNothing() {
        Listening h;
        h.c().beginInterruption();
        // A pause during the interruption makes its end resume nothing.
        h.c().pause(PauseReason::user);
        h.engine.forget();
        h.c().endInterruption(true, true);
        QCOMPARE(h.state().phase, PlaybackPhase::paused);
        QVERIFY(h.engine.plays.isEmpty());
    }

    void catalogMoveDuringAnInterruptionWaitsForItsEnd() {
        CoordinatorHarness h;
        PlaybackCoordinator::Options options;
        options.showsServerStations = true;
        h.make(std::move(options));
        Task<Done> first = h.c().loadCatalog();
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)}));
        h.c().select(u"worship"_s);
        h.engine.report(EngineEvent::playing(), h.state().generation);
        h.c().beginInterruption();
        h.engine.forget();

        Task<Done> second = h.c().loadCatalog();
        // The catalog moves the selected station to a new path while playback is interrupted; no
        // play may start until the interruption ends, and the play then goes to the new address.
        h.api.answer(catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship-hd"_s)}));

        QCOMPARE(h.state().phase, PlaybackPhase::interrupted);
        QVERIFY(h.engine.plays.isEmpty());
        h.c().endInterruption(true, true);
        QCOMPARE(
            h.engine.plays,
            (QList<FakePlaybackEngine::Play>{{onCatalog(u"/worship-hd"_s), h.state().generation}}));
    }

    void mediaServicesResetReplacesThePlayer() {
        Listening h;
        h.engine.forget();
        // A media-services reset is expected to replace the player only through resetPlayer, with
        // no stop or play, and to pause with the mediaReset reason.
        h.c().mediaServicesReset();
        QCOMPARE(h.state().phase, PlaybackPhase::paused);
        QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::mediaReset));
        QCOMPARE(h.engine.calls, QStringList{u"resetPlayer"_s});
    }

    void eventsAfterTheCoordinatorIsGoneAreIgnored() {
        Listening h;
        // Destroys the coordinator while the engine and clock live on; later reports and ticks
        // must reach nothing, and no timer may remain.
        h.coordinator.reset();
        h.engine.report(EngineEvent::playing(), 1);
        h.clock.advance(5.0);
        QCOMPARE(h.clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TransportControlTest)
#include "test_transport_control.moc"
