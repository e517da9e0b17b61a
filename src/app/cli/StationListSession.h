#pragma once

#include "app/wiring/CatalogService.h"
#include "app/wiring/PersonalArtworkPhotoStore.h"
#include "platform/PreferenceStore.h"
#include "playback/PlaybackCoordinator.h"
#include "stations/StationAPI.h"

#include <QJsonObject>

#include <memory>

namespace orvanta::cli {

// The listener's personal stations as the program keeps them (the settings
// and photo folders of the XDG locations), reached through the coordinator's
// own operations so that the command line changes them exactly as the
// windows do. Nothing is played.
class StationListSession {
public:
    StationListSession();
    ~StationListSession();

    PlaybackCoordinator& coordinator() { return *coordinator_; }
    PreferenceStore& preferences() { return preferences_; }

    // {"id", "title", "url", "artworkFilename"}
    static QJsonObject stationLine(const PersonalStation& station);
    void printStations() const;

private:
    SettingsPreferenceStore preferences_;
    StationAPI api_;
    CatalogService catalog_;
    PersonalArtworkPhotoStore photos_;
    std::unique_ptr<PlaybackEngine> engine_;
    std::unique_ptr<PlaybackCoordinator> coordinator_;
};

}  // namespace orvanta::cli
