/*
 * Builds a session over the stored personal stations for the command-line commands. It holds a
 * real preference store, station API, catalog and photo store, plus a silent engine, and hands
 * them all to a PlaybackCoordinator that the commands use to read and change the list. stationLine
 * turns one station into a JSON line. printStations prints the coordinator's current list, one
 * line per station.
 */
#include "cli/StationListSession.h"

#include "cli/JsonOutput.h"
#include "platform/Clock.h"

#include <QUuid>

namespace orvanta::cli {

namespace {

// The coordinator needs an engine; these commands never play.
class SilentEngine final : public PlaybackEngine {
public:
    // Apart from keeping the event handler it is given, every member does nothing or returns a
    // fixed value: volume 1, never muted, no spectrum.
    float volume() const override { return 1.0f; }
    void setVolume(float) override {}
    bool isMuted() const override { return false; }
    void setMuted(bool) override {}
    const EventHandler& onEvent() const override { return handler_; }
    void setOnEvent(EventHandler handler) override { handler_ = std::move(handler); }
    std::shared_ptr<AudioSpectrumBuffer> spectrum() const override { return nullptr; }
    void play(const WebUrl&, qint64) override {}
    void stop() override {}
    void resetPlayer() override {}
    void checkProgress() override {}
    void setSpectrumActive(bool) override {}

private:
    EventHandler handler_;
};

}  // namespace

// The coordinator is made in the body, after the engine, catalog, preferences and photos it refers
// to exist. It is declared last, so it is destroyed before them.
StationListSession::StationListSession()
    : api_(Clock::system()), catalog_(api_), engine_(std::make_unique<SilentEngine>()) {
    coordinator_ = std::make_unique<PlaybackCoordinator>(*engine_, catalog_, Clock::system(),
                                                         preferences_, photos_);
}

StationListSession::~StationListSession() = default;

QJsonObject StationListSession::stationLine(const PersonalStation& station) {
    // The id is printed without braces and in upper case. QUuid::fromString reads this form, so a
    // printed id can be given back to the remove command.
    return {{"id", station.id.toString(QUuid::WithoutBraces).toUpper()},
            {"title", station.title},
            {"url", station.url.text()},
            {"artworkFilename", textOrNull(station.artworkFilename)}};
}

void StationListSession::printStations() const {
    for (const PersonalStation& station : coordinator_->personalStations())
        printLine(stationLine(station));
}

}  // namespace orvanta::cli
