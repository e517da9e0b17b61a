#pragma once

#include "app/model/DirectorySearch.h"
#include "app/model/PictureStore.h"
#include "app/model/RadioServices.h"
#include "platform/Lifetime.h"
#include "platform/Task.h"
#include "playback/PlaybackCoordinator.h"
#include "stations/PersonalStation.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvanta {

// The station panel while it shows: what the listener typed, the photo they
// chose, and saving, which checks a new address as a stream before it is
// stored. Adding when made without a station, else editing that one. The
// application model makes one per showing of the panel and retires it when
// the panel closes, which ends whatever it still runs. Every property
// announces a change only when its value changed. Main thread only.
class StationEditor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAdding READ isAdding CONSTANT)
    Q_PROPERTY(QString titleText READ titleText CONSTANT)
    Q_PROPERTY(QString saveText READ saveText CONSTANT)
    Q_PROPERTY(QString savingText READ savingText CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY hasPreviewChanged)
    Q_PROPERTY(int previewVersion READ previewVersion NOTIFY previewVersionChanged)
    Q_PROPERTY(QImage preview READ preview NOTIFY previewVersionChanged)
    Q_PROPERTY(QString photoStateText READ photoStateText NOTIFY photoStateTextChanged)
    Q_PROPERTY(bool showsRemove READ showsRemove NOTIFY showsRemoveChanged)
    // The directory search above the address; null without a directory.
    Q_PROPERTY(orvanta::DirectorySearch* directory READ directory CONSTANT)
    Q_PROPERTY(QString resolvedStream READ resolvedStream NOTIFY resolvedStreamChanged)

public:
    // What the editor works on; the model's own parts, which outlive it.
    struct Services {
        PlaybackCoordinator& coordinator;
        PictureStore& pictures;
        RadioServices::PhotoPreparation preparePhoto;
        RadioServices::StreamCheck checkStream;
        // Hides the panel (and so retires this editor).
        std::function<void()> close;
        // The station directory and the clock its search waits on; without
        // them the panel has no search.
        DirectoryClient* directory = nullptr;
        Clock* clock = nullptr;
        // Looks up the stream an edited station's address plays; optional.
        RadioServices::StreamCheck lookUpStream = {};
    };

    StationEditor(Services services, std::optional<PersonalStation> station,
                  QObject* parent = nullptr);
    ~StationEditor() override;

    bool isAdding() const { return !station_.has_value(); }
    // The station being edited; none when adding.
    const std::optional<PersonalStation>& station() const { return station_; }
    QString titleText() const;
    QString saveText() const;
    // Shown in place of the save button while a save runs.
    QString savingText() const;

    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QString& address() const { return address_; }
    void setAddress(const QString& address);
    bool canSave() const;
    bool isSaving() const { return isSaving_; }
    // The last action's refusal; empty when there is none.
    const QString& error() const { return error_; }

    // The photo the panel shows: a newly chosen one, else the edited
    // station's picture once it is loaded. Null when there is none.
    const QImage& preview() const { return preview_; }
    bool hasPreview() const { return !preview_.isNull(); }
    // Raised by one whenever the preview changes, so that views ask again.
    int previewVersion() const { return previewVersion_; }
    QString photoStateText() const;
    // There is a photo to remove: a newly chosen one, or the edited
    // station's own photo that was not removed.
    bool showsRemove() const;
    // The stream a playlist address plays, shown beneath the address; empty
    // when the address is the stream itself or nothing is known yet. Typing
    // another address clears it.
    const QString& resolvedStream() const { return resolvedStream_; }
    // The JPEG that saving stores, when a photo was chosen.
    const std::optional<QByteArray>& chosenPhoto() const { return chosenPhoto_; }
    // Saving drops the edited station's own photo.
    bool removesPhoto() const { return removesPhoto_; }
    DirectorySearch* directory() const { return directory_; }

    // Fills the name and address from a station of the directory; its
    // picture, once loaded, becomes the new photo, which the listener may
    // still remove or replace.
    void takeDirectoryStation(const QString& name, const QString& address, const QUrl& picture);

    // Takes the picture file at `file` (a local file address) as the new
    // photo once it is read and prepared off the main thread; a file that
    // cannot be read or is no picture keeps the photo shown before. A later
    // choice or a removal wins over one still being prepared.
    Q_INVOKABLE void choosePhoto(const QUrl& file);
    Q_INVOKABLE void removePhoto();
    // Validates what was typed, checks a new or changed address as a
    // stream, stores the station and closes the panel; a refusal stays on
    // the panel as `error`. Ignored while a save runs.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    // The running save and photo preparation, for those that wait for
    // their end; none before the first.
    std::optional<Task<Done>> saveTask() const { return saving_; }
    std::optional<Task<Done>> photoTask() const { return choosing_; }

    // Ends everything the editor runs at once (a save in flight ends
    // cancelled, nothing stored) and deletes it on a later turn of the event
    // loop, so that a caller still inside one of its functions returns
    // safely. For the model, when the panel closes.
    void retire();

signals:
    void nameChanged();
    void addressChanged();
    void canSaveChanged();
    void isSavingChanged();
    void errorChanged();
    void hasPreviewChanged();
    void previewVersionChanged();
    void photoStateTextChanged();
    void showsRemoveChanged();
    void resolvedStreamChanged();

private:
    // The derived values as last announced, to tell what changed.
    struct Derived {
        bool canSave = false;
        bool hasPreview = false;
        QString photoStateText;
        bool showsRemove = false;
    };
    Derived derive() const;
    void announce();
    void setSaving(bool saving);
    void setError(const QString& error);
    void setPreview(const QImage& image);
    void showStationPicture();
    void stationPictureStored();
    Task<Done> runSave();
    Task<Done> preparePhoto(std::function<Outcome<QByteArray>()> read, quint64 serial, bool quiet);
    void takePicture(const QUrl& address, quint64 serial);
    void setResolvedStream(const WebUrl& address, const WebUrl& stream);
    Task<Done> lookUpStream(WebUrl address);

    Services services_;
    const std::optional<PersonalStation> station_;
    QString name_;
    QString address_;
    bool isSaving_ = false;
    QString error_;
    QString resolvedStream_;
    std::optional<Task<Done>> lookingUp_;
    QImage preview_;
    int previewVersion_ = 0;
    std::optional<QByteArray> chosenPhoto_;
    bool removesPhoto_ = false;
    // The chosen photo is a directory station's picture, not the listener's.
    bool photoFromDirectory_ = false;
    // The listener chose or removed a photo: the station's own picture, if
    // it arrives only now, is not shown any more.
    bool photoTouched_ = false;
    // Tells the latest photo action from earlier preparations still running.
    quint64 photoSerial_ = 0;
    QUrl stationPicture_;
    QMetaObject::Connection pictureWatch_;
    QMetaObject::Connection directoryPictureWatch_;
    DirectorySearch* directory_ = nullptr;
    std::optional<Task<Done>> saving_;
    std::optional<Task<Done>> choosing_;
    Derived derived_;
    // One thread: chosen files are read and decoded there, never on the
    // main thread.
    QThreadPool worker_;
    Lifetime lifetime_;
};

}  // namespace orvanta
