#pragma once

#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/NetworkWatch.h"
#include "playback/EngineEvent.h"
#include "playback/PlaybackEngine.h"
#include "playback/PlaybackState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvanta {

// Transport and recovery: the playback state, the engine's reports, the
// once-a-second step that times out hanging attempts and fires retries, and
// the watch on the network that holds retries while the computer is offline.
// What a transition means for the rest of the player (open a connection,
// clear the track, tell the host) is asked of the Player it serves.
class TransportControl final : public QObject {
    Q_OBJECT

public:
    // The rest of the player, as recovery needs it.
    class Player {
    public:
        // Opens a connection for the selected station under the present generation.
        virtual void connectSelected() = 0;
        // Forgets what was on air (the track too).
        virtual void clearNowPlaying() = 0;
        // Tells the host that something changed.
        virtual void announce() = 0;
        // New in-band titles of the current connection.
        virtual void streamTitlesChanged(const StreamSongFields& fields) = 0;
        // A permanent failure: the station may have moved on the catalog server.
        virtual void stationMayHaveMoved() = 0;
        // The network came back.
        virtual void networkReturned() = 0;
        // The end of every once-a-second step.
        virtual void afterTick() = 0;

    protected:
        ~Player() = default;
    };

    TransportControl(PlaybackEngine& engine, Clock& clock, Player& player,
                     QObject* parent = nullptr);
    ~TransportControl() override;

    const PlaybackState& state() const { return state_; }
    bool isNetworkAvailable() const { return networkAvailable_; }
    bool isMonitoring() const { return ticker_ != nullptr; }

    // Changes the state through `change` and signals when it changed.
    template <typename Change>
    auto changeState(Change&& change);

    // A fresh attempt at the listener's request (the connection is opened by
    // the caller).
    void start();
    // Playback is no longer wanted; the engine stops.
    void pause(PauseReason reason);
    // Opens `url` under the present generation / ends the engine's attempt.
    void openConnection(const WebUrl& url) { engine_.play(url, state_.generation); }
    void stopEngine() { engine_.stop(); }
    // The present attempt cannot start: stops the engine. A permanent
    // failure ends in `failed`; otherwise a retry is scheduled.
    void failToStart(const QString& message, bool permanent);

    // Watches `watch` and starts the once-a-second step; a second call
    // changes nothing.
    void startMonitoring(std::unique_ptr<NetworkWatch> watch);
    void handleEngineEvent(const EngineEvent& event, qint64 generation);
    void tickStep();
    void networkChanged(bool satisfied);
    void beginInterruption();
    void endInterruption(bool shouldResume, bool resumeAllowed);
    void mediaServicesReset();

    // The spread of the back-off after engine failures; by default uniform in
    // 0.9…1.1, so that many listeners do not retry in step after an outage.
    void setRetryJitter(std::function<double()> jitter) { retryJitter_ = std::move(jitter); }

signals:
    void stateChanged();

private:
    double now() const { return clock_.now(); }
    double nextDelayScale() const;

    PlaybackEngine& engine_;
    Clock& clock_;
    Player& player_;
    PlaybackState state_;
    std::function<double()> retryJitter_;
    std::unique_ptr<NetworkWatch> monitor_;
    bool networkAvailable_ = true;
    std::unique_ptr<RepeatingTimer> ticker_;

    Lifetime lifetime_;
};

template <typename Change>
auto TransportControl::changeState(Change&& change) {
    const PlaybackState before = state_;
    if constexpr (std::is_void_v<decltype(change(state_))>) {
        change(state_);
        if (!(state_ == before))
            emit stateChanged();
    } else {
        auto result = change(state_);
        if (!(state_ == before))
            emit stateChanged();
        return result;
    }
}

}  // namespace orvanta
