#include "playback/NowPlayingTracker.h"

#include "playback/StationDirectory.h"

namespace orvanta {

namespace {

bool atLeastSecondsApart(const QDateTime& from, const QDateTime& to, double seconds) {
    return from.msecsTo(to) >= static_cast<qint64>(seconds * 1000.0);
}

}  // namespace

NowPlayingTracker::NowPlayingTracker(StationServing& api, Clock& clock, const PlaybackState& state,
                                     const StationDirectory& stations,
                                     WebsiteMetadataID websiteMetadataID,
                                     CoverSearch::Search coverSearch, QObject* parent)
    : QObject(parent),
      api_(api),
      clock_(clock),
      state_(state),
      stations_(stations),
      websiteMetadataID_(std::move(websiteMetadataID)),
      covers_(clock, std::move(coverSearch),
              [this](const QString& stationId) { coverFound(stationId); }) {}

NowPlayingTracker::~NowPlayingTracker() {
    lifetime_.end();
    poll_.cancelAndClear();
    request_.cancelAndClear();
    prefetch_.cancelAndClear();
}

std::optional<QUrl> NowPlayingTracker::currentArtworkURL() const {
    const std::optional<Station>& station = stations_.station();
    std::optional<QUrl> stationArtwork;
    if (station && station->artworkUrl)
        stationArtwork = station->artworkUrl->toQUrl();
    // A track without an artist is usually the station's own announcement;
    // its picture is the station's.
    if (currentTrack_ && currentTrack_->displayArtist() && currentTrack_->artworkUrl)
        return currentTrack_->artworkUrl;
    return stationArtwork;
}

std::optional<QString> NowPlayingTracker::outsideMetadataID(const Station& station) const {
    if (!websiteMetadataID_)
        return std::nullopt;
    std::optional<QString> outsideId = websiteMetadataID_(station);
    if (!outsideId || outsideId->isEmpty())
        return std::nullopt;
    return outsideId;
}

std::optional<QString> NowPlayingTracker::metadataKey(const Station& station) const {
    if (std::optional<Station> catalogStation = stations_.metadataStation(station))
        return catalogStation->id;
    return outsideMetadataID(station);
}

void NowPlayingTracker::reset(bool keepTrack) {
    poll_.cancelAndClear();
    request_.cancelAndClear();
    requestKey_.reset();
    resumedTrackDeadline_.reset();
    if (!keepTrack)
        setCurrentTrack(std::nullopt);
    snapshot_.reset();
    setListenerCount(std::nullopt);
    recentSnapshots_.clear();
    streamSong_.reset();
    emptyStreamMetadataSince_.reset();
    prefetch_.cancelAndClear();
    prefetchURL_.reset();
}

void NowPlayingTracker::dropRequests() {
    poll_.cancelAndClear();
    request_.cancelAndClear();
    requestKey_.reset();
    snapshot_.reset();
    recentSnapshots_.clear();
}

void NowPlayingTracker::holdTrackAfterResume() {
    resumedTrackDeadline_ =
        clock_.wallNow().addMSecs(static_cast<qint64>(resumeHoldSeconds * 1000.0));
}

void NowPlayingTracker::startPolling(const QString& stationId, qint64 generation) {
    poll_.restart([&](CancelToken token) { return poll(stationId, generation, std::move(token)); });
}

Task<Done> NowPlayingTracker::poll(QString stationId, qint64 generation, CancelToken token) {
    co_await tieTo(lifetime_);
    while (true) {
        co_await fetchSnapshot(stationId, generation);
        if (token.isCancelled())
            co_return Done{};
        // An outside feed changes slowly and is not ours to hammer.
        const std::optional<Station>& station = stations_.station();
        const bool outside = station && outsideMetadataID(*station);
        const Outcome<Done> slept =
            co_await clock_.sleep(outside ? outsidePollInterval : pollInterval, token);
        if (!slept.ok())
            co_return Done{};
    }
}

Task<Done> NowPlayingTracker::fetchSnapshot(QString stationId, qint64 generation) {
    co_await tieTo(lifetime_);
    const std::optional<Station>& station = stations_.station();
    if (!station || station->id != stationId)
        co_return Done{};
    const std::optional<QString> nowPlayingId = metadataKey(*station);
    if (!nowPlayingId)
        co_return Done{};
    const QString key = stationId + u'|' + *nowPlayingId + u'|' + QString::number(generation);

    // A poll, a title change and the refresh action asking about the same
    // moment of the same connection share one request. A request for any
    // other key is stale and is dropped.
    Task<Outcome<NowPlayingSnapshot>> request;
    if (request_.exists() && requestKey_ == key) {
        request = request_.task;
    } else {
        request_.cancelAndClear();
        CancelSource source;
        request = api_.nowPlaying(*nowPlayingId, source.token());
        request_ = {request, source};
        requestKey_ = key;
    }

    const Outcome<NowPlayingSnapshot> result = co_await request;
    if (result.ok())
        applySnapshot(*result, stationId, *nowPlayingId, generation);
    // The next poll starts a fresh request.
    if (requestKey_ == key)
        requestKey_.reset();
    // A failure keeps the previous snapshot; the track is chosen again in
    // case it has aged out meanwhile. A cancelled request belongs to a
    // connection or station that was left: whoever cancelled it has already
    // set the display straight.
    if (result.failed())
        recomputeTrack();
    co_return Done{};
}

void NowPlayingTracker::applySnapshot(const NowPlayingSnapshot& received, const QString& stationId,
                                      const QString& nowPlayingId, qint64 generation) {
    // The answer must still describe what is playing: the same connection,
    // the same station and the same now-playing source.
    const std::optional<Station>& station = stations_.station();
    if (!state_.accepts(generation) || !station || station->id != stationId)
        return;
    if (metadataKey(*station) != nowPlayingId || received.stationId != nowPlayingId)
        return;
    takeSnapshot(received);
    recomputeTrack();
}

void NowPlayingTracker::takeSnapshot(const NowPlayingSnapshot& received) {
    snapshot_ = received;
    if (!received.currentTrack(clock_.wallNow()))
        return;
    // The same broadcast event is kept once, at its newest place.
    recentSnapshots_.removeIf(
        [&](const NowPlayingSnapshot& kept) { return kept.eventId == received.eventId; });
    recentSnapshots_.append(received);
    while (recentSnapshots_.size() > recentSnapshotLimit)
        recentSnapshots_.removeFirst();
    if (received.track && received.track->artworkUrl &&
        received.track->artworkUrl != prefetchURL_) {
        prefetchArtwork(*received.track->artworkUrl);
    }
}

void NowPlayingTracker::prefetchArtwork(const QUrl& address) {
    prefetchURL_ = address;
    if (!prefetchImage_) {
        prefetch_.cancelAndClear();
        return;
    }
    // Only the loader's caches matter: the cover is ready when it is shown.
    prefetch_.restart([&](CancelToken token) { return prefetchImage_(address, std::move(token)); });
}

void NowPlayingTracker::handleStreamTitles(const StreamSongFields& fields) {
    const std::optional<RadioTrack> newTrack = fields.track();
    const std::optional<Station>& station = stations_.station();
    // Some personal streams send an empty title between songs: the last
    // title stays until the gap has lasted a while. Stations with server
    // data are not held; their snapshots fill the gap.
    const bool hadTrack = streamSong_ && streamSong_->track();
    if (!newTrack && station && station->isPersonal() && hadTrack &&
        !stations_.metadataStation(*station)) {
        if (!emptyStreamMetadataSince_)
            emptyStreamMetadataSince_ = clock_.wallNow();
        return;
    }
    emptyStreamMetadataSince_.reset();
    if (streamSong_ == fields)
        return;
    streamSong_ = fields;
    recomputeTrack();
    // Match the new title with the server's data now rather than at the
    // next poll.
    if (stations_.station())
        detach(fetchSnapshot(stations_.station()->id, state_.generation));
}

void NowPlayingTracker::recomputeTrack() {
    // A paused or failed player keeps what it shows.
    if (!state_.wantsPlayback)
        return;
    const QDateTime now = clock_.wallNow();

    if (emptyStreamMetadataSince_ &&
        atLeastSecondsApart(*emptyStreamMetadataSince_, now, emptyTitleGraceSeconds)) {
        emptyStreamMetadataSince_.reset();
        streamSong_ = StreamSongFields{QString(), std::nullopt, std::nullopt};
    }

    std::optional<RadioTrack> candidate = resolveArtwork(chooseTrack(now));

    // After a resume the old track and its cover stay while nothing new is
    // known, and a cover-less report of the same song keeps the old record.
    if (resumedTrackDeadline_) {
        if (!candidate) {
            const bool streamOffersTrack = streamSong_ && streamSong_->track();
            if (now < *resumedTrackDeadline_ && !streamOffersTrack && !snapshot_)
                candidate = currentTrack_;
            else
                resumedTrackDeadline_.reset();
        } else {
            if (!candidate->artworkUrl && currentTrack_ && candidate->isSameSong(currentTrack_))
                candidate = currentTrack_;
            resumedTrackDeadline_.reset();
        }
    }

    const std::optional<qint64> listeners =
        snapshot_ ? snapshot_->currentListenerCount(now) : std::nullopt;
    const bool differs = currentTrack_ != candidate || listenerCount_ != listeners;
    setCurrentTrack(std::move(candidate));
    setListenerCount(listeners);
    if (differs)
        emit changed();
}

std::optional<RadioTrack> NowPlayingTracker::chooseTrack(const QDateTime& now) const {
    const std::optional<RadioTrack> snapshotTrack =
        snapshot_ ? snapshot_->currentTrack(now) : std::nullopt;

    std::optional<RadioTrack> candidate;
    if (!streamSong_) {
        candidate = snapshotTrack;
    } else {
        const std::optional<RadioTrack> stream = streamSong_->track();
        if (stream && stream->displayArtist()) {
            // The server's record of the same song carries album and cover;
            // it may lag the stream by a song or two.
            candidate = stream;
            for (auto kept = recentSnapshots_.crbegin(); kept != recentSnapshots_.crend(); ++kept) {
                const std::optional<RadioTrack> keptTrack = kept->currentTrack(now);
                if (keptTrack && keptTrack->isSameSong(stream)) {
                    candidate = keptTrack;
                    break;
                }
            }
        } else if (snapshotTrack && snapshotTrack->isSameSong(stream)) {
            candidate = snapshotTrack;
        } else {
            candidate = stream;
        }
    }

    // A stream that only announces its own name says nothing about the
    // song; an outside feed may know it.
    if (const std::optional<Station>& station = stations_.station()) {
        const bool onlyStationName = !candidate || (!candidate->displayArtist() &&
                                                    candidate->displayTitle() == station->title);
        if (onlyStationName && snapshotTrack && outsideMetadataID(*station))
            candidate = snapshotTrack;
    }
    return candidate;
}

std::optional<RadioTrack> NowPlayingTracker::resolveArtwork(std::optional<RadioTrack> track) {
    const std::optional<Station>& station = stations_.station();
    if (!state_.wantsPlayback || !station || !track || track->artworkUrl ||
        !track->displayArtist() || !covers_.canSearch()) {
        return track;
    }
    return covers_.resolve(*track, *station);
}

void NowPlayingTracker::coverFound(const QString& stationId) {
    const std::optional<Station>& station = stations_.station();
    if (state_.wantsPlayback && station && station->id == stationId)
        recomputeTrack();
}

void NowPlayingTracker::raiseArtworkRevision() {
    ++artworkRevision_;
    emit artworkRevisionChanged();
}

void NowPlayingTracker::setCurrentTrack(std::optional<RadioTrack> track) {
    if (currentTrack_ == track)
        return;
    currentTrack_ = std::move(track);
    emit currentTrackChanged();
}

void NowPlayingTracker::setListenerCount(std::optional<qint64> count) {
    if (listenerCount_ == count)
        return;
    listenerCount_ = count;
    emit listenerCountChanged();
}

}  // namespace orvanta
