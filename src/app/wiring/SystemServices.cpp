/*
 * Assembles the desktop program's RadioServices. These include the catalog client, wrapped to
 * route the outside feed's stations, the playback engine, the photo store, a shared image loader
 * with its prefetch and photo preparation, and the artwork search hooks. It also sets up the
 * stream checks, the station directory, and factories for the D-Bus media session, sleep watch,
 * song notifications and cloud library. Objects that hooks reach through raw pointers or
 * references (the station API, the loader and the artwork services) are pushed into
 * services.backing as shared pointers, keeping them alive as long as the services. The factories
 * do nothing until the front end calls them.
 */
#include "app/wiring/SystemServices.h"

#include "app/model/RecentTracksModel.h"
#include "app/system/DesktopNotifications.h"
#include "app/system/LogindSleepWatch.h"
#include "app/system/MprisSession.h"
#include "app/wiring/ArtworkLoaderPrefetch.h"
#include "app/wiring/ArtworkSearchServices.h"
#include "app/wiring/ArtworkStationAPI.h"
#include "app/wiring/CatalogService.h"
#include "app/wiring/CloudConnection.h"
#include "app/wiring/PersonalArtworkPhotoStore.h"
#include "artwork/ArtworkLoader.h"
#include "cloud/SecretServiceKeyring.h"
#include "directory/DirectoryClient.h"
#include "engine/PlaylistResolver.h"
#include "engine/RadioPlaybackEngine.h"
#include "engine/StreamProbe.h"
#include "platform/Folders.h"
#include "platform/HttpFetch.h"
#include "platform/HttpSession.h"
#include "stations/StationAPI.h"

#include <QDBusConnection>

namespace orvanta {

namespace {

// Resolves an address to a playable stream address. Cancellation is passed on as Cancelled, and
// failures may have their message reworded.
Task<Outcome<WebUrl>> checkStreamWith(std::shared_ptr<const PlaylistResolver> streams,
                                      WebUrl address, CancelToken token) {
    Task<Outcome<ResolvedStream>> resolving = streams->streamFor(std::move(address), token);
    const Outcome<ResolvedStream> result = co_await resolving;
    if (result.cancelled())
        co_return Cancelled{};
    if (result.failed()) {
        Failure failure = result.failure();
        // A playlist's own refusals say what is wrong with it; anything else
        // in the same words the player uses when this stream fails to play.
        if (failure.domain != PlaylistFailure::domain && failure.domain != ErrorDomain::validation)
            failure.message = RadioPlaybackEngine::failureOfCheck(failure).message;
        co_return failure;
    }
    // On success the resolved stream's address is returned rather than the one given.
    co_return result->stream;
}

}  // namespace

RadioServices::StreamCheck streamCheck(Clock& clock) {
    // The returned function's capture owns the resolver, sharing it between calls and keeping it
    // alive as long as the function.
    auto streams = std::make_shared<const PlaylistResolver>(HttpSession::shared(), clock);
    return [streams](WebUrl address, CancelToken token) {
        return checkStreamWith(streams, std::move(address), std::move(token));
    };
}

StationInfoDiscovery::Lookup stationInfoLookup(Clock& clock) {
    // As with streamCheck, the capture keeps the probe alive for as long as the lookup function.
    auto probe = std::make_shared<const StreamProbe>(HttpSession::shared(), clock);
    return [probe](WebUrl address, CancelToken token) {
        return probe->stationInfo(std::move(address), std::move(token));
    };
}

RadioServices systemServices(Clock& clock) {
    RadioServices services;
    services.clock = &clock;

    // CatalogService holds only a reference to the API, so backing keeps the API itself alive.
    auto api = std::make_shared<StationAPI>(clock);
    services.catalog = std::make_unique<CatalogService>(*api);
    services.backing.push_back(api);

    services.engine = RadioPlaybackEngine::makeDefault(clock);
    services.photos = std::make_unique<PersonalArtworkPhotoStore>();

    // The hooks capture the loader as a raw pointer; backing keeps it alive.
    auto loader = std::make_shared<ArtworkLoader>();
    services.loadImage = [loader = loader.get()](QUrl address, bool refresh, CancelToken token) {
        return loader->loadImage(std::move(address), refresh, std::move(token));
    };
    services.imagePrefetch = imagePrefetch(*loader);
    services.preparePhoto = [loader = loader.get()](QByteArray bytes, CancelToken token) {
        return loader->preparePhoto(std::move(bytes), std::move(token));
    };
    services.backing.push_back(loader);

    // The outside now-playing feeds and the shared cover search, the
    // catalog client wrapped to route the feeds' stations.
    auto artwork = std::make_shared<ArtworkSearchServices>(clock, *loader, artworkLookupFile());
    // This replaces the plain catalog set above. The wrapper takes ownership of it, so it must
    // come after that assignment.
    services.catalog =
        std::make_unique<ArtworkStationAPI>(std::move(services.catalog), artwork->feed);
    // The hooks point into *artwork, which backing keeps alive.
    installArtworkHooks(services.coordinatorOptions, *artwork);
    services.backing.push_back(artwork);
    services.checkStream = streamCheck(clock);
    services.directory = std::make_shared<DirectoryClient>(fetchThrough(HttpSession::shared()),
                                                           makeDirectoryServers());
    // A second, separate check with its own resolver, not shared with checkStream.
    services.lookUpStream = streamCheck(clock);
    services.coordinatorOptions.stationInfoLookup = stationInfoLookup(clock);

    // A missing bus is logged by the session itself; a name owned by another
    // instance is the front end's business before it builds a model.
    services.makeMediaSession = []() -> std::unique_ptr<MediaSession> {
        // Only the session is kept from start's result.
        return MprisSession::start(QDBusConnection::sessionBus(), Folders::cacheFolder()).session;
    };
    services.makeSleepWatch = []() -> std::unique_ptr<SleepWatch> {
        return std::make_unique<LogindSleepWatch>(QDBusConnection::systemBus());
    };
    services.makeSongNotifier = []() -> std::unique_ptr<SongNotifier> {
        return std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus());
    };
    services.recentTracksFile = RecentTracksModel::defaultFilePath();
    // The station library through the listener's WebDAV folder, if one is set up.
    services.makeLibrary = [&clock](PlaybackCoordinator& coordinator,
                                    PreferenceStore& preferences) {
        return std::make_unique<CloudConnection>(
            coordinator, preferences, clock, std::make_unique<SecretServiceKeyring>(),
            [](const QString& name) { return PersonalArtwork::fileURL(name); });
    };
    return services;
}

}  // namespace orvanta
