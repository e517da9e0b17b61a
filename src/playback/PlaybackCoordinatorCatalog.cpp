/*
 * Loads the station catalog and folds it into the selection and the playback state. `loadCatalog`
 * either joins a load already held in `loading_` or starts `performCatalogLoad`, which fetches
 * through `api_` and then applies the result or records an error; genres are refreshed after a
 * load this call started. `applyCatalog` rebuilds the list, finds the selected station again and
 * pauses, reconnects or restarts metadata polling, depending on whether the selected stream or
 * metadata key moved. `reload` can reset the artwork search first, then reloads the catalog and
 * fetches a snapshot. Every coroutine returns at once when its `Alive` token has expired after an
 * await.
 */
#include "playback/PlaybackCoordinator.h"

#include <QTimeZone>

#include <algorithm>

namespace orvanta {

namespace {

// Empty both without a station and for a station without a stream, so these two cases compare
// equal in `applyCatalog`.
std::optional<WebUrl> streamAddress(const std::optional<Station>& station) {
    if (!station || !station->stream)
        return std::nullopt;
    return station->stream->url;
}

}  // namespace

Task<Done> PlaybackCoordinator::loadCatalog() {
    const Alive alive = this->alive();
    // A second caller waits on the running load instead of fetching again, and it skips the genre
    // refresh that the first caller does.
    if (loading_.isValid() && !loading_.isDone()) {
        const Task<Done> running = loading_;
        co_await running;
        co_return Done{};
    }
    setLoading(true);
    const Task<Done> load = performCatalogLoad(lifetime_.token());
    // A load that finished synchronously has already cleared `loading_` in `performCatalogLoad`,
    // so storing it would leave a finished task behind.
    if (!load.isDone())
        loading_ = load;
    co_await load;
    if (alive.expired())
        co_return Done{};
    refreshGenresWhileMonitoring();
    co_return Done{};
}

Task<Done> PlaybackCoordinator::performCatalogLoad(CancelToken token) {
    const Alive alive = this->alive();
    const Outcome<CatalogResult> result = co_await api_.fetchCatalog(token);
    if (alive.expired())
        co_return Done{};
    if (result.ok()) {
        applyCatalog(*result);
    } else {
        // Cancelled by the client or failed: either way the list was not
        // refreshed, and the stations already listed stay usable.
        lastCatalogRefresh_ = now();
        // The message depends on what is already listed: with no stations it is the first-load
        // text, otherwise the refresh text.
        setCatalogError(stations_.isEmpty() ? PlaybackTexts::firstCatalogLoadFailed
                                            : PlaybackTexts::catalogRefreshFailed);
        announce();
    }
    setLoading(false);
    loading_ = {};
    co_return Done{};
}

void PlaybackCoordinator::applyCatalog(const CatalogResult& result) {
    lastCatalogRefresh_ = now();
    // The old stream and metadata key are taken before the lists change, so that moves can be
    // detected below.
    const std::optional<WebUrl> previousStream = streamAddress(station_);
    const std::optional<QString> previousKey = station_ ? metadataKey(*station_) : std::nullopt;
    // The current selection's id, or the stored preference when nothing is selected.
    const std::optional<QString> wantedId = station_
                                                ? std::optional<QString>(station_->id)
                                                : preferences_.text(selectedStationPreferenceKey);

    QList<Station> catalog = result.catalog.stations;
    sortInCatalogOrder(catalog);
    serverStations_ = std::move(catalog);
    rebuildStations();
    // A catalog that came from the cached copy is shown with the refresh-failed text, and a fresh
    // one clears the error.
    setCatalogError(result.isCached ? std::optional<QString>(PlaybackTexts::catalogRefreshFailed)
                                    : std::nullopt);

    // The id is looked up in the listed stations first. When catalog stations are hidden, a
    // catalog id is followed to the personal station with the same stream, and that station's id
    // is stored. If neither matches, `found` stays empty and the selection is cleared.
    if (wantedId) {
        std::optional<Station> found;
        if (const Station* listed = findStation(stations_, *wantedId)) {
            found = *listed;
        } else if (!showsServerStations_) {
            if (const Station* catalogStation = findStation(serverStations_, *wantedId)) {
                for (const Station& candidate : stations_) {
                    if (candidate.hasSameStream(*catalogStation)) {
                        found = candidate;
                        rememberSelection(candidate.id);
                        break;
                    }
                }
            }
        }
        setStation(std::move(found));
    }

    const std::optional<WebUrl> stream = streamAddress(station_);
    // When no playback is wanted, a changed address only clears the now-playing data.
    if (!state_.wantsPlayback && stream != previousStream)
        resetNowPlaying(false);

    if (!station_ || !station_->isPlayable()) {
        pause(PauseReason::catalog);
        // A station that is visible and enabled but not playable stays selected while paused. Only
        // a missing, hidden or disabled one is dropped.
        if (!station_ || !station_->isVisible || !station_->isEnabled) {
            setStation(std::nullopt);
            setHasStartedListening(false);
        }
    } else if (state_.wantsPlayback && state_.phase != PlaybackPhase::interrupted) {
        // An interruption holds playback: opening the moved stream now would
        // sound through it. Its end connects to whatever is selected by then.
        if (stream != previousStream) {
            // The catalog moved the selected programme to another address.
            changeState([&](PlaybackState& state) { state.start(now()); });
            // `start` raises the generation, so reports from the old stream's attempt become stale
            // before the new connection opens.
            resetNowPlaying(false);
            connect();
        } else if (const std::optional<QString> key = metadataKey(*station_); key != previousKey) {
            dropNowPlayingRequests();
            recomputeTrack();
            // Polling restarts only when the station still has a metadata key. Pending requests
            // for the old key are dropped either way.
            if (key)
                startMetadataPolling(station_->id, state_.generation);
        }
    }
    announce();
}

Task<Done> PlaybackCoordinator::reload(bool resetArtwork) {
    const Alive alive = this->alive();
    if (resetArtwork && options_.resetArtworkSearch) {
        const Task<Outcome<Done>> reset = options_.resetArtworkSearch(lifetime_.token());
        co_await reset;
        if (alive.expired())
            co_return Done{};
    }
    co_await loadCatalog();
    if (alive.expired())
        co_return Done{};
    if (state_.wantsPlayback && station_) {
        co_await fetchSnapshot(station_->id, state_.generation);
        if (alive.expired())
            co_return Done{};
    }
    if (resetArtwork) {
        // A track that already has artwork keeps it; only the revision is raised.
        if (!currentTrack_ || !currentTrack_->artworkUrl) {
            // Search the same track again at once instead of after the pause
            // that follows a miss.
            artworkSearchRetryAt_ = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
            recomputeTrack();
        }
        raiseArtworkRevision();
        announce();
    }
    co_return Done{};
}

}  // namespace orvanta
