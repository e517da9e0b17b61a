/*
 * Builds the outside artwork and now-playing services and hands them to the coordinator. Four HTTP
 * sessions, each with its own service's resource time-out on networkClock, carry the feed,
 * MusicBrainz, lounge and catalog search traffic. The track search runs over the catalog session
 * and uses the MusicBrainz and lounge clients. installArtworkHooks exposes the search to the
 * coordinator through Options lambdas holding a raw pointer into the services struct, so that
 * struct must outlive every use of those hooks.
 */
#include "app/wiring/ArtworkSearchServices.h"

#include "artwork/ArtworkLoader.h"
#include "nowplaying/TavrFeed.h"
#include "platform/Deployment.h"
#include "platform/Folders.h"

#include <QDir>

namespace orvanta {

namespace {

// Only the resource time-out is set; every other setting keeps its default.
HttpSession::Configuration ephemeral(double resourceTimeout) {
    HttpSession::Configuration configuration;
    configuration.resourceTimeout = resourceTimeout;
    return configuration;
}

TrackArtworkSearch::Services searchServices(HttpSession& session, ArtworkLoader& loader,
                                            MusicBrainzArtwork& musicBrainz,
                                            LoungePlaylistArtwork& lounge, QString cacheFile) {
    TrackArtworkSearch::Services services;
    services.fetch = fetchThrough(session);
    // The image must load and decode as the loader will show it; its bytes
    // are not needed here.
    services.validateImage = [&loader](QUrl address, CancelToken token) -> Task<Outcome<Done>> {
        Task<Outcome<QByteArray>> loading = loader.loadImage(std::move(address), false, token);
        const Outcome<QByteArray> image = co_await loading;
        if (!image)
            co_return image.propagate<Done>();
        co_return Done{};
    };
    services.itunesOrigin = Deployment::itunesOrigin();
    services.deezerOrigin = Deployment::deezerOrigin();
    services.musicBrainz = &musicBrainz;
    services.lounge = &lounge;
    services.cacheFile = std::move(cacheFile);
    return services;
}

}  // namespace

// Members are built in declaration order. The four sessions come first, so each fetchThrough wraps
// a built session, and search comes after musicBrainz and lounge, whose addresses it keeps.
// Reordering the fields in the header would break this.
ArtworkSearchServices::ArtworkSearchServices(Clock& clock, ArtworkLoader& loader, QString cacheFile,
                                             Clock& networkClock)
    : catalogSession(ephemeral(TrackArtworkSearch::resourceTimeout), networkClock),
      musicBrainzSession(ephemeral(MusicBrainzArtwork::resourceTimeout), networkClock),
      loungeSession(ephemeral(LoungePlaylistArtwork::resourceTimeout), networkClock),
      feedSession(ephemeral(TavrMetadata::resourceTimeout), networkClock),
      feed(fetchThrough(feedSession), clock, Deployment::tavrOrigin()),
      musicBrainz(fetchThrough(musicBrainzSession), clock, Deployment::musicBrainzOrigin(),
                  Deployment::coverArtOrigin()),
      lounge(fetchThrough(loungeSession), clock, Deployment::loungeOrigin()),
      search(searchServices(catalogSession, loader, musicBrainz, lounge, std::move(cacheFile)),
             clock) {}

// ArtworkLookupCache::fileName, placed in the application's data folder.
QString artworkLookupFile() {
    return QDir(Folders::dataFolder()).filePath(ArtworkLookupCache::fileName);
}

void installArtworkHooks(PlaybackCoordinator::Options& options, ArtworkSearchServices& services) {
    TrackArtworkSearch* search = &services.search;
    // An absent stream address stays nullopt; a present one is converted to QUrl before the
    // search.
    options.artworkSearch = [search](RadioTrack track, ArtworkQuery query, CancelToken token) {
        std::optional<QUrl> stream;
        if (query.streamURL)
            stream = query.streamURL->toQUrl();
        return search->artwork(std::move(track), std::move(stream), std::move(token));
    };
    // A station with no stream has no outside id. Otherwise the result is TavrFeed::sourceKey's
    // optional key for the stream address.
    options.websiteMetadataID = [](const Station& station) {
        return station.stream ? TavrFeed::sourceKey(station.stream->url.toQUrl()) : std::nullopt;
    };
    // Forgets the misses synchronously and completes at once; the token is not used.
    options.resetArtworkSearch = [search](CancelToken) -> Task<Outcome<Done>> {
        search->forgetMisses();
        co_return Done{};
    };
}

}  // namespace orvanta
