#pragma once

#include "app/model/CloudSyncSettings.h"
#include "app/model/ListeningBinding.h"
#include "app/model/PictureStore.h"
#include "app/model/RadioServices.h"
#include "app/model/StationEditor.h"
#include "app/model/StationFiles.h"
#include "app/system/MediaSession.h"
#include "platform/Lifetime.h"
#include "platform/PreferenceStore.h"
#include "platform/Task.h"
#include "playback/PlaybackCoordinator.h"
#include "stations/PersonalStation.h"
#include "stations/Station.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

namespace orvanta {

class DesktopBinding;

// The one object the program builds at start and hands to every window and
// front end: it owns the engine, the catalog client, the playback
// coordinator and the picture store, adds the first-start stations, keeps the
// volume, binds the desktop's media controls and sleep notice, and offers the
// views their derived values and actions. Every derived property announces a
// change only when its value changed. Main thread only.
class RadioModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(orvanta::PlaybackCoordinator* playback READ playback CONSTANT)
    Q_PROPERTY(orvanta::PictureStore* pictures READ pictures CONSTANT)
    // The sync dialog's account and state; null without a cloud library.
    Q_PROPERTY(orvanta::CloudSyncSettings* cloudSync READ cloudSync CONSTANT)
    Q_PROPERTY(orvanta::StationFiles* stationFiles READ stationFiles CONSTANT)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool showsEditor READ showsEditor WRITE setShowsEditor NOTIFY showsEditorChanged)
    Q_PROPERTY(QVariant editingStation READ editingStationValue NOTIFY editingStationChanged)
    Q_PROPERTY(orvanta::StationEditor* editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(QVariant pendingDeletion READ pendingDeletionValue NOTIFY pendingDeletionChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(QString refreshMessage READ refreshMessageText NOTIFY refreshMessageChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(
        orvanta::Station displayStation READ shownDisplayStation NOTIFY displayStationChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(bool canStep READ canStep NOTIFY canStepChanged)
    Q_PROPERTY(QStringList personalOrder READ personalOrder NOTIFY personalOrderChanged)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY canPlayChanged)
    Q_PROPERTY(bool wantsPlayback READ wantsPlayback NOTIFY wantsPlaybackChanged)
    Q_PROPERTY(bool isFailed READ isFailed NOTIFY isFailedChanged)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY qualityTextChanged)
    // The address behind artworkImage and stationImage; empty: the fallback.
    Q_PROPERTY(QUrl artworkAddress READ artworkAddress NOTIFY artworkImageChanged)
    Q_PROPERTY(QUrl stationImageAddress READ stationImageAddress NOTIFY stationImageChanged)
    // The sleep timer, the recently played list, and the listening options
    // (song notifications, resuming after sleep).
    Q_PROPERTY(orvanta::SleepTimer* sleepTimer READ sleepTimer CONSTANT)
    Q_PROPERTY(orvanta::RecentTracksModel* recentTracks READ recentTracks CONSTANT)
    Q_PROPERTY(orvanta::ListeningBinding* listening READ listening CONSTANT)

public:
    // Preference keys this model owns.
    static inline const QString volumeKey = QStringLiteral("mac.volume");
    static inline const QString seededKey = QStringLiteral("mac.seeded.v1");
    static inline const QString firstLaunchSeedsKey =
        QStringLiteral("personalStations.firstLaunchSeeds");
    static constexpr double defaultVolume = 0.7;

    // Builds everything over `services`; with system integration the cloud
    // library, the desktop's media controls and the sleep notice are bound.
    RadioModel(PreferenceStore& preferences, RadioServices services,
               bool enablesSystemIntegration = true, QObject* parent = nullptr);
    ~RadioModel() override;

    PlaybackCoordinator* playback() const { return coordinator_.get(); }
    // Import and export of the personal stations as playlist files.
    StationFiles* stationFiles() const { return stationFiles_; }
    PictureStore* pictures() const { return pictures_.get(); }
    CloudSyncSettings* cloudSync() const {
        return dynamic_cast<CloudSyncSettings*>(coordinator_->librarySync());
    }
    PlaybackEngine& engine() const { return *engine_; }
    Clock& clock() const { return clock_; }
    bool enablesSystemIntegration() const { return enablesSystemIntegration_; }
    // The desktop's media session, when one could be opened.
    MediaSession* mediaSession() const;
    ListeningBinding* listening() const { return listening_.get(); }
    SleepTimer* sleepTimer() const;
    RecentTracksModel* recentTracks() const;

    double volume() const { return volume_; }
    void setVolume(double volume);
    bool showsEditor() const { return showsEditor_; }
    void setShowsEditor(bool shows);
    const std::optional<PersonalStation>& editingStation() const { return editingStation_; }
    // The station panel's state while it shows, made afresh for each showing
    // from editingStation; null while it is hidden.
    StationEditor* editor() const { return editor_; }
    const std::optional<PersonalStation>& pendingDeletion() const { return pendingDeletion_; }
    bool isRefreshing() const { return isRefreshing_; }
    const std::optional<QString>& refreshMessage() const { return refreshMessage_; }

    // Derived values.
    QString statusText() const;
    bool isPlaying() const;
    std::optional<Station> displayStation() const;
    QString title() const;
    QString subtitle() const;
    // Next and previous make sense: at least two playable stations.
    bool canStep() const;
    QList<Station> featuredStations() const;
    QList<Station> otherStations() const;
    std::optional<PersonalStation> personalStationFor(const Station& station) const;
    QStringList personalOrder() const;
    QImage stationImage() const;
    QImage artworkImage() const;
    // Something can be played: at least one playable station.
    bool canPlay() const;
    // Playing or on the way to it: the play button shows pause.
    bool wantsPlayback() const { return coordinator_->state().wantsPlayback; }
    bool isFailed() const { return coordinator_->state().phase == PlaybackPhase::failed; }
    // The stream quality line: "128 кбіт/с · MP3", else "Онлайн-радіо".
    QString qualityText() const;
    QUrl artworkAddress() const;
    QUrl stationImageAddress() const;

    // What a station row shows and offers.
    Q_INVOKABLE QUrl stationPictureAddress(const orvanta::Station& station) const;
    Q_INVOKABLE QString genreLineOf(const orvanta::Station& station) const;
    // The id of the station's personal record; empty for catalog stations.
    Q_INVOKABLE QString personalIdOf(const orvanta::Station& station) const;
    // The address the copy item puts on the clipboard: the canonical stream
    // address; empty without a stream.
    Q_INVOKABLE QString copyableStreamAddress(const orvanta::Station& station) const;
    // A row dropped on another one: the dragged personal station goes before
    // (or, with insertAfter, after) the target. False when either is not in
    // the personal order.
    Q_INVOKABLE bool moveDropped(const QString& draggedId, const QString& targetId,
                                 bool insertAfter);

    // Actions.
    Q_INVOKABLE void volumeUp();
    Q_INVOKABLE void volumeDown();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void showAddStation();
    void edit(const PersonalStation& station);
    Q_INVOKABLE void editStation(const QString& personalId);
    void requestDeletion(const PersonalStation& station);
    Q_INVOKABLE void requestDeletionOf(const QString& personalId);
    Q_INVOKABLE void confirmDeletion();
    Q_INVOKABLE void cancelDeletion();
    // Moves personal stations as a drag in the list asks; `shownOrder` is the
    // personal order the view showed when the drag began, and a list that has
    // changed since then (a sync, an edit elsewhere) is left as it is.
    Q_INVOKABLE void movePersonalStations(const QList<int>& offsets, int destination,
                                          const QStringList& shownOrder);
    Q_INVOKABLE void refresh();
    void prefetchPictures();

    // The running refresh, for those that wait for its end; none when idle.
    std::optional<Task<Done>> refreshTask() const { return refreshTask_; }

signals:
    void volumeChanged();
    void showsEditorChanged();
    void editingStationChanged();
    void editorChanged();
    void pendingDeletionChanged();
    void isRefreshingChanged();
    void refreshMessageChanged();
    void statusTextChanged();
    void isPlayingChanged();
    void displayStationChanged();
    void titleChanged();
    void subtitleChanged();
    void canStepChanged();
    void personalOrderChanged();
    void canPlayChanged();
    void wantsPlaybackChanged();
    void isFailedChanged();
    void qualityTextChanged();
    void stationImageChanged();
    void artworkImageChanged();
    // The desktop asked to show the main window, or to quit.
    void raiseRequested();
    void quitRequested();

private:
    // The derived values as last announced, to tell what changed.
    struct Derived {
        QString statusText;
        bool isPlaying = false;
        std::optional<Station> displayStation;
        QString title;
        QString subtitle;
        bool canStep = false;
        bool canPlay = false;
        bool wantsPlayback = false;
        bool isFailed = false;
        QString qualityText;
        QStringList personalOrder;
        qint64 stationImageKey = 0;
        qint64 artworkImageKey = 0;
    };
    Derived derive() const;
    // The parts of the derived values that depend on the display station,
    // for derive() to find that station once.
    QString titleOf(const std::optional<Station>& display) const;
    QString subtitleOf(const std::optional<Station>& display) const;
    QImage stationImageOf(const std::optional<Station>& display) const;
    QImage artworkImageOf(const std::optional<Station>& display) const;
    const QList<Station>& visibleStations() const;
    qsizetype playableCount() const;
    void announceDerived();
    void coordinatorChanged();
    void replaceEditor();
    void seedFirstLaunch();
    void updateSystemNowPlaying();
    Task<Done> startUp();
    Task<Done> runRefresh();
    std::optional<QUrl> currentArtworkAddress() const;
    QVariant editingStationValue() const;
    QVariant pendingDeletionValue() const;
    QString refreshMessageText() const { return refreshMessage_.value_or(QString()); }
    Station shownDisplayStation() const { return displayStation().value_or(Station()); }
    std::optional<PersonalStation> personalWithId(const QString& personalId) const;

    PreferenceStore& preferences_;
    const bool enablesSystemIntegration_;
    // Released last: the services below lean on it.
    std::vector<std::shared_ptr<void>> backing_;
    Clock& clock_;
    std::unique_ptr<PlaybackEngine> engine_;
    std::unique_ptr<StationServing> catalog_;
    std::unique_ptr<PhotoStore> photos_;
    std::unique_ptr<PictureStore> pictures_;
    std::unique_ptr<PlaybackCoordinator> coordinator_;
    StationFiles* stationFiles_ = nullptr;  // a child, made with the coordinator
    std::unique_ptr<DesktopBinding> desktop_;
    std::unique_ptr<SleepWatch> sleepWatch_;
    std::unique_ptr<ListeningBinding> listening_;
    RadioServices::PhotoPreparation preparePhoto_;
    RadioServices::StreamCheck checkStream_;
    // The public station directory the panel searches; none without one.
    std::shared_ptr<DirectoryClient> directory_;
    RadioServices::StreamCheck lookUpStream_;

    double volume_ = defaultVolume;
    double previousVolume_ = defaultVolume;
    bool showsEditor_ = false;
    std::optional<PersonalStation> editingStation_;
    StationEditor* editor_ = nullptr;  // a child of this model
    std::optional<PersonalStation> pendingDeletion_;
    bool isRefreshing_ = false;
    std::optional<QString> refreshMessage_;
    std::optional<Task<Done>> refreshTask_;
    Derived derived_;

    Lifetime lifetime_;
};

}  // namespace orvanta
