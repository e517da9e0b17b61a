/*
 * Runs the play command on a standalone player: an in-memory preference store, a photo store that
 * keeps nothing, the catalog service and the default engine. An announce line is printed at each
 * change of the coordinator. Given a URL, the command saves it as a personal station and plays it
 * at once; given a station id, it waits for the catalog and plays that station. runUntilStopped
 * ends the command on the time limit or a signal, or earlier with status 1 when the id is not in
 * the catalog.
 */
#include "app/wiring/CatalogService.h"
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/PlayerSession.h"
#include "engine/RadioPlaybackEngine.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "playback/PlaybackCoordinator.h"
#include "stations/StationAPI.h"

#include <QCoreApplication>

#include <algorithm>

namespace orvanta::cli {

namespace {

// The command never stores photos: it runs on an in-memory store and must
// not touch the listener's files.
class NoPhotos final : public PhotoStore {
public:
    std::optional<QUrl> fileURL(const QString&) const override { return std::nullopt; }
    Outcome<QString> storePhoto(const QByteArray&) override {
        // Every attempt to store a photo fails with cannotCreateFile, so no file is written.
        return Failure::url(UrlError::cannotCreateFile);
    }
    void deletePhoto(const QString&) override {}
};

}  // namespace

int play(const PlayArguments& arguments) {
    Clock& clock = Clock::system();
    MemoryPreferenceStore preferences;
    NoPhotos photos;
    StationAPI api(clock);
    CatalogService catalog(api);
    std::unique_ptr<RadioPlaybackEngine> engine = RadioPlaybackEngine::makeDefault(clock);
    // Nothing here shows a spectrum, so none is computed.
    engine->setSpectrumActive(false);
    PlaybackCoordinator::Options options;
    options.showsServerStations = arguments.stationId.has_value();
    PlaybackCoordinator coordinator(*engine, catalog, clock, preferences, photos, options);

    const double start = clock.now();
    QObject::connect(&coordinator, &PlaybackCoordinator::changed, [&] {
        printLine(announceLine(coordinator, engine.get(), clock.now() - start));
    });

    coordinator.startMonitoring();
    if (arguments.address) {
        // The URL is saved as a personal station under a fixed title because the coordinator
        // selects and plays by station id. If saving fails, the error is printed and 1 is returned
        // without entering the event loop.
        const auto saved = coordinator.savePersonalStation(std::nullopt, text::playStationTitle,
                                                           *arguments.address, std::nullopt, false);
        if (!saved) {
            printLine(errorObject(saved.failure()));
            return 1;
        }
        coordinator.select(saved->stationId());
        coordinator.play();
        // The catalog is fetched without waiting; playing the saved station does not depend on it.
        detach(coordinator.loadCatalog());
    } else {
        // A catalog station is known only once the catalog has arrived.
        const QString stationId = *arguments.stationId;
        // Selection waits until the catalog load completes, whatever its outcome, and then looks
        // the id up among the coordinator's stations.
        coordinator.loadCatalog().then(&coordinator, [&](const Done&) {
            const bool known = std::ranges::any_of(
                coordinator.stations(),
                [&](const Station& station) { return station.id == stationId; });
            if (!known) {
                // Say why nothing will play instead of idling until the end.
                const QString reason =
                    coordinator.catalogError().value_or(text::unknownStation.arg(stationId));
                printLine(errorObject(Failure::url(UrlError::resourceUnavailable, reason)));
                // Ending the event loop with 1 makes runUntilStopped, and so play, return 1.
                QCoreApplication::exit(1);
                return;
            }
            coordinator.select(stationId);
            coordinator.play();
        });
    }

    return runUntilStopped(arguments.seconds,
                           [&coordinator] { coordinator.pause(PauseReason::user); });
}

}  // namespace orvanta::cli
