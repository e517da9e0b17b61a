#pragma once

#include "nowplaying/NowPlayingSnapshot.h"
#include "nowplaying/RadioTrack.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/Outcome.h"
#include "platform/Task.h"
#include "playback/BackgroundTask.h"
#include "playback/CoverSearch.h"
#include "playback/EngineEvent.h"
#include "playback/PlaybackState.h"
#include "playback/StationServing.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvanta {

class StationDirectory;

// Now playing: what is on air on the selected station and which cover to
// show. It joins the stream's in-band titles with the snapshots polled from
// the catalog server (or an outside feed) and with the cover search, and
// keeps the last track on screen across short gaps and after a resume.
class NowPlayingTracker final : public QObject {
    Q_OBJECT

public:
    // The outside now-playing id of a station without a catalog counterpart.
    using WebsiteMetadataID = std::function<std::optional<QString>(const Station&)>;
    // Loads a cover into the image loader's caches ahead of its showing.
    using ImagePrefetch = std::function<Task<Outcome<Done>>(QUrl, CancelToken)>;

    // Seconds between now-playing requests; stations served by an outside
    // feed are asked less often.
    static constexpr double pollInterval = 0.75;
    static constexpr double outsidePollInterval = 10.0;
    // How long a personal stream's last title stays after it starts sending
    // empty titles.
    static constexpr double emptyTitleGraceSeconds = 10.0;
    // How long the previous track may stay on screen after resuming.
    static constexpr double resumeHoldSeconds = 30.0;
    // Recent snapshots with a track that a stream title is matched against.
    static constexpr qsizetype recentSnapshotLimit = 3;

    // Reads the playback state and the selection, which must outlive it.
    NowPlayingTracker(StationServing& api, Clock& clock, const PlaybackState& state,
                      const StationDirectory& stations, WebsiteMetadataID websiteMetadataID,
                      CoverSearch::Search coverSearch, QObject* parent = nullptr);
    ~NowPlayingTracker() override;

    const std::optional<RadioTrack>& currentTrack() const { return currentTrack_; }
    std::optional<qint64> listenerCount() const { return listenerCount_; }
    qint64 artworkRevision() const { return artworkRevision_; }
    // The cover to show: the track's when it names an artist, else the station's.
    std::optional<QUrl> currentArtworkURL() const;
    // The id to ask for now-playing data, if the station has a source.
    std::optional<QString> metadataKey(const Station& station) const;
    bool isPolling() const { return poll_.isRunning(); }

    void setImagePrefetch(ImagePrefetch prefetch) { prefetchImage_ = std::move(prefetch); }

    // Forgets what was on air, optionally keeping the track on screen. The
    // cover search remembers its query, so the same track is not searched
    // again.
    void reset(bool keepTrack);
    // Drops the running requests and the snapshots (the key changed).
    void dropRequests();
    // After a resume the kept track stays a while if nothing new is known.
    void holdTrackAfterResume();
    // Polls the station's now-playing data for the connection `generation`.
    void startPolling(const QString& stationId, qint64 generation);
    // One request, shared with every caller asking about the same moment.
    Task<Done> fetchSnapshot(QString stationId, qint64 generation);
    void handleStreamTitles(const StreamSongFields& fields);
    // Chooses the track to show again.
    void recomputeTrack();
    // All pictures are to be reloaded.
    void raiseArtworkRevision();
    // The next choice of the track searches its cover again at once.
    void searchCoverAgain() { covers_.retryNow(); }

signals:
    void currentTrackChanged();
    void listenerCountChanged();
    void artworkRevisionChanged();
    // The track or the listener count changed.
    void changed();

private:
    std::optional<QString> outsideMetadataID(const Station& station) const;
    Task<Done> poll(QString stationId, qint64 generation, CancelToken token);
    void applySnapshot(const NowPlayingSnapshot& received, const QString& stationId,
                       const QString& nowPlayingId, qint64 generation);
    void takeSnapshot(const NowPlayingSnapshot& snapshot);
    void prefetchArtwork(const QUrl& address);
    std::optional<RadioTrack> chooseTrack(const QDateTime& now) const;
    std::optional<RadioTrack> resolveArtwork(std::optional<RadioTrack> track);
    void coverFound(const QString& stationId);
    void setCurrentTrack(std::optional<RadioTrack> track);
    void setListenerCount(std::optional<qint64> count);

    StationServing& api_;
    Clock& clock_;
    const PlaybackState& state_;
    const StationDirectory& stations_;
    WebsiteMetadataID websiteMetadataID_;
    ImagePrefetch prefetchImage_;

    std::optional<RadioTrack> currentTrack_;
    std::optional<qint64> listenerCount_;
    qint64 artworkRevision_ = 0;

    BackgroundTask<Done> poll_;
    BackgroundTask<Outcome<NowPlayingSnapshot>> request_;
    std::optional<QString> requestKey_;
    std::optional<NowPlayingSnapshot> snapshot_;
    QList<NowPlayingSnapshot> recentSnapshots_;
    std::optional<StreamSongFields> streamSong_;
    std::optional<QDateTime> emptyStreamMetadataSince_;
    std::optional<QDateTime> resumedTrackDeadline_;
    BackgroundTask<Outcome<Done>> prefetch_;
    std::optional<QUrl> prefetchURL_;
    CoverSearch covers_;

    Lifetime lifetime_;
};

}  // namespace orvanta
