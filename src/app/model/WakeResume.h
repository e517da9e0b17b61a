#pragma once

#include "playback/PlaybackState.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// Whether playback comes back when the computer wakes. Before sleeping the
// player pauses; when that pause was the sleep's own (the listener was
// listening), it is remembered by the state it left: its generation and the
// station. Any later act of the listener (play, pause, another station)
// raises the generation, so on waking the remembered state tells whether
// the listener has acted since.
class WakeResume {
public:
    struct Mark {
        std::int64_t generation = 0;
        QString stationId;
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    // Before sleeping: true when the player is to be paused now. A sleep
    // timer that was running counts as the listener's wish for silence, so
    // such a pause is not undone on waking.
    static bool shouldPause(const PlaybackState& state) { return state.wantsPlayback; }
    // After the sleep's pause: remembers it, unless a sleep timer was
    // running. A second notice without a pause keeps the first mark.
    void paused(const PlaybackState& state, const QString& stationId, bool sleepTimerWasRunning);
    // On waking: true when playback is to start again. The mark is used up
    // either way.
    bool shouldResume(const PlaybackState& state, const QString& stationId, bool enabled);

    const std::optional<Mark>& mark() const { return mark_; }

private:
    std::optional<Mark> mark_;
};

}  // namespace orvanta
