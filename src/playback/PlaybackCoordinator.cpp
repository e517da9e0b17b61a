/*
 * Carries out the listener's operations across the three jobs the coordinator owns (the station
 * directory, transport control and the now-playing tracker) and forwards their signals as its own.
 * Selecting or playing a station starts the transport, resets now playing and then calls
 * connectSelected, which opens the stream and starts polling for titles. Most operations end in
 * announce, which logs the state and emits changed. Catalog loads are coroutines tied to
 * lifetime_; loading_ holds a running load so that later callers await it instead of fetching
 * again, and applyCatalog brings the selection, stream address and polling in line with the new
 * list.
 */
#include "playback/PlaybackCoordinator.h"

#include "platform/Logging.h"
#include "playback/PlaybackTexts.h"

#include <QVariantMap>

namespace orvanta {

namespace {

// The one cover search of the hooks given: by query when there is one, else
// by station.
CoverSearch::Search coverSearchOf(const PlaybackCoordinator::Options& options) {
    // artworkSearch wins when both hooks are set; its wrapper ignores the station argument, and
    // the station wrapper ignores the query. With neither hook the result is an empty Search.
    if (options.artworkSearch) {
        return [search = options.artworkSearch](RadioTrack track, ArtworkQuery query, Station,
                                                CancelToken token) {
            return search(std::move(track), std::move(query), std::move(token));
        };
    }
    if (options.stationArtworkSearch) {
        return [search = options.stationArtworkSearch](RadioTrack track, ArtworkQuery,
                                                       Station station, CancelToken token) {
            return search(std::move(track), std::move(station), std::move(token));
        };
    }
    return {};
}

// Gives nullopt both for no selection and for a station without a stream, so applyCatalog can
// compare the addresses before and after a catalog change with a single equality test.
std::optional<WebUrl> streamAddress(const std::optional<Station>& station) {
    if (!station || !station->stream)
        return std::nullopt;
    return station->stream->url;
}

}  // namespace

// Members are built in their declaration order: nowPlaying_ reads transport_.state() and
// directory_, so both must come before it in the class. transport_ receives this object as its
// Player, so it calls back into connectSelected, announce and the other overrides.
PlaybackCoordinator::PlaybackCoordinator(PlaybackEngine& engine, StationServing& api, Clock& clock,
                                         PreferenceStore& preferences, PhotoStore& photos,
                                         Options options, QObject* parent)
    : QObject(parent),
      api_(api),
      clock_(clock),
      activateAudio_(std::move(options.activateAudio)),
      deactivateAudio_(std::move(options.deactivateAudio)),
      resetArtworkSearch_(std::move(options.resetArtworkSearch)),
      directory_(clock, preferences, photos,
                 {options.showsServerStations, std::move(options.stationInfoLookup),
                  std::move(options.genreLookup)}),
      transport_(engine, clock, *this),
      nowPlaying_(api, clock, transport_.state(), directory_, std::move(options.websiteMetadataID),
                  coverSearchOf(options)) {
    QObject::connect(&directory_, &StationDirectory::stationsChanged, this,
                     &PlaybackCoordinator::stationsChanged);
    QObject::connect(&directory_, &StationDirectory::personalStationsChanged, this,
                     &PlaybackCoordinator::personalStationsChanged);
    QObject::connect(&directory_, &StationDirectory::stationChanged, this,
                     &PlaybackCoordinator::stationChanged);
    QObject::connect(&directory_, &StationDirectory::hasStartedListeningChanged, this,
                     &PlaybackCoordinator::hasStartedListeningChanged);
    // A found station info and every now-playing change go through announce, so they are logged
    // and reach the host's changed hook.
    QObject::connect(&directory_, &StationDirectory::stationInfoFound, this,
                     &PlaybackCoordinator::announce);
    QObject::connect(&transport_, &TransportControl::stateChanged, this,
                     &PlaybackCoordinator::stateChanged);
    QObject::connect(&nowPlaying_, &NowPlayingTracker::currentTrackChanged, this,
                     &PlaybackCoordinator::currentTrackChanged);
    QObject::connect(&nowPlaying_, &NowPlayingTracker::listenerCountChanged, this,
                     &PlaybackCoordinator::listenerCountChanged);
    QObject::connect(&nowPlaying_, &NowPlayingTracker::artworkRevisionChanged, this,
                     &PlaybackCoordinator::artworkRevisionChanged);
    QObject::connect(&nowPlaying_, &NowPlayingTracker::changed, this,
                     &PlaybackCoordinator::announce);
}

PlaybackCoordinator::PlaybackCoordinator(PlaybackEngine& engine, StationServing& api, Clock& clock,
                                         PreferenceStore& preferences, PhotoStore& photos)
    : PlaybackCoordinator(engine, api, clock, preferences, photos, Options{}) {}

PlaybackCoordinator::~PlaybackCoordinator() {
    // Tasks resumed by the cancellations of the jobs must already see the
    // coordinator as gone.
    lifetime_.end();
    librarySync_.reset();
}

void PlaybackCoordinator::setImagePrefetch(ImagePrefetch prefetch) {
    nowPlaying_.setImagePrefetch(std::move(prefetch));
}

// Does nothing for an unknown or unplayable id. found points into the directory's list, so the
// entry is copied before the directory is changed.
void PlaybackCoordinator::select(const QString& stationId) {
    const Station* found = findStation(directory_.stations(), stationId);
    if (!found || !found->isPlayable())
        return;
    const Station entry = *found;
    directory_.setHasStartedListening(true);
    // Picking the selected station again only resumes it; play returns early if playback is
    // already wanted.
    if (station() && station()->id == entry.id) {
        play();
        return;
    }
    // The old engine is stopped and its track cleared before the new station is set, so titles
    // from the old stream never appear under the new station.
    transport_.stopEngine();
    nowPlaying_.reset(false);
    directory_.setStation(entry);
    transport_.start();
    directory_.rememberSelection(entry.id);
    connectSelected();
    announce();
}

void PlaybackCoordinator::play() {
    if (!station() || !station()->isPlayable() || state().wantsPlayback)
        return;
    directory_.setHasStartedListening(true);
    // Decided from the phase as it stands before start is called. Only a resume from pause with a
    // track on screen keeps that track and holds it for a while.
    const bool keepTrack = state().phase == PlaybackPhase::paused && currentTrack().has_value();
    transport_.start();
    directory_.rememberSelection(station()->id);
    nowPlaying_.reset(keepTrack);
    if (keepTrack)
        nowPlaying_.holdTrackAfterResume();
    connectSelected();
    announce();
}

void PlaybackCoordinator::pause(PauseReason reason) {
    transport_.pause(reason);
    // A user pause or a lost audio route keeps the track on screen; other reasons, such as the
    // catalog dropping the station, clear it.
    nowPlaying_.reset(reason == PauseReason::user || reason == PauseReason::routeLost);
    announce();
    if (deactivateAudio_)
        deactivateAudio_();
}

void PlaybackCoordinator::toggle() {
    if (state().wantsPlayback)
        pause(PauseReason::user);
    else
        play();
}

// Wraps around the playable list. The inner % can be negative in C++, so count is added before the
// second %: with 5 stations, index 0 and offset -1, ((0 - 1) % 5 + 5) % 5 = 4, the last station. A
// selection outside the list counts as index 0, and fewer than two stations do nothing.
void PlaybackCoordinator::step(int offset) {
    const QList<Station> playable = playableStations();
    const qsizetype count = playable.size();
    if (count < 2)
        return;
    qsizetype index = 0;
    if (station()) {
        if (const Station* found = findStation(playable, station()->id))
            index = found - playable.constData();
    }
    const qsizetype target = ((index + offset) % count + count) % count;
    select(playable[target].id);
}

void PlaybackCoordinator::connectSelected() {
    const std::optional<Station>& selected = station();
    // A selection that cannot be played is turned into a catalog pause instead of a connection
    // attempt.
    if (!selected || !selected->isPlayable() || !selected->stream) {
        pause(PauseReason::catalog);
        return;
    }
    if (!isNetworkAvailable()) {
        transport_.failToStart(PlaybackTexts::noNetwork, false);
        nowPlaying_.reset(false);
        announce();
        return;
    }
    if (activateAudio_ && !activateAudio_().ok()) {
        transport_.failToStart(PlaybackTexts::audioUnavailable, true);
        nowPlaying_.reset(false);
        return;
    }
    // Captured before openConnection so that a failure inside it, which advances the generation,
    // can be told apart below.
    const qint64 generation = state().generation;
    transport_.openConnection(selected->stream->url);
    // The engine may refuse the address inside play; that failure has ended
    // this attempt already, and polling for it would show a track while
    // reconnecting (or poll on for good once failed).
    if (state().generation != generation || !station())
        return;
    // Polling only starts for stations that have a now-playing source.
    if (metadataKey(*station()))
        nowPlaying_.startPolling(station()->id, generation);
}

void PlaybackCoordinator::announce() {
    qCInfo(lcPlayback).noquote() << QStringLiteral("phase=%1 attempt=%2 generation=%3")
                                        .arg(rawValue(state().phase))
                                        .arg(state().retryAttempt)
                                        .arg(state().generation);
    // A failed phase releases the audio output here, because no pause call follows a failure.
    if (state().phase == PlaybackPhase::failed && deactivateAudio_)
        deactivateAudio_();
    emit changed();
}

void PlaybackCoordinator::streamTitlesChanged(const StreamSongFields& fields) {
    nowPlaying_.handleStreamTitles(fields);
}

// The track is chosen again on every tick; the catalog refresh runs only while the list is on
// screen (every 30 s) or playback is wanted (every 60 s). lastCatalogRefresh_ starts at minus
// infinity, so the first qualifying tick refreshes at once. With the list visible, a last refresh
// at 100 and now at 131 gives 31 ≥ 30, so a load starts unless one is already running.
void PlaybackCoordinator::afterTick() {
    nowPlaying_.recomputeTrack();
    // Periodic catalog refresh, more often while the list is on screen.
    if (!catalogIsVisible_ && !state().wantsPlayback)
        return;
    const double interval =
        catalogIsVisible_ ? visibleCatalogRefreshInterval : playingCatalogRefreshInterval;
    const bool loadRunning = loading_.isValid() && !loading_.isDone();
    if (now() - lastCatalogRefresh_ >= interval && !loadRunning)
        detach(loadCatalog());
}

void PlaybackCoordinator::startMonitoring() {
    if (!isMonitoring())
        startMonitoring(&makeSystemNetworkWatch);
}

void PlaybackCoordinator::startMonitoring(const NetworkWatchMaker& makeWatch) {
    if (isMonitoring())
        return;
    transport_.startMonitoring(makeWatch());
    detach(directory_.refreshStationInfo());
}

Task<Done> PlaybackCoordinator::loadCatalog() {
    co_await tieTo(lifetime_);
    // A second caller awaits the running load and returns without refreshing station info itself.
    if (loading_.isValid() && !loading_.isDone()) {
        const Task<Done> running = loading_;
        co_await running;
        co_return Done{};
    }
    setLoading(true);
    const Task<Done> load = performCatalogLoad(lifetime_.token());
    // performCatalogLoad clears loading_ when it ends; a load that finished synchronously is not
    // stored, so that cleared value is not overwritten.
    if (!load.isDone())
        loading_ = load;
    co_await load;
    refreshStationInfoWhileMonitoring();
    co_return Done{};
}

Task<Done> PlaybackCoordinator::performCatalogLoad(CancelToken token) {
    co_await tieTo(lifetime_);
    const Outcome<CatalogResult> result = co_await api_.fetchCatalog(token);
    if (result.ok()) {
        applyCatalog(*result);
    } else {
        // Cancelled by the client or failed: either way the list was not
        // refreshed, and the stations already listed stay usable.
        lastCatalogRefresh_ = now();
        setCatalogError(stations().isEmpty() ? PlaybackTexts::firstCatalogLoadFailed
                                             : PlaybackTexts::catalogRefreshFailed);
        announce();
    }
    setLoading(false);
    loading_ = {};
    co_return Done{};
}

void PlaybackCoordinator::applyCatalog(const CatalogResult& result) {
    lastCatalogRefresh_ = now();
    // The stream address and metadata key are read before takeCatalog replaces the list, so that
    // changes caused by the new catalog can be detected.
    const std::optional<WebUrl> previousStream = streamAddress(station());
    const std::optional<QString> previousKey = station() ? metadataKey(*station()) : std::nullopt;
    const std::optional<QString> wantedId = directory_.wantedStationId();

    directory_.takeCatalog(result.catalog.stations);
    // A cached catalog counts as a failed refresh; a fresh one clears the error.
    setCatalogError(result.isCached ? std::optional<QString>(PlaybackTexts::catalogRefreshFailed)
                                    : std::nullopt);
    if (wantedId)
        directory_.setStation(directory_.resolveSelection(*wantedId));

    const std::optional<WebUrl> stream = streamAddress(station());
    if (!state().wantsPlayback && stream != previousStream)
        nowPlaying_.reset(false);

    // A selection that became unplayable is paused; if it was also hidden or disabled it is
    // deselected and the started-listening flag is cleared.
    if (!station() || !station()->isPlayable()) {
        pause(PauseReason::catalog);
        if (!station() || !station()->isVisible || !station()->isEnabled) {
            directory_.setStation(std::nullopt);
            directory_.setHasStartedListening(false);
        }
    } else if (state().wantsPlayback && state().phase != PlaybackPhase::interrupted) {
        // An interruption holds playback: opening the moved stream now would
        // sound through it. Its end connects to whatever is selected by then.
        if (stream != previousStream) {
            // The catalog moved the selected programme to another address.
            transport_.start();
            nowPlaying_.reset(false);
            connectSelected();
        } else if (const std::optional<QString> key = metadataKey(*station()); key != previousKey) {
            nowPlaying_.dropRequests();
            nowPlaying_.recomputeTrack();
            if (key)
                nowPlaying_.startPolling(station()->id, state().generation);
        }
    }
    announce();
}

// Steps run in order: forget cover misses, reload the catalog, fetch a fresh snapshot while
// playing, and only then retry a missing cover and bump the artwork revision so views reload their
// pictures.
Task<Done> PlaybackCoordinator::reload(bool resetArtwork) {
    co_await tieTo(lifetime_);
    if (resetArtwork && resetArtworkSearch_)
        co_await resetArtworkSearch_(lifetime_.token());
    co_await loadCatalog();
    if (state().wantsPlayback && station())
        co_await nowPlaying_.fetchSnapshot(station()->id, state().generation);
    if (resetArtwork) {
        if (!currentTrack() || !currentTrack()->artworkUrl) {
            // Search the same track again at once instead of after the pause
            // that follows a miss.
            nowPlaying_.searchCoverAgain();
            nowPlaying_.recomputeTrack();
        }
        nowPlaying_.raiseArtworkRevision();
        announce();
    }
    co_return Done{};
}

// Both setters emit only when the value actually changes.
void PlaybackCoordinator::setLoading(bool value) {
    if (isLoading_ == value)
        return;
    isLoading_ = value;
    emit isLoadingChanged();
}

void PlaybackCoordinator::setCatalogError(std::optional<QString> value) {
    if (catalogError_ == value)
        return;
    catalogError_ = std::move(value);
    emit catalogErrorChanged();
}

QVariantList PlaybackCoordinator::personalStationValues() const {
    QVariantList values;
    for (const PersonalStation& station : personalStations())
        values.append(station.toVariantMap());
    return values;
}

QVariant PlaybackCoordinator::listenerCountValue() const {
    // No listener count becomes an invalid QVariant, which views read as empty.
    return listenerCount() ? QVariant(*listenerCount()) : QVariant();
}

}  // namespace orvanta
