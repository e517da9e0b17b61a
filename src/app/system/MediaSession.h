#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace orvanta {

// The desktop's now-playing record and remote commands, as the application
// model needs them: it publishes what is on air, the playing state, whether
// next and previous make sense, and the volume; it receives the listener's
// commands from media keys and now-playing widgets as signals. The model
// answers each command at once and carries it out on a later turn of the
// event loop, so the desktop never waits for playback.
class MediaSession : public QObject {
    Q_OBJECT

public:
    enum class Status { stopped, paused, playing };

    // A picture with the identity of the object it came from: two pictures
    // with the same key are the same picture, so the session does not
    // re-encode or re-announce it.
    struct Artwork {
        QString key;
        QImage image;
    };

    struct Record {
        QString title;
        QString artist;
        QString album;
        std::optional<Artwork> artwork;
    };

    using QObject::QObject;
    ~MediaSession() override = default;

    virtual void publish(const Record& record) = 0;
    virtual void setStatus(Status status) = 0;
    // Next and previous are offered only when there is somewhere to go.
    virtual void setCanStep(bool canStep) = 0;
    // The model's output volume, 0..1.
    virtual void setVolume(double volume) = 0;

signals:
    void playRequested();
    void pauseRequested();
    void playPauseRequested();
    void stopRequested();
    void nextRequested();
    void previousRequested();
    void volumeRequested(double volume);
    // Show the main window.
    void raiseRequested();
    void quitRequested();
};

// Tells when the computer is about to sleep and when it woke up again.
class SleepWatch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SleepWatch() override = default;

signals:
    void willSleep();
    void didWake();
};

// One desktop notification for the song on air. Each show replaces the
// previous notification in place, so the listener never finds a stack of
// them; a desktop without a notification service shows nothing.
class SongNotifier : public QObject {
    Q_OBJECT

public:
    struct Song {
        QString title;
        QString artist;   // may be empty
        QString station;  // may be empty
        QImage picture;   // the cover, else the station's picture; may be null
    };

    using QObject::QObject;
    ~SongNotifier() override = default;

    virtual void show(const Song& song) = 0;
};

}  // namespace orvanta
