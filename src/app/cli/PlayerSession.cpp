/*
 * Keeps a playing command alive and describes its state. runUntilStopped runs the Qt event loop
 * until a time limit, SIGINT or SIGTERM; announceLine builds the JSON object printed at each
 * change. Signals reach the loop through a pipe: the handler writes one byte, and a socket
 * notifier on the read end wakes the loop. The loop then calls the caller's stop action and exits
 * with 0.
 */
#include "cli/PlayerSession.h"

#include "cli/JsonOutput.h"
#include "engine/RadioPlaybackEngine.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>
#include <csignal>

namespace orvanta::cli {

namespace {

// Signal handlers may only write to a pipe; the event loop reads it.
int interruptPipe[2] = {-1, -1};

void onInterrupt(int) {
    const char byte = 1;
    // The result is ignored, since a signal handler has nowhere to report a failed write.
    [[maybe_unused]] auto written = ::write(interruptPipe[1], &byte, 1);
}

}  // namespace

QJsonObject announceLine(const PlaybackCoordinator& coordinator, const RadioPlaybackEngine* engine,
                         double seconds) {
    const PlaybackState& state = coordinator.state();
    const std::optional<RadioTrack>& track = coordinator.currentTrack();
    const bool attempting = state.phase == PlaybackPhase::connecting ||
                            state.phase == PlaybackPhase::playing ||
                            state.phase == PlaybackPhase::buffering;
    // The path is reported only while a connection is being attempted or held and an engine was
    // passed; otherwise it stays null.
    QJsonValue path = QJsonValue::Null;
    if (attempting && engine)
        path = engine->isOnLivePath() ? QStringLiteral("live") : QStringLiteral("platform");
    // "t" is the seconds since the command started, as computed by the caller.
    return {{"t", seconds},
            {"phase", rawValue(state.phase)},
            {"attempt", qint64(state.retryAttempt)},
            {"generation", qint64(state.generation)},
            {"error", textOrNull(state.lastError)},
            {"title", textOrNull(track ? track->displayTitle() : std::nullopt)},
            {"artist", textOrNull(track ? track->displayArtist() : std::nullopt)},
            {"path", path}};
}

int runUntilStopped(std::optional<double> seconds, const std::function<void()>& stop) {
    auto finish = [&stop] {
        stop();
        QCoreApplication::exit(0);
    };
    // The pipe and handlers are set up once per process; later calls reuse them.
    if (interruptPipe[0] < 0 && ::pipe(interruptPipe) == 0) {
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
    }
    QSocketNotifier interrupted(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, finish);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, finish);
    // Without a limit, the single-shot timer is never started; with one, 2.5 seconds becomes 2500
    // ms.
    if (seconds)
        limit.start(int(*seconds * 1000));
    // Returns whatever status ends the loop: 0 from finish, or one passed to exit elsewhere.
    return QCoreApplication::exec();
}

}  // namespace orvanta::cli
