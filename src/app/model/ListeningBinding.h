#pragma once

#include "app/model/RecentTracksModel.h"
#include "app/model/SleepTimer.h"
#include "app/model/WakeResume.h"
#include "app/system/MediaSession.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

class RadioModel;

// What the player does around listening, beside playing itself: the sleep
// timer, the recently played list, song notifications and the pause before
// sleep with the resume after waking. It joins them to the application
// model, which owns it; the views reach its parts through the model.
class ListeningBinding final : public QObject {
    Q_OBJECT
    // Desktop notifications of new songs while no window of the program has
    // the focus; off until the listener turns them on.
    Q_PROPERTY(
        bool notifiesSongs READ notifiesSongs WRITE setNotifiesSongs NOTIFY notifiesSongsChanged)
    // Playing again after the computer wakes, when the sleep paused it; on
    // until the listener turns it off.
    Q_PROPERTY(bool resumesAfterSleep READ resumesAfterSleep WRITE setResumesAfterSleep NOTIFY
                   resumesAfterSleepChanged)

public:
    static inline const QString notifiesSongsKey = QStringLiteral("notifications.songs.v1");
    static inline const QString resumesAfterSleepKey = QStringLiteral("sleep.resumeAfterWake.v1");
    // A new song is told after this many seconds, so that its cover (searched
    // for 0.3 s after the title and then loaded) usually comes along, and a
    // title corrected at once is told only once.
    static constexpr double notificationDelay = 2.5;

    struct Parts {
        // Empty: the list is neither read nor written.
        QString recentTracksFile;
        // Either may be null: no notifications, no sleep handling.
        std::unique_ptr<SongNotifier> notifier;
        SleepWatch* sleepWatch = nullptr;
    };

    // `model` owns the binding and outlives it.
    ListeningBinding(RadioModel& model, PreferenceStore& preferences, Clock& clock, Parts parts);
    ~ListeningBinding() override;

    SleepTimer* sleepTimer() { return &sleepTimer_; }
    RecentTracksModel* recentTracks() { return &recentTracks_; }
    const WakeResume& wakeResume() const { return wakeResume_; }

    bool notifiesSongs() const { return notifiesSongs_; }
    void setNotifiesSongs(bool on);
    bool resumesAfterSleep() const { return resumesAfterSleep_; }
    void setResumesAfterSleep(bool on);

    // Whether the listener is looking at the program: then songs are not
    // told. The default asks whether any window of the program has the focus.
    void setFocusCheck(std::function<bool()> isFocused) { isFocused_ = std::move(isFocused); }

    // Loads the covers of the recently played list into the picture store.
    Q_INVOKABLE void loadRecentCovers();

signals:
    void notifiesSongsChanged();
    void resumesAfterSleepChanged();

private:
    void trackChanged();
    void notifyIfStillOnAir(const QString& songKey);
    void beforeSleep();
    void afterWake();
    QString selectedStationId() const;

    RadioModel& model_;
    PreferenceStore& preferences_;
    Clock& clock_;
    std::unique_ptr<SongNotifier> notifier_;
    SleepTimer sleepTimer_;
    RecentTracksModel recentTracks_;
    WakeResume wakeResume_;
    bool notifiesSongs_ = false;
    bool resumesAfterSleep_ = true;
    std::function<bool()> isFocused_;
    QString lastSongKey_;
    TimerHandle pendingNotification_;
};

}  // namespace orvanta
