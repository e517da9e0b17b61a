#pragma once

#include "cloud/CloudStationLibrary.h"
#include "playback/PlaybackCoordinator.h"

namespace orvanta {

// The coordinator as the list the cloud library keeps in step.
class CoordinatorStationList final : public StationListHost {
public:
    explicit CoordinatorStationList(PlaybackCoordinator& coordinator) : coordinator_(coordinator) {}
    QList<PersonalStation> personalStations() const override {
        return coordinator_.personalStations();
    }
    void applyLibraryStations(const QList<PersonalStation>& stations) override {
        coordinator_.applyLibraryStations(stations);
    }

private:
    PlaybackCoordinator& coordinator_;
};

}  // namespace orvanta
