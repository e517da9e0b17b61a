/*
 * Keeps at most one mark of a sleep's pause and uses it up on waking.
 */
#include "app/model/WakeResume.h"

namespace orvanta {

void WakeResume::paused(const PlaybackState& state, const QString& stationId,
                        bool sleepTimerWasRunning) {
    if (sleepTimerWasRunning) {
        // A running sleep timer also erases any older mark.
        mark_.reset();
        return;
    }
    mark_ = Mark{state.generation, stationId};
}

bool WakeResume::shouldResume(const PlaybackState& state, const QString& stationId, bool enabled) {
    // Cleared before the test, so one mark resumes at most once.
    const std::optional<Mark> mark = std::exchange(mark_, std::nullopt);
    return enabled && mark && !state.wantsPlayback && state.phase == PlaybackPhase::paused &&
           mark->generation == state.generation && mark->stationId == stationId;
}

}  // namespace orvanta
