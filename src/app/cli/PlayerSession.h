#pragma once

#include "playback/PlaybackCoordinator.h"

#include <QJsonObject>

#include <functional>
#include <optional>

namespace orvanta {
class RadioPlaybackEngine;
}

namespace orvanta::cli {

// What the playing commands print at every announced change: the line
// described in their --help.
QJsonObject announceLine(const PlaybackCoordinator& coordinator, const RadioPlaybackEngine* engine,
                         double seconds);

// Runs the event loop until `seconds` have passed (none: no limit), Ctrl+C or
// SIGTERM; then calls `stop` and ends with status 0. Something else may end
// the loop first with QCoreApplication::exit.
int runUntilStopped(std::optional<double> seconds, const std::function<void()>& stop);

}  // namespace orvanta::cli
