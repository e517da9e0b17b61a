#pragma once

#include "app/system/MediaSession.h"
#include "app/system/MprisBusObject.h"
#include "app/system/NowPlayingArtFile.h"
#include "app/system/PropertyChangeAnnouncer.h"
#include "platform/Clock.h"
#include "platform/Task.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace orvanta {

struct MprisStart;

// The media session as the desktop sees it over MPRIS 2: now-playing widgets,
// media keys and `playerctl` find the player on the session bus under
// org.mpris.MediaPlayer2.orvantaradio. Every published change reaches
// clients as a PropertiesChanged signal on the next turn of the event loop.
class MprisSession final : public MediaSession {
    Q_OBJECT

public:
    // Offers the player on `bus`; the picture on air is written as a JPEG
    // file into `artFolder` (the application's cache folder, see
    // Folders::cacheFolder()). When the bus is not there, or another
    // instance of the program already offers itself on it, there is no
    // session and the result says which.
    static MprisStart start(QDBusConnection bus, const QString& artFolder);
    ~MprisSession() override;

    void publish(const Record& record) override;
    void setStatus(Status status) override;
    void setCanStep(bool canStep) override;
    void setVolume(double volume) override;

private:
    MprisSession(QDBusConnection bus, const QString& artFolder);
    void playerPropertyChanged(const QString& property, const QVariant& value);

    QDBusConnection bus_;
    // Set once the object and the name are this session's.
    bool offered_ = false;
    MprisBusObject object_{*this};
    PropertyChangeAnnouncer announcer_;
    NowPlayingArtFile artFile_;
    Record published_;
    // The number in mpris:trackid, raised for each new title, artist or
    // album, so that clients see a new track.
    quint64 trackNumber_ = 0;
};

struct MprisStart {
    enum class Result {
        started,
        // No session bus: the program runs without the desktop's controls.
        noBus,
        // Another instance owns the player's bus name; ask it to come forward
        // with askRunningInstanceToRaise() instead of starting a second one.
        nameTaken,
    };
    Result result = Result::noBus;
    std::unique_ptr<MprisSession> session;  // set when started
};

// Asks the instance that owns the player's bus name to show its window.
// True when it answered within a few seconds on `clock`.
Task<bool> askRunningInstanceToRaise(QDBusConnection bus, Clock& clock = Clock::system());

// Whether an instance of the program already owns the player's bus name on
// `bus` (false without a bus).
bool isRunningInstanceOn(QDBusConnection bus);

}  // namespace orvanta
