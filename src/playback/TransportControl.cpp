/*
 * Drives playback recovery around one PlaybackState. Engine reports, network changes and
 * interruptions all go through changeState, which emits stateChanged only when the state differs,
 * and then ask the Player to connect, clear or announce. Engine reports are dropped unless the
 * state accepts their generation. The ticker that calls tickStep each second exists only after
 * startMonitoring.
 */
#include "playback/TransportControl.h"

#include <QRandomGenerator>

namespace orvanta {

TransportControl::TransportControl(PlaybackEngine& engine, Clock& clock, Player& player,
                                   QObject* parent)
    : QObject(parent), engine_(engine), clock_(clock), player_(player) {
    engine_.setOnEvent(lifetime_.guard([this](const EngineEvent& event, qint64 generation) {
        handleEngineEvent(event, generation);
    }));
}

TransportControl::~TransportControl() {
    lifetime_.end();
}

void TransportControl::start() {
    changeState([&](PlaybackState& state) { state.start(now()); });
}

void TransportControl::pause(PauseReason reason) {
    changeState([&](PlaybackState& state) { state.pause(reason); });
    engine_.stop();
}

void TransportControl::failToStart(const QString& message, bool permanent) {
    changeState([&](PlaybackState& state) {
        // A start failure uses the present generation, so the state accepts it, and a fixed scale
        // of 1.0 with no jitter.
        state.fail(state.generation, message, permanent, std::nullopt, now(), 1.0);
    });
    engine_.stop();
}

void TransportControl::startMonitoring(std::unique_ptr<NetworkWatch> watch) {
    // The ticker doubles as the started flag: a second call returns here, and the watch it passed
    // is destroyed with the argument.
    if (ticker_)
        return;
    monitor_ = std::move(watch);
    if (monitor_)
        monitor_->setOnChange(
            lifetime_.guard([this](bool reachable) { networkChanged(reachable); }));
    ticker_ = std::make_unique<RepeatingTimer>(clock_, 1.0, [this] { tickStep(); });
    ticker_->start();
    // The watch reports changes only; a computer that starts offline has to
    // be told once.
    if (monitor_ && !monitor_->isReachable())
        networkChanged(false);
}

void TransportControl::handleEngineEvent(const EngineEvent& event, qint64 generation) {
    // Reports of a replaced, paused or finally failed attempt are dropped
    // without a trace: the generation is the only order between the engine's
    // callbacks and our own transitions.
    if (!state_.accepts(generation))
        return;
    switch (event.kind) {
        case EngineEvent::Kind::playing:
            changeState([&](PlaybackState& state) { state.markPlaying(generation, now()); });
            player_.announce();
            break;
        case EngineEvent::Kind::buffering:
            changeState([&](PlaybackState& state) { state.markBuffering(generation, now()); });
            player_.announce();
            break;
        case EngineEvent::Kind::failed: {
            const EngineFailure& failure = event.failure;
            // Drawn once per failure; with the default jitter a draw of 0.25 gives 0.95.
            const double delayScale = nextDelayScale();
            changeState([&](PlaybackState& state) {
                state.fail(generation, failure.message, failure.permanent, failure.retryAfter,
                           now(), delayScale);
            });
            engine_.stop();
            player_.clearNowPlaying();
            // Only a permanent failure suggests the station moved; others are left to their
            // scheduled retry.
            if (failure.permanent)
                player_.stationMayHaveMoved();
            player_.announce();
            break;
        }
        case EngineEvent::Kind::metadata:
            player_.streamTitlesChanged(event.fields);
            break;
    }
}

void TransportControl::tickStep() {
    engine_.checkProgress();
    // The phase before the step decides below whether the host is told, so a tick that changes
    // nothing announces nothing.
    const PlaybackPhase before = state_.phase;
    const bool startNow =
        changeState([&](PlaybackState& state) { return state.tick(networkAvailable_, now()); });
    // A true result from tick means a retry is due, and the Player opens it. Otherwise a
    // reconnecting or failed state must have no engine attempt running.
    if (startNow) {
        player_.connectSelected();
    } else if (state_.phase == PlaybackPhase::reconnecting ||
               state_.phase == PlaybackPhase::failed) {
        engine_.stop();
    }
    if (state_.phase != before) {
        if (state_.phase == PlaybackPhase::failed || state_.phase == PlaybackPhase::reconnecting)
            player_.clearNowPlaying();
        player_.announce();
    }
    player_.afterTick();
}

void TransportControl::networkChanged(bool satisfied) {
    // Only the offline-to-online edge retries at once; a repeated reachable report does not
    // restart the attempt.
    if (satisfied && !networkAvailable_) {
        changeState([&](PlaybackState& state) { state.retryNow(now()); });
        player_.networkReturned();
    }
    networkAvailable_ = satisfied;
    // Stepping here applies the new availability without waiting up to a second for the ticker.
    tickStep();
}

void TransportControl::beginInterruption() {
    // Nothing to interrupt when playback is not wanted.
    if (!state_.wantsPlayback)
        return;
    changeState([](PlaybackState& state) { state.interrupt(); });
    engine_.stop();
    player_.clearNowPlaying();
    player_.announce();
}

void TransportControl::endInterruption(bool shouldResume, bool resumeAllowed) {
    const bool startNow = changeState([&](PlaybackState& state) {
        return state.endInterruption(shouldResume, resumeAllowed, now());
    });
    if (startNow)
        player_.connectSelected();
    player_.announce();
}

void TransportControl::mediaServicesReset() {
    changeState([](PlaybackState& state) { state.pause(PauseReason::mediaReset); });
    engine_.resetPlayer();
    player_.clearNowPlaying();
    player_.announce();
}

// An injected jitter replaces the random spread. The default is 0.9 + 0.2 × [0, 1), which lies in
// [0.9, 1.1).
double TransportControl::nextDelayScale() const {
    if (retryJitter_)
        return retryJitter_();
    return 0.9 + 0.2 * QRandomGenerator::global()->generateDouble();
}

}  // namespace orvanta
