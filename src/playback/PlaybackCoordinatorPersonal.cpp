// The coordinator's side of the listener's personal stations and the cloud
// library: the station list stores the change, and the selection, playback
// and the host follow it here.

#include "playback/PlaybackCoordinator.h"

namespace orvanta {

// The directory validates and stores the record, and a failure returns before the selection or
// sync is touched. When the saved record is the selected station, its listing is replaced, and
// playback pauses only if the stream address changed. When nothing is selected, the first playable
// station becomes the selection.
Outcome<PersonalStation> PlaybackCoordinator::savePersonalStation(
    std::optional<QUuid> id, const QString& title, const QString& address,
    const std::optional<QByteArray>& photo, bool removePhoto) {
    Outcome<PersonalStation> saved =
        directory_.savePersonalStation(id, title, address, photo, removePhoto);
    if (!saved.ok())
        return saved;
    const PersonalStation& record = *saved;
    if (station()) {
        if (station()->id == record.stationId()) {
            const bool sameStream = station()->stream && station()->stream->url == record.url;
            if (!sameStream)
                pause(PauseReason::catalog);
            directory_.setStation(listedStation(record));
        }
    } else {
        const QList<Station> playable = playableStations();
        directory_.setStation(playable.isEmpty() ? std::nullopt
                                                 : std::optional<Station>(playable.first()));
    }
    requestLibrarySync();
    announce();
    refreshStationInfoWhileMonitoring();
    return saved;
}

void PlaybackCoordinator::deletePersonalStation(QUuid id) {
    directory_.deletePersonalStation(id);
    // The station id comes from the uuid alone through a temporary record, so the selection can
    // still be matched after the stored record is gone.
    if (station() && station()->id == PersonalStation(id, {}, {}).stationId()) {
        pause(PauseReason::catalog);
        directory_.setStation(std::nullopt);
        directory_.setHasStartedListening(false);
        directory_.forgetSelection();
    }
    requestLibrarySync();
    announce();
}

void PlaybackCoordinator::reorderPersonalStations(const QList<QUuid>& ids) {
    // A rejected or unchanged order neither syncs nor announces.
    if (!directory_.reorderPersonalStations(ids))
        return;
    requestLibrarySync();
    announce();
}

void PlaybackCoordinator::applyLibraryStations(const QList<PersonalStation>& stations) {
    // The old list is captured before replacement, so that `followSelection` can find the selected
    // record in it.
    const QList<PersonalStation> previous = personalStations();
    if (!directory_.replacePersonalStations(stations))
        return;
    const std::optional<StationDirectory::FollowedSelection> followed =
        station() ? directory_.followSelection(previous, station()->id) : std::nullopt;
    // Empty when nothing is selected or the selection was not among the previous personal
    // stations. Playback then goes on untouched.
    if (followed) {
        const QString previousId = station()->id;
        // Playback pauses only when the followed station's address differs, or when no station
        // could be followed.
        if (followed->streamChanged)
            pause(PauseReason::catalog);
        directory_.setStation(followed->station
                                  ? std::optional<Station>(listedStation(*followed->station))
                                  : std::nullopt);
        if (station())
            directory_.rememberSelection(station()->id);
        else
            directory_.forgetSelection();
        // The same stream now plays under another computer's id. Polling asks
        // by station id and would find nothing any more, so it follows along.
        if (station() && station()->id != previousId && nowPlaying_.isPolling()) {
            if (metadataKey(*station()))
                nowPlaying_.startPolling(station()->id, state().generation);
        }
    }
    nowPlaying_.raiseArtworkRevision();
    announce();
    refreshStationInfoWhileMonitoring();
}

void PlaybackCoordinator::enableLibrarySync(const LibraryMaker& make) {
    // Only the first usable maker takes effect; later calls and empty makers are ignored.
    if (librarySync_ || !make)
        return;
    librarySync_ = make(*this, directory_.preferences());
    requestLibrarySync();
}

std::optional<Task<Outcome<Done>>> PlaybackCoordinator::syncLibrary() {
    // Empty when sync was never enabled, which the caller can tell apart from a finished sync.
    if (!librarySync_)
        return std::nullopt;
    return librarySync_->sync();
}

void PlaybackCoordinator::requestLibrarySync() {
    // The sync runs detached; its outcome is not observed here.
    if (librarySync_)
        detach(librarySync_->sync());
}

void PlaybackCoordinator::refreshStationInfoWhileMonitoring() {
    if (isMonitoring())
        detach(directory_.refreshStationInfo());
}

}  // namespace orvanta
