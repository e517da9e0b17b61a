/*
 * Tests the PlaybackState record on its own: its phase, its wish to play, a generation counter and
 * the timing and retry fields, changed by start, pause, markPlaying, markBuffering, fail,
 * interrupt, endInterruption and tick. Helpers build states by running real transitions. Each test
 * applies one more step and compares the whole record with an expected copy, so any field changed
 * by mistake fails the comparison. The generation ties engine reports to one connection:
 * transitions that stop or restart playback advance it, and reports carrying an older or newer
 * generation, or arriving in a phase that holds playback, are expected to leave the state
 * untouched.
 */
#include "PlaybackStatePrinting.h"
#include "playback/PlaybackState.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// Error text used as lastError and as the failure message throughout.
const QString kRefused = QStringLiteral("Сервер відхилив з’єднання");

// A state that has been through a bit of everything, to show that an
// operation sets or keeps each field as it should.
PlaybackState wornState() {
    PlaybackState state;
    state.phase = PlaybackPhase::failed;
    state.wantsPlayback = false;
    state.generation = 41;
    state.retryAttempt = 5;
    state.retryAt = 70.0;
    state.recoveryStartedAt = 3.0;
    state.attemptStartedAt = 60.0;
    state.stableSince = 50.0;
    state.pauseReason = PauseReason::routeLost;
    state.lastError = kRefused;
    state.interruptedGeneration = 40;
    return state;
}

// A freshly started state: connecting, wanting playback, with both timers at now.
PlaybackState startedAt(double now) {
    PlaybackState state;
    state.start(now);
    return state;
}

// Starts one second earlier. markPlaying then clears attemptStartedAt, sets stableSince to now and
// leaves recoveryStartedAt at now - 1.
PlaybackState playingSince(double now) {
    PlaybackState state = startedAt(now - 1.0);
    state.markPlaying(state.generation, now);
    return state;
}

// Playing since 5.0, then interrupted. This advances the generation and records it as the
// interrupted one.
PlaybackState interruptedWhilePlaying() {
    PlaybackState state = playingSince(5.0);
    state.interrupt();
    return state;
}

}  // namespace

class PlaybackStateTest : public QObject {
    Q_OBJECT

private slots:
    void phaseRawValueIsTheCaseName_data() {
        QTest::addColumn<PlaybackPhase>("phase");
        QTest::addColumn<QString>("raw");
        QTest::newRow("idle") << PlaybackPhase::idle << "idle";
        QTest::newRow("connecting") << PlaybackPhase::connecting << "connecting";
        QTest::newRow("playing") << PlaybackPhase::playing << "playing";
        QTest::newRow("buffering") << PlaybackPhase::buffering << "buffering";
        QTest::newRow("reconnecting") << PlaybackPhase::reconnecting << "reconnecting";
        QTest::newRow("paused") << PlaybackPhase::paused << "paused";
        QTest::newRow("interrupted") << PlaybackPhase::interrupted << "interrupted";
        QTest::newRow("failed") << PlaybackPhase::failed << "failed";
    }
    // rawValue must give exactly the case name for every phase.
    void phaseRawValueIsTheCaseName() {
        QFETCH(PlaybackPhase, phase);
        QFETCH(QString, raw);
        QCOMPARE(rawValue(phase), raw);
    }

    void pauseReasonNameIsTheCaseName_data() {
        QTest::addColumn<PauseReason>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user") << PauseReason::user << "user";
        QTest::newRow("routeLost") << PauseReason::routeLost << "routeLost";
        QTest::newRow("catalog") << PauseReason::catalog << "catalog";
        QTest::newRow("mediaReset") << PauseReason::mediaReset << "mediaReset";
    }
    // name must give exactly the case name for every pause reason.
    void pauseReasonNameIsTheCaseName() {
        QFETCH(PauseReason, reason);
        QFETCH(QString, expected);
        QCOMPARE(name(reason), expected);
    }

    // Views read the record through its meta-object: the phase and the pause
    // reason as enumerations, absent values as empty ones.
    void viewsReadTheRecordThroughItsProperties() {
        // A failed state paused for routeLost: not wanting playback, with retryAttempt back at 0
        // and lastError still the refusal text.
        PlaybackState state;
        state.start(1.0);
        state.fail(state.generation, kRefused, true, std::nullopt, 2.0, 1.0);
        state.pause(PauseReason::routeLost);
        const QMetaObject& meta = PlaybackState::staticMetaObject;
        auto read = [&](const char* property) {
            return meta.property(meta.indexOfProperty(property)).readOnGadget(&state);
        };
        // Enumeration properties read both as the typed value and as the case-name string.
        QCOMPARE(read("phase").value<PlaybackPhase>(), PlaybackPhase::paused);
        QCOMPARE(read("phase").toString(), u"paused"_s);
        QCOMPARE(read("wantsPlayback").toBool(), false);
        QCOMPARE(read("generation").toLongLong(), state.generation);
        QCOMPARE(read("retryAttempt").toLongLong(), 0);
        QCOMPARE(read("pauseReason").value<PauseReason>(), PauseReason::routeLost);
        QCOMPARE(read("pauseReason").toString(), u"routeLost"_s);
        QCOMPARE(read("lastError").toString(), kRefused);

        // An unset pause reason reads as an invalid QVariant; an unset lastError reads as an empty
        // string.
        const PlaybackState fresh;
        QVERIFY(!meta.property(meta.indexOfProperty("pauseReason")).readOnGadget(&fresh).isValid());
        QVERIFY(meta.property(meta.indexOfProperty("lastError"))
                    .readOnGadget(&fresh)
                    .toString()
                    .isEmpty());
    }

    void aFreshStateIsIdleAndWantsNothing() {
        const PlaybackState state;
        QCOMPARE(state.phase, PlaybackPhase::idle);
        QVERIFY(!state.wantsPlayback);
        QCOMPARE(state.generation, 0);
        QCOMPARE(state.retryAttempt, 0);
        QVERIFY(!state.retryAt && !state.recoveryStartedAt && !state.attemptStartedAt);
        QVERIFY(!state.stableSince && !state.pauseReason && !state.lastError);
        QVERIFY(!state.interruptedGeneration);
        // Even generation 0, the state's own, is not accepted while idle and not wanting playback.
        QVERIFY(!state.accepts(0));
        QCOMPARE(PlaybackState::timeoutMessage, QStringLiteral("З’єднання не відповідає"));
    }

    // start resets every field to its default except the generation, which goes from 41 to 42. It
    // sets both timers to 100 and wants playback, so only reports for 42 are accepted afterwards.
    void startBeginsAFreshEpisodeFromAnyState() {
        PlaybackState state = wornState();
        state.start(100.0);

        PlaybackState expected;
        expected.phase = PlaybackPhase::connecting;
        expected.wantsPlayback = true;
        expected.generation = 42;
        expected.recoveryStartedAt = 100.0;
        expected.attemptStartedAt = 100.0;
        QCOMPARE(state, expected);
        QVERIFY(state.accepts(42));
        QVERIFY(!state.accepts(41));
    }

    // pause advances the generation from 41 to 42, so reports from the paused connection are
    // rejected. It clears the retry time, the attempt timer, the stable stretch and the
    // interruption, and stops wanting playback.
    void pauseStopsButKeepsTheEpisodeRecord() {
        PlaybackState state = wornState();
        state.phase = PlaybackPhase::reconnecting;
        state.wantsPlayback = true;
        state.pause(PauseReason::mediaReset);

        PlaybackState expected = wornState();
        expected.phase = PlaybackPhase::paused;
        expected.generation = 42;
        expected.pauseReason = PauseReason::mediaReset;
        expected.retryAt.reset();
        expected.attemptStartedAt.reset();
        expected.stableSince.reset();
        expected.interruptedGeneration.reset();
        // retryAttempt, recoveryStartedAt and lastError stay as they were.
        QCOMPARE(state, expected);
    }

    // The first markPlaying at 2.0 clears lastError and the attempt timer. The second, at 5.0,
    // must not move stableSince, and recoveryStartedAt stays at 0.0.
    void playingStartsTheStableStretchOnce() {
        PlaybackState state = startedAt(0.0);
        state.lastError = kRefused;
        state.markPlaying(state.generation, 2.0);
        state.markPlaying(state.generation, 5.0);

        PlaybackState expected = startedAt(0.0);
        expected.phase = PlaybackPhase::playing;
        expected.attemptStartedAt.reset();
        expected.stableSince = 2.0;  // the repeated report keeps the first instant
        // The episode stays open until the play has been stable.
        QCOMPARE(state, expected);
    }

    void aStallAfterPlayingStartsTheStallClock_data() {
        QTest::addColumn<std::optional<double>>("episodeStart");
        QTest::addColumn<std::optional<double>>("expectedEpisodeStart");
        QTest::newRow("episode still open")
            << std::optional<double>(0.0) << std::optional<double>(0.0);
        QTest::newRow("episode ended by stable play")
            << std::optional<double>() << std::optional<double>(40.0);
    }
    // A stall at 40 sets the attempt timer to 40 and ends the stable stretch. It keeps an open
    // episode's start (0.0) but opens a new episode at 40 when stable play had already closed it.
    void aStallAfterPlayingStartsTheStallClock() {
        QFETCH(std::optional<double>, episodeStart);
        QFETCH(std::optional<double>, expectedEpisodeStart);
        PlaybackState state = playingSince(1.0);
        state.recoveryStartedAt = episodeStart;
        state.markBuffering(state.generation, 40.0);

        PlaybackState expected = playingSince(1.0);
        expected.phase = PlaybackPhase::buffering;
        expected.attemptStartedAt = 40.0;
        expected.stableSince.reset();
        expected.recoveryStartedAt = expectedEpisodeStart;
        QCOMPARE(state, expected);

        // Back to sound: a new stable stretch begins.
        state.markPlaying(state.generation, 42.0);
        QCOMPARE(state.phase, PlaybackPhase::playing);
        QCOMPARE(state.stableSince, std::optional<double>(42.0));
        QVERIFY(!state.attemptStartedAt);
    }

    // Reports that are not current (older generation, no wish to play, a
    // phase that holds playback, or a stall before any sound) change nothing.
    void reportsThatAreNotCurrentChangeNothing_data() {
        QTest::addColumn<PlaybackState>("before");
        QTest::addColumn<PlaybackStep>("report");

        // Fixtures for the rows. failed and reconnecting differ only in fail's boolean argument;
        // per the row names, the reconnecting state's failed attempt ran one generation behind its
        // current one.
        const PlaybackState playing = playingSince(5.0);
        const std::int64_t current = playing.generation;
        PlaybackState paused = playing;
        paused.pause(PauseReason::user);
        PlaybackState failed = startedAt(0.0);
        failed.fail(failed.generation, kRefused, true, std::nullopt, 1.0, 1.0);
        PlaybackState reconnecting = startedAt(0.0);
        reconnecting.fail(reconnecting.generation, kRefused, false, std::nullopt, 1.0, 1.0);
        const PlaybackState interrupted = interruptedWhilePlaying();
        const PlaybackState connecting = startedAt(0.0);
        const PlaybackState idle;

        // Each helper wraps one report for a given generation, always at time 9.0, as a step the
        // data table can carry.
        const auto playingAt = [](std::int64_t generation) {
            return PlaybackStep([generation](PlaybackState& s) { s.markPlaying(generation, 9.0); });
        };
        const auto stallAt = [](std::int64_t generation) {
            return PlaybackStep(
                [generation](PlaybackState& s) { s.markBuffering(generation, 9.0); });
        };
        const auto failureAt = [](std::int64_t generation) {
            return PlaybackStep([generation](PlaybackState& s) {
                s.fail(generation, kRefused, false, std::nullopt, 9.0, 1.0);
            });
        };

        QTest::newRow("playing of the generation before a pause") << paused << playingAt(current);
        QTest::newRow("playing of the current generation while paused")
            << paused << playingAt(paused.generation);
        QTest::newRow("playing of the failed attempt while reconnecting")
            << reconnecting << playingAt(reconnecting.generation - 1);
        QTest::newRow("playing while failed") << failed << playingAt(failed.generation);
        QTest::newRow("playing while interrupted")
            << interrupted << playingAt(interrupted.generation);
        QTest::newRow("playing before any start") << idle << playingAt(0);
        QTest::newRow("stall of an older generation") << playing << stallAt(current - 1);
        QTest::newRow("stall while connecting") << connecting << stallAt(connecting.generation);
        QTest::newRow("stall while reconnecting")
            << reconnecting << stallAt(reconnecting.generation);
        QTest::newRow("stall while paused") << paused << stallAt(paused.generation);
        QTest::newRow("failure of an older generation") << playing << failureAt(current - 1);
        QTest::newRow("failure of a newer generation") << playing << failureAt(current + 1);
        QTest::newRow("failure while paused") << paused << failureAt(paused.generation);
        QTest::newRow("failure while failed") << failed << failureAt(failed.generation);
        QTest::newRow("failure while interrupted")
            << interrupted << failureAt(interrupted.generation);
    }
    void reportsThatAreNotCurrentChangeNothing() {
        QFETCH(PlaybackState, before);
        QFETCH(PlaybackStep, report);
        // The state must compare equal to before, field by field, after the report.
        PlaybackState state = before;
        report(state);
        QCOMPARE(state, before);
    }

    void interruptionHoldsPlaybackAndStaysWanted() {
        PlaybackState state = playingSince(5.0);
        state.retryAttempt = 2;
        state.recoveryStartedAt = 0.0;
        // interrupt advances the generation and records it as interruptedGeneration. It switches
        // to interrupted and ends the stable stretch, while keeping the retry count, the episode
        // start and the wish to play.
        state.interrupt();

        PlaybackState expected = playingSince(5.0);
        expected.retryAttempt = 2;
        expected.recoveryStartedAt = 0.0;
        expected.generation += 1;
        expected.interruptedGeneration = expected.generation;
        expected.phase = PlaybackPhase::interrupted;
        expected.stableSince.reset();
        QCOMPARE(state, expected);
        QVERIFY(state.wantsPlayback);

        // The held state waits: no time-outs, no window, however long it lasts.
        QVERIFY(!state.tick(true, 500.0));
        QCOMPARE(state, expected);
    }

    void interruptionWithoutWishToPlayIsIgnored_data() {
        QTest::addColumn<PlaybackState>("before");
        PlaybackState paused = playingSince(5.0);
        paused.pause(PauseReason::routeLost);
        PlaybackState failed = startedAt(0.0);
        failed.fail(failed.generation, kRefused, true, std::nullopt, 1.0, 1.0);
        // Neither an idle, a paused nor a failed state wants playback, so interrupt leaves each
        // exactly as it was.
        QTest::newRow("idle") << PlaybackState();
        QTest::newRow("paused") << paused;
        QTest::newRow("failed") << failed;
    }
    void interruptionWithoutWishToPlayIsIgnored() {
        QFETCH(PlaybackState, before);
        PlaybackState state = before;
        state.interrupt();
        QCOMPARE(state, before);
    }

    void endOfInterruptionResumesOnlyWhenBothAgree_data() {
        QTest::addColumn<bool>("shouldResume");
        QTest::addColumn<bool>("resumeAllowed");
        QTest::newRow("resume") << true << true;
        QTest::newRow("system says no") << false << true;
        QTest::newRow("not allowed") << true << false;
        QTest::newRow("neither") << false << false;
    }
    void endOfInterruptionResumesOnlyWhenBothAgree() {
        QFETCH(bool, shouldResume);
        QFETCH(bool, resumeAllowed);
        PlaybackState state = interruptedWhilePlaying();
        const PlaybackState before = state;
        // Resumes only when both flags are true, and reconnect tells the caller whether to connect
        // again.
        const bool reconnect = state.endInterruption(shouldResume, resumeAllowed, 80.0);

        PlaybackState expected = before;
        if (shouldResume && resumeAllowed) {
            // Resuming equals a fresh start at 80: a second generation bump, connecting, and an
            // episode beginning at 80.
            expected.start(80.0);
        } else {
            // Otherwise the interruption turns into a user pause: generation bumped again, no wish
            // to play, interruption cleared.
            expected.generation += 1;
            expected.phase = PlaybackPhase::paused;
            expected.wantsPlayback = false;
            expected.pauseReason = PauseReason::user;
            expected.interruptedGeneration.reset();
        }
        QCOMPARE(reconnect, shouldResume && resumeAllowed);
        QCOMPARE(state, expected);
        if (reconnect) {
            QCOMPARE(state.phase, PlaybackPhase::connecting);
            QCOMPARE(state.generation, before.generation + 1);
            QCOMPARE(state.recoveryStartedAt, std::optional<double>(80.0));
        }
    }

    // Any transition since the interruption began makes its end stale.
    void aStaleEndOfInterruptionChangesNothing_data() {
        QTest::addColumn<PlaybackStep>("meanwhile");
        QTest::newRow("paused during the interruption")
            << PlaybackStep([](PlaybackState& s) { s.pause(PauseReason::user); });
        QTest::newRow("started during the interruption")
            << PlaybackStep([](PlaybackState& s) { s.start(30.0); });
        // The first end, which pauses, returns false; a second end afterwards finds no
        // interruption left.
        QTest::newRow("interruption already ended") << PlaybackStep(
            [](PlaybackState& s) { QVERIFY(!s.endInterruption(false, true, 30.0)); });
    }
    void aStaleEndOfInterruptionChangesNothing() {
        QFETCH(PlaybackStep, meanwhile);
        PlaybackState state = interruptedWhilePlaying();
        meanwhile(state);
        const PlaybackState before = state;
        // Whatever happened meanwhile, ending the interruption now returns false and leaves the
        // state exactly as before.
        QVERIFY(!state.endInterruption(true, true, 40.0));
        QCOMPARE(state, before);
    }

    void aSecondInterruptionTakesOver() {
        PlaybackState state = interruptedWhilePlaying();
        // The second interrupt moves interruptedGeneration to the new generation, so ending it
        // still resumes.
        state.interrupt();
        QCOMPARE(state.interruptedGeneration, std::optional<std::int64_t>(state.generation));
        QVERIFY(state.endInterruption(true, true, 50.0));
        QCOMPARE(state.phase, PlaybackPhase::connecting);
    }
};

QTEST_GUILESS_MAIN(PlaybackStateTest)
#include "test_playback_state.moc"
