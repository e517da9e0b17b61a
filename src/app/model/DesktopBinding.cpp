/*
 * Connects a MediaSession's remote commands to the playback coordinator and the model through
 * queued connections, and mirrors the model's volume back to the session. update publishes the
 * selected station and its current track as the session's now-playing record and status.
 */
#include "app/model/DesktopBinding.h"

#include "app/model/RadioModel.h"

namespace orvanta {

DesktopBinding::DesktopBinding(RadioModel& model, std::unique_ptr<MediaSession> session)
    : model_(model), session_(std::move(session)) {
    MediaSession* commands = session_.get();
    PlaybackCoordinator* playback = model_.playback();
    // Qt::QueuedConnection runs each action on a later turn of the event loop. The binding is the
    // context object, so the connections end when it is destroyed.
    auto later = [this, commands](auto signal, auto action) {
        connect(commands, signal, this, action, Qt::QueuedConnection);
    };
    later(&MediaSession::playRequested, [playback] { playback->play(); });
    later(&MediaSession::pauseRequested, [playback] { playback->pause(PauseReason::user); });
    // Stop is handled as a user pause, exactly like pause.
    later(&MediaSession::stopRequested, [playback] { playback->pause(PauseReason::user); });
    later(&MediaSession::playPauseRequested, [this] { model_.togglePlayback(); });
    later(&MediaSession::nextRequested, [playback] { playback->step(1); });
    later(&MediaSession::previousRequested, [playback] { playback->step(-1); });
    later(&MediaSession::volumeRequested, [this](double volume) { model_.setVolume(volume); });
    later(&MediaSession::raiseRequested, [this] { emit model_.raiseRequested(); });
    later(&MediaSession::quitRequested, [this] { emit model_.quitRequested(); });
    connect(&model_, &RadioModel::volumeChanged, this,
            [this] { session_->setVolume(model_.volume()); });
    // Sets the session's volume once now, because volumeChanged only reports later changes.
    session_->setVolume(model_.volume());
}

DesktopBinding::~DesktopBinding() = default;

void DesktopBinding::update() {
    const PlaybackCoordinator& playback = *model_.playback();
    const std::optional<Station>& station = playback.station();
    if (!station) {
        session_->setStatus(MediaSession::Status::stopped);
        session_->publish({});
        return;
    }
    // Between selecting a station and first listening, update returns early and leaves the
    // session's record and status as they were.
    if (!playback.hasStartedListening())
        return;
    session_->setCanStep(model_.canStep());

    MediaSession::Record record;
    record.title = model_.title();
    const std::optional<RadioTrack>& track = playback.currentTrack();
    const std::optional<QString> artist = track ? track->displayArtist() : std::nullopt;
    const std::optional<QString> album = track ? track->displayAlbum() : std::nullopt;
    // A missing artist or album falls back to the station title. A stream with no song data
    // therefore shows the station title as both artist and album.
    record.artist = artist.value_or(station->title);
    record.album = album.value_or(station->title);
    // The picture's identity is the store's object: the session re-encodes
    // it only when that changes.
    const QImage picture = model_.artworkImage();
    record.artwork = MediaSession::Artwork{QString::number(picture.cacheKey()), picture};
    session_->publish(record);
    session_->setStatus(model_.isPlaying() ? MediaSession::Status::playing
                                           : MediaSession::Status::paused);
}

}  // namespace orvanta
