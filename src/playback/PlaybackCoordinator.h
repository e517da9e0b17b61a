#pragma once

#include "nowplaying/RadioTrack.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/NetworkWatch.h"
#include "platform/Outcome.h"
#include "platform/PreferenceStore.h"
#include "platform/Task.h"
#include "playback/CoverSearch.h"
#include "playback/EngineEvent.h"
#include "playback/NowPlayingTracker.h"
#include "playback/PhotoStore.h"
#include "playback/PlaybackEngine.h"
#include "playback/PlaybackState.h"
#include "playback/StationDirectory.h"
#include "playback/StationInfoDiscovery.h"
#include "playback/StationLibrarySync.h"
#include "playback/StationListModel.h"
#include "playback/StationServing.h"
#include "playback/TransportControl.h"
#include "stations/PersonalStation.h"
#include "stations/Station.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace orvanta {

// The one object between the windows and everything that plays, lists or
// describes stations. Behind it work three jobs: the station list
// (StationDirectory), transport and recovery (TransportControl) and now
// playing (NowPlayingTracker); this class owns them, carries out the
// listener's operations across them and tells the host about every change.
// Everything runs on the main thread; background work comes back to it
// before touching any property.
class PlaybackCoordinator final : public QObject, private TransportControl::Player {
    Q_OBJECT
    Q_PROPERTY(orvanta::PlaybackState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool hasStartedListening READ hasStartedListening NOTIFY hasStartedListeningChanged)
    Q_PROPERTY(orvanta::StationListModel* stations READ stationModel CONSTANT)
    Q_PROPERTY(orvanta::StationListModel* visibleStations READ visibleStationModel CONSTANT)
    Q_PROPERTY(orvanta::StationListModel* featuredStations READ featuredStationModel CONSTANT)
    Q_PROPERTY(orvanta::StationListModel* otherStations READ otherStationModel CONSTANT)
    Q_PROPERTY(
        QVariantList personalStations READ personalStationValues NOTIFY personalStationsChanged)
    Q_PROPERTY(orvanta::Station station READ shownStation NOTIFY stationChanged)
    Q_PROPERTY(orvanta::RadioTrack currentTrack READ shownTrack NOTIFY currentTrackChanged)
    Q_PROPERTY(QVariant listenerCount READ listenerCountValue NOTIFY listenerCountChanged)
    Q_PROPERTY(qint64 artworkRevision READ artworkRevision NOTIFY artworkRevisionChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString catalogError READ catalogErrorText NOTIFY catalogErrorChanged)

public:
    using ArtworkQuery = orvanta::ArtworkQuery;
    using ImagePrefetch = NowPlayingTracker::ImagePrefetch;
    using NetworkWatchMaker = std::function<std::unique_ptr<NetworkWatch>()>;
    // Makes the cloud library for this coordinator and its preference store.
    using LibraryMaker =
        std::function<std::unique_ptr<StationLibrarySync>(PlaybackCoordinator&, PreferenceStore&)>;

    // Host hooks; every member may be left empty.
    struct Options {
        // Run before each connection; a failure means no audio output.
        std::function<Outcome<Done>()> activateAudio;
        // Run after a pause and when playback fails.
        std::function<void()> deactivateAudio;
        // Cover search for a track; used when present.
        std::function<Task<Outcome<std::optional<RadioTrack>>>(RadioTrack, ArtworkQuery,
                                                               CancelToken)>
            artworkSearch;
        // The outside now-playing id of a station without a catalog counterpart.
        NowPlayingTracker::WebsiteMetadataID websiteMetadataID;
        // Clears the cover search's memory of misses.
        std::function<Task<Outcome<Done>>(CancelToken)> resetArtworkSearch;
        // Cover search for a track on a station; used when artworkSearch is absent.
        std::function<Task<Outcome<std::optional<RadioTrack>>>(RadioTrack, Station, CancelToken)>
            stationArtworkSearch;
        // List the catalog stations before the personal ones.
        bool showsServerStations = false;
        // The genre a stream announces; turned into genre entries without logo.
        StationInfoDiscovery::GenreLookup genreLookup;
        // Genre and logo discovery for a stream; wins over genreLookup.
        StationInfoDiscovery::Lookup stationInfoLookup;
    };

    // Seconds between catalog refreshes while the list is on screen, and
    // while only playing.
    static constexpr double visibleCatalogRefreshInterval = 30.0;
    static constexpr double playingCatalogRefreshInterval = 60.0;

    // Reads the personal stations, the genre entries and the selection from
    // `preferences` and installs itself as the engine's event handler. Nothing
    // is fetched or played until asked.
    PlaybackCoordinator(PlaybackEngine& engine, StationServing& api, Clock& clock,
                        PreferenceStore& preferences, PhotoStore& photos, Options options,
                        QObject* parent = nullptr);
    PlaybackCoordinator(PlaybackEngine& engine, StationServing& api, Clock& clock,
                        PreferenceStore& preferences, PhotoStore& photos);
    ~PlaybackCoordinator() override;

    // Observable state.
    const PlaybackState& state() const { return transport_.state(); }
    bool hasStartedListening() const { return directory_.hasStartedListening(); }
    const QList<Station>& stations() const { return directory_.stations(); }
    const QList<PersonalStation>& personalStations() const { return directory_.personalStations(); }
    const std::optional<Station>& station() const { return directory_.station(); }
    const std::optional<RadioTrack>& currentTrack() const { return nowPlaying_.currentTrack(); }
    std::optional<qint64> listenerCount() const { return nowPlaying_.listenerCount(); }
    qint64 artworkRevision() const { return nowPlaying_.artworkRevision(); }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& catalogError() const { return catalogError_; }

    // Other state.
    const QList<Station>& serverStations() const { return directory_.serverStations(); }
    bool showsServerStations() const { return directory_.showsServerStations(); }
    bool isNetworkAvailable() const { return transport_.isNetworkAvailable(); }
    bool isMonitoring() const { return transport_.isMonitoring(); }
    bool catalogIsVisible() const { return catalogIsVisible_; }
    StationLibrarySync* librarySync() const { return librarySync_.get(); }

    // The station list (see StationDirectory).
    QList<Station> visibleStations() const { return directory_.visibleStations(); }
    QList<Station> playableStations() const { return directory_.playableStations(); }
    StationListModel* stationModel() { return directory_.listedModel(); }
    StationListModel* visibleStationModel() { return directory_.visibleModel(); }
    StationListModel* featuredStationModel() { return directory_.featuredModel(); }
    StationListModel* otherStationModel() { return directory_.otherModel(); }
    Station listedStation(const PersonalStation& personal) const {
        return directory_.listedStation(personal);
    }
    std::optional<Station> metadataStation(const Station& station) const {
        return directory_.metadataStation(station);
    }
    void rebuildStations() { directory_.rebuildStations(); }

    // Now playing (see NowPlayingTracker).
    std::optional<QString> metadataKey(const Station& station) const {
        return nowPlaying_.metadataKey(station);
    }
    std::optional<QUrl> currentArtworkURL() const { return nowPlaying_.currentArtworkURL(); }
    // Loads covers into the image loader's caches ahead of their showing
    // (see imagePrefetch in ArtworkLoaderPrefetch.h); without, covers are
    // loaded when shown.
    void setImagePrefetch(ImagePrefetch prefetch);

    // Transport.
    Q_INVOKABLE void select(const QString& stationId);
    Q_INVOKABLE void play();
    void pause(PauseReason reason);
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void step(int offset);
    Q_INVOKABLE void setCatalogVisible(bool visible) { catalogIsVisible_ = visible; }

    // Fetches the catalog and lists it; a call while a load runs waits for
    // that load instead of starting another.
    Task<Done> loadCatalog();
    // The refresh action: reload the catalog and the now-playing data, and
    // with resetArtwork forget missed cover searches and reload all pictures.
    Task<Done> reload(bool resetArtwork);

    // Recovery (see TransportControl). Monitoring watches the system's
    // network, or the watch `makeWatch` makes; a second start changes nothing.
    Q_INVOKABLE void startMonitoring();
    void startMonitoring(const NetworkWatchMaker& makeWatch);
    void handleEngineEvent(const EngineEvent& event, qint64 generation) {
        transport_.handleEngineEvent(event, generation);
    }
    void tickStep() { transport_.tickStep(); }
    void networkChanged(bool satisfied) { transport_.networkChanged(satisfied); }
    void beginInterruption() { transport_.beginInterruption(); }
    void endInterruption(bool shouldResume, bool resumeAllowed) {
        transport_.endInterruption(shouldResume, resumeAllowed);
    }
    void mediaServicesReset() { transport_.mediaServicesReset(); }
    // The spread of the back-off after engine failures (see TransportControl).
    void setRetryJitter(std::function<double()> jitter) {
        transport_.setRetryJitter(std::move(jitter));
    }

    // Personal stations. Saving adds (no id) or edits a station, optionally
    // storing a new photo or dropping the old one; it returns the stored
    // record, or the validation or photo failure with nothing changed.
    Outcome<PersonalStation> savePersonalStation(std::optional<QUuid> id, const QString& title,
                                                 const QString& address,
                                                 const std::optional<QByteArray>& photo,
                                                 bool removePhoto);
    void deletePersonalStation(QUuid id);
    // Puts the named stations in the given order; a list naming an unknown
    // station or one station twice changes nothing.
    void reorderPersonalStations(const QList<QUuid>& ids);
    // Takes over the list the cloud library merged.
    void applyLibraryStations(const QList<PersonalStation>& stations);
    // Makes the cloud library with `make` the first time and starts a sync;
    // later calls change nothing.
    void enableLibrarySync(const LibraryMaker& make);
    std::optional<Task<Outcome<Done>>> syncLibrary();

signals:
    void stateChanged();
    void hasStartedListeningChanged();
    void stationsChanged();
    void personalStationsChanged();
    void stationChanged();
    void currentTrackChanged();
    void listenerCountChanged();
    void artworkRevisionChanged();
    void isLoadingChanged();
    void catalogErrorChanged();
    // After every announced change (the host's "something changed" hook).
    void changed();

private:
    // What views read: absent values as empty ones.
    QVariantList personalStationValues() const;
    Station shownStation() const { return station().value_or(Station()); }
    RadioTrack shownTrack() const { return currentTrack().value_or(RadioTrack()); }
    QVariant listenerCountValue() const;
    QString catalogErrorText() const { return catalogError_.value_or(QString()); }

    // TransportControl::Player.
    void connectSelected() override;
    void clearNowPlaying() override { nowPlaying_.reset(false); }
    void announce() override;
    void streamTitlesChanged(const StreamSongFields& fields) override;
    void stationMayHaveMoved() override { detach(loadCatalog()); }
    void networkReturned() override { requestLibrarySync(); }
    void afterTick() override;

    double now() const { return clock_.now(); }
    void startSelected();
    void setLoading(bool value);
    void setCatalogError(std::optional<QString> value);
    Task<Done> performCatalogLoad(CancelToken token);
    void applyCatalog(const CatalogResult& result);
    void requestLibrarySync();
    void refreshStationInfoWhileMonitoring();

    StationServing& api_;
    Clock& clock_;
    std::function<Outcome<Done>()> activateAudio_;
    std::function<void()> deactivateAudio_;
    std::function<Task<Outcome<Done>>(CancelToken)> resetArtworkSearch_;

    StationDirectory directory_;
    TransportControl transport_;
    NowPlayingTracker nowPlaying_;

    // Catalog loads.
    bool isLoading_ = false;
    std::optional<QString> catalogError_;
    Task<Done> loading_;
    double lastCatalogRefresh_ = -std::numeric_limits<double>::infinity();
    bool catalogIsVisible_ = false;

    std::unique_ptr<StationLibrarySync> librarySync_;

    Lifetime lifetime_;
};

}  // namespace orvanta
