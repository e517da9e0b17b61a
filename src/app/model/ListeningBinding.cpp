/*
 * Ties the listening extras to the playback coordinator. Each current-track change that plays is
 * recorded in the recently played list. After notificationDelay it may become a desktop
 * notification, but only if the same song still plays and no window has the focus. Sleep and wake
 * signals, when a watch is given, arrive queued: the binding pauses before sleep and hands that
 * pause to wakeResume_, which later decides whether to play again. The sleep timer drives the
 * engine's volume as a fraction of the model's volume and pauses playback at its end. Both
 * switches are written to the preferences on every set.
 */
#include "app/model/ListeningBinding.h"

#include "app/model/RadioModel.h"
#include "app/model/StationPresentation.h"
#include "platform/Logging.h"

#include <QGuiApplication>

namespace orvanta {

namespace {

// Only a QGuiApplication has windows to ask about; under a plain QCoreApplication no window counts
// as focused, so notifications are not held back.
bool anyWindowFocused() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::focusWindow() != nullptr;
}

// Tells one song from the next whatever the cover search adds to it.
QString songKey(const QString& stationId, const RadioTrack& track) {
    // Example: station "s1", artist "ABC", title "Song" give "s1\nabc\nsong". Case folding makes a
    // later change of capitals match the same song, and a missing artist or title becomes an empty
    // field.
    return stationId + u'\n' + track.displayArtist().value_or(QString()).toCaseFolded() + u'\n' +
           track.displayTitle().value_or(QString()).toCaseFolded();
}

}  // namespace

ListeningBinding::ListeningBinding(RadioModel& model, PreferenceStore& preferences, Clock& clock,
                                   Parts parts)
    : model_(model),
      preferences_(preferences),
      clock_(clock),
      notifier_(std::move(parts.notifier)),
      sleepTimer_(clock, {[this](double gain) {
                              // The engine gets the model's volume times the timer's gain: volume
                              // 0.8 at gain 0.5 plays at 0.4, while model_.volume() still reports
                              // 0.8.
                              model_.engine().setVolume(static_cast<float>(model_.volume() * gain));
                          },
                          [this] {
                              // Paused by the listener meanwhile: nothing to end.
                              if (model_.playback()->state().wantsPlayback)
                                  model_.playback()->pause(PauseReason::user);
                          }}),
      recentTracks_(clock, std::move(parts.recentTracksFile)),
      notifiesSongs_(preferences.boolean(notifiesSongsKey).value_or(false)),
      resumesAfterSleep_(preferences.boolean(resumesAfterSleepKey).value_or(true)),
      isFocused_(anyWindowFocused) {
    connect(model_.playback(), &PlaybackCoordinator::currentTrackChanged, this,
            &ListeningBinding::trackChanged);
    // Without a watch the sleep slots are never connected, so nothing pauses before sleep or
    // resumes after waking.
    if (parts.sleepWatch) {
        // Queued: the watch tells from inside a D-Bus delivery, and the
        // coordinator is not to be entered from there.
        connect(parts.sleepWatch, &SleepWatch::willSleep, this, &ListeningBinding::beforeSleep,
                Qt::QueuedConnection);
        connect(parts.sleepWatch, &SleepWatch::didWake, this, &ListeningBinding::afterWake,
                Qt::QueuedConnection);
    }
}

ListeningBinding::~ListeningBinding() = default;

void ListeningBinding::setNotifiesSongs(bool on) {
    // The preference is written before the equality check, so even an unchanged value is stored.
    preferences_.setBoolean(notifiesSongsKey, on);
    if (on == notifiesSongs_)
        return;
    notifiesSongs_ = on;
    // Turning notifications off also resets the pending handle, and notifyIfStillOnAir checks the
    // switch again in any case.
    if (!on)
        pendingNotification_.reset();
    emit notifiesSongsChanged();
}

void ListeningBinding::setResumesAfterSleep(bool on) {
    preferences_.setBoolean(resumesAfterSleepKey, on);
    if (on == resumesAfterSleep_)
        return;
    resumesAfterSleep_ = on;
    emit resumesAfterSleepChanged();
}

QString ListeningBinding::selectedStationId() const {
    const std::optional<Station>& station = model_.playback()->station();
    return station ? station->id : QString();
}

void ListeningBinding::trackChanged() {
    const PlaybackCoordinator& playback = *model_.playback();
    const std::optional<Station>& station = playback.station();
    const std::optional<RadioTrack>& track = playback.currentTrack();
    // A paused player keeps showing its last track; only what plays counts.
    if (!station || !track || !playback.state().wantsPlayback)
        return;
    // Every playing track is recorded whether notifications are on or not; the notification checks
    // come only after it.
    recentTracks_.record(*track, station->id, station->title,
                         StationPresentation::stationArtworkURL(*station));

    if (!notifier_ || !notifiesSongs_ || !track->displayTitle())
        return;
    const QString key = songKey(station->id, *track);
    // A repeated announcement of the same song, such as one with a cover added, has the same key
    // and schedules nothing.
    if (key == lastSongKey_)
        return;
    lastSongKey_ = key;
    // Each new key reassigns the handle. The callback compares its key with what plays at that
    // moment, so a song is not told once another has taken its place.
    pendingNotification_ = clock_.schedule(notificationDelay, [this, key] {
        pendingNotification_.reset();
        notifyIfStillOnAir(key);
    });
}

void ListeningBinding::notifyIfStillOnAir(const QString& key) {
    const PlaybackCoordinator& playback = *model_.playback();
    const std::optional<Station>& station = playback.station();
    const std::optional<RadioTrack>& track = playback.currentTrack();
    // Every condition is checked again when the delay ends: within it the switch may have gone
    // off, the player paused, the song changed or a window gained the focus.
    if (!notifiesSongs_ || !station || !track || !playback.state().wantsPlayback ||
        songKey(station->id, *track) != key || isFocused_()) {
        return;
    }
    const std::optional<QString> title = track->displayTitle();
    // A stream that names only itself has no song to tell.
    if (!title || (!track->displayArtist() && *title == station->title))
        return;
    notifier_->show({*title, track->displayArtist().value_or(QString()), station->title,
                     model_.artworkImage()});
}

void ListeningBinding::beforeSleep() {
    PlaybackCoordinator& playback = *model_.playback();
    // Read before the cancel below, so wakeResume_ learns whether a timer was running at the
    // moment of sleep.
    const bool timerWasRunning = sleepTimer_.isActive();
    // A sleep timer's purpose is fulfilled by the sleep.
    sleepTimer_.cancel();
    if (!WakeResume::shouldPause(playback.state()))
        return;
    playback.pause(PauseReason::user);
    // The pause is made first, so wakeResume_ records the paused state and station; afterWake
    // gives shouldResume the new state, the station and the switch.
    wakeResume_.paused(playback.state(), selectedStationId(), timerWasRunning);
    qCInfo(lcApp) << "Paused before the computer sleeps";
}

void ListeningBinding::afterWake() {
    PlaybackCoordinator& playback = *model_.playback();
    if (!wakeResume_.shouldResume(playback.state(), selectedStationId(), resumesAfterSleep_))
        return;
    qCInfo(lcApp) << "The computer woke; playing again";
    // Without a network yet the attempt fails and the recovery waits for
    // the network watch to see it back.
    playback.play();
}

void ListeningBinding::loadRecentCovers() {
    // All covers use the coordinator's current artwork revision, so the picture store skips covers
    // already stored or loading at that revision.
    const qint64 revision = model_.playback()->artworkRevision();
    for (const RecentTrack& entry : recentTracks_.tracks().entries())
        model_.pictures()->load(entry.pictureUrl(), revision);
}

}  // namespace orvanta
