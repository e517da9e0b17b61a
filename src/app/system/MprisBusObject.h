#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orvanta {

class MediaSession;

// What the session last published, in the form desktop clients read it.
struct MprisPlayerState {
    QString playbackStatus = QStringLiteral("Stopped");
    QVariantMap metadata;
    bool canStep = false;
    double volume = 1.0;
};

// The object at /org/mpris/MediaPlayer2 as desktop clients see it: the two
// generated adaptors read its properties and call its methods by their D-Bus
// names. Calls only raise the session's command signals and return, so the
// caller gets its answer at once; the state changes later, when the
// application model has acted and published again.
class MprisBusObject : public QObject {
    Q_OBJECT

    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ yes CONSTANT)
    Q_PROPERTY(bool CanRaise READ yes CONSTANT)
    Q_PROPERTY(bool Fullscreen READ no WRITE ignoreFlag)
    Q_PROPERTY(bool CanSetFullscreen READ no CONSTANT)
    Q_PROPERTY(bool HasTrackList READ no CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none CONSTANT)

    // org.mpris.MediaPlayer2.Player
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE requestVolume)
    Q_PROPERTY(double Rate READ normalRate WRITE ignoreRate)
    Q_PROPERTY(double MinimumRate READ normalRate CONSTANT)
    Q_PROPERTY(double MaximumRate READ normalRate CONSTANT)
    Q_PROPERTY(qlonglong Position READ position CONSTANT)
    Q_PROPERTY(bool CanGoNext READ canStep)
    Q_PROPERTY(bool CanGoPrevious READ canStep)
    Q_PROPERTY(bool CanPlay READ yes CONSTANT)
    Q_PROPERTY(bool CanPause READ yes CONSTANT)
    Q_PROPERTY(bool CanSeek READ no CONSTANT)
    Q_PROPERTY(bool CanControl READ yes CONSTANT)

public:
    explicit MprisBusObject(MediaSession& session);

    // Written by the session; read by the adaptors.
    MprisPlayerState state;

    // org.mpris.MediaPlayer2
    void Raise();
    void Quit();

    // org.mpris.MediaPlayer2.Player
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // A live stream has nowhere to seek to and plays only what the listener chose.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

private:
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList none() const { return {}; }
    void ignoreFlag(bool) {}

    QString playbackStatus() const { return state.playbackStatus; }
    QVariantMap metadata() const { return state.metadata; }
    double volume() const { return state.volume; }
    // The model owns the volume: a client's wish goes to it, and the value
    // clients read changes once the model has set it.
    void requestVolume(double volume);
    double normalRate() const { return 1.0; }
    void ignoreRate(double) {}
    qlonglong position() const { return 0; }
    bool canStep() const { return state.canStep; }

    MediaSession& session_;
};

}  // namespace orvanta
