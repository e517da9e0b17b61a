#include "app/model/StationEditor.h"

#include "artwork/ArtworkLimits.h"
#include "artwork/BackgroundWork.h"
#include "platform/Failure.h"
#include "platform/Folders.h"
#include "platform/Logging.h"

#include <QBuffer>
#include <QFileInfo>

#include <utility>
#include <variant>

namespace orvanta {

namespace {

// What the panel says, written once.
namespace text {
const QString addTitle = QStringLiteral("Додати радіостанцію");
const QString editTitle = QStringLiteral("Редагувати станцію");
const QString addSave = QStringLiteral("Додати станцію");
const QString editSave = QStringLiteral("Зберегти");
const QString saving = QStringLiteral("Перевірка потоку…");
const QString photoChosen = QStringLiteral("Фото обрано");
const QString photoOptional = QStringLiteral("Необов’язково");
const QString photoRefused = QStringLiteral("Не вдалося відкрити зображення.");
const QString photoNotStored = QStringLiteral("Не вдалося зберегти фото.");
const QString streamRefused = QStringLiteral("Не вдалося перевірити потік.");
}  // namespace text

// Runs on the worker. Only a regular file is read: a pipe or a device could
// keep the worker reading for ever. The loader refuses larger input anyway.
Outcome<QByteArray> readChosenFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return Failure::file(QStringLiteral("%1 is not a regular file").arg(path));
    return Folders::readWhole(path, ArtworkLimits::maximumPhotoInputBytes);
}

// Runs on the worker: the prepared JPEG as the panel shows it.
Outcome<QImage> decodePreview(const QByteArray& jpeg) {
    QImage image = QImage::fromData(jpeg);
    if (image.isNull()) {
        return Failure::url(UrlError::cannotDecodeContentData,
                            QStringLiteral("The prepared photo does not decode."));
    }
    return image;
}

// The coordinator refuses what was typed in the listener's words; anything
// else it can fail at is storing the photo file.
QString saveRefusal(const Failure& failure) {
    if (failure.domain == ErrorDomain::validation)
        return failure.message;
    return text::photoNotStored;
}

}  // namespace

StationEditor::StationEditor(Services services, std::optional<PersonalStation> station,
                             QObject* parent)
    : QObject(parent), services_(std::move(services)), station_(std::move(station)) {
    worker_.setMaxThreadCount(1);
    if (station_) {
        name_ = station_->title;
        address_ = station_->url.text();
    }
    derived_ = derive();
    showStationPicture();
    if (services_.directory && services_.clock) {
        directory_ =
            new DirectorySearch(*services_.directory, services_.pictures, *services_.clock, this);
        connect(directory_, &DirectorySearch::chosen, this, &StationEditor::takeDirectoryStation);
    }
    if (station_ && services_.lookUpStream)
        lookingUp_ = lookUpStream(station_->url);
}

StationEditor::~StationEditor() {
    lifetime_.end();
    // A file still being read delivers to this object; let it finish while
    // the object is whole. What it delivers is dropped.
    worker_.waitForDone();
}

void StationEditor::retire() {
    lifetime_.end();
    disconnect(pictureWatch_);
    disconnect(directoryPictureWatch_);
    deleteLater();
}

QString StationEditor::titleText() const {
    return isAdding() ? text::addTitle : text::editTitle;
}

QString StationEditor::saveText() const {
    return isAdding() ? text::addSave : text::editSave;
}

QString StationEditor::savingText() const {
    return text::saving;
}

bool StationEditor::canSave() const {
    return !isSaving_ && !name_.trimmed().isEmpty() && !address_.trimmed().isEmpty();
}

QString StationEditor::photoStateText() const {
    return hasPreview() ? text::photoChosen : text::photoOptional;
}

bool StationEditor::showsRemove() const {
    const bool hasOwnPhoto = station_ && station_->artworkFilename.has_value();
    return chosenPhoto_.has_value() || (hasOwnPhoto && !removesPhoto_);
}

StationEditor::Derived StationEditor::derive() const {
    return Derived{canSave(), hasPreview(), photoStateText(), showsRemove()};
}

void StationEditor::announce() {
    const Derived before = std::exchange(derived_, derive());
    const Derived& now = derived_;
    if (before.canSave != now.canSave)
        emit canSaveChanged();
    if (before.hasPreview != now.hasPreview)
        emit hasPreviewChanged();
    if (before.photoStateText != now.photoStateText)
        emit photoStateTextChanged();
    if (before.showsRemove != now.showsRemove)
        emit showsRemoveChanged();
}

void StationEditor::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    emit nameChanged();
    announce();
}

void StationEditor::setAddress(const QString& address) {
    if (address == address_)
        return;
    address_ = address;
    emit addressChanged();
    // What was shown belongs to the address before this edit.
    if (!resolvedStream_.isEmpty()) {
        resolvedStream_.clear();
        emit resolvedStreamChanged();
    }
    announce();
}

void StationEditor::setSaving(bool saving) {
    if (saving == isSaving_)
        return;
    isSaving_ = saving;
    emit isSavingChanged();
    announce();
}

void StationEditor::setError(const QString& error) {
    if (error == error_)
        return;
    error_ = error;
    emit errorChanged();
}

void StationEditor::setPreview(const QImage& image) {
    if (!(image.isNull() && preview_.isNull())) {
        preview_ = image;
        ++previewVersion_;
        emit previewVersionChanged();
    }
    announce();
}

// The edited station's picture as the list shows it: its own photo, else
// the catalog's or the discovered logo. Usually in the picture store
// already.
void StationEditor::showStationPicture() {
    if (!station_)
        return;
    const std::optional<WebUrl> artwork = services_.coordinator.listedStation(*station_).artworkUrl;
    if (!artwork)
        return;
    stationPicture_ = artwork->toQUrl();
    if (const std::optional<QImage> picture = services_.pictures.picture(stationPicture_)) {
        setPreview(*picture);
        return;
    }
    pictureWatch_ = connect(&services_.pictures, &PictureStore::changed, this,
                            &StationEditor::stationPictureStored);
    services_.pictures.load(stationPicture_, services_.coordinator.artworkRevision());
}

void StationEditor::stationPictureStored() {
    if (photoTouched_) {
        disconnect(pictureWatch_);
        return;
    }
    if (const std::optional<QImage> picture = services_.pictures.picture(stationPicture_)) {
        disconnect(pictureWatch_);
        setPreview(*picture);
    }
}

void StationEditor::choosePhoto(const QUrl& file) {
    if (lifetime_.isEnded())
        return;
    setError({});
    const quint64 serial = ++photoSerial_;
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) {
        setError(text::photoRefused);
        return;
    }
    disconnect(directoryPictureWatch_);
    choosing_ =
        preparePhoto([path = file.toLocalFile()] { return readChosenFile(path); }, serial, false);
}

void StationEditor::takeDirectoryStation(const QString& name, const QString& address,
                                         const QUrl& picture) {
    if (lifetime_.isEnded() || isSaving_)
        return;
    setError({});
    setName(name);
    setAddress(address);
    disconnect(directoryPictureWatch_);
    // A photo the listener chose, or the edited station's own, stays.
    const bool ownPhoto = (chosenPhoto_ && !photoFromDirectory_) ||
                          (station_ && station_->artworkFilename && !removesPhoto_);
    if (ownPhoto)
        return;
    const quint64 serial = ++photoSerial_;
    if (chosenPhoto_) {
        // The picture of a station chosen before is no picture of this one.
        chosenPhoto_.reset();
        setPreview(QImage());
    }
    if (picture.isEmpty())
        return;
    if (services_.pictures.picture(picture)) {
        takePicture(picture, serial);
        return;
    }
    // Still loading for the result row: take it when it arrives.
    services_.pictures.load(picture, 0);
    directoryPictureWatch_ =
        connect(&services_.pictures, &PictureStore::changed, this, [this, picture, serial] {
            if (services_.pictures.picture(picture)) {
                disconnect(directoryPictureWatch_);
                takePicture(picture, serial);
            }
        });
}

void StationEditor::takePicture(const QUrl& address, quint64 serial) {
    if (serial != photoSerial_)
        return;
    const QImage image = *services_.pictures.picture(address);
    // The photo preparation takes picture files; a lossless one loses nothing.
    choosing_ = preparePhoto(
        [image]() -> Outcome<QByteArray> {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG"))
                return Failure::decoding(QStringLiteral("The picture cannot be encoded."));
            return bytes;
        },
        serial, true);
}

Task<Done> StationEditor::preparePhoto(std::function<Outcome<QByteArray>()> read, quint64 serial,
                                       bool quiet) {
    co_await tieTo(lifetime_);
    const CancelToken token = lifetime_.token();
    Task<Outcome<QByteArray>> reading =
        runInBackground<QByteArray>(worker_, this, std::move(read), token);
    Outcome<QByteArray> photo = co_await reading;
    if (photo && services_.preparePhoto) {
        Task<Outcome<QByteArray>> preparing = services_.preparePhoto(*photo, token);
        photo = co_await preparing;
    } else if (photo) {
        photo = Failure::decoding(QStringLiteral("Photos cannot be prepared here."));
    }
    Outcome<QImage> image = Cancelled{};
    if (photo) {
        Task<Outcome<QImage>> decoding = runInBackground<QImage>(
            worker_, this, [jpeg = *photo] { return decodePreview(jpeg); }, token);
        image = co_await decoding;
    } else {
        image = photo.propagate<QImage>();
    }

    // A later choice or a removal has taken over.
    if (serial != photoSerial_ || image.cancelled())
        co_return Done{};
    if (image.failed()) {
        qCInfo(lcPlayback).noquote()
            << "The chosen photo was refused:" << image.failure().describe();
        // A directory station's picture is a bonus: without it the panel
        // simply shows no photo.
        if (!quiet)
            setError(text::photoRefused);
        co_return Done{};
    }
    chosenPhoto_ = *photo;
    photoFromDirectory_ = quiet;
    photoTouched_ = true;
    setPreview(*image);
    co_return Done{};
}

void StationEditor::removePhoto() {
    if (lifetime_.isEnded())
        return;
    ++photoSerial_;
    disconnect(directoryPictureWatch_);
    photoTouched_ = true;
    chosenPhoto_.reset();
    removesPhoto_ = station_ && station_->artworkFilename.has_value();
    setPreview(QImage());
}

void StationEditor::save() {
    if (isSaving_ || lifetime_.isEnded())
        return;
    saving_ = runSave();
}

Task<Done> StationEditor::runSave() {
    co_await tieTo(lifetime_);
    setSaving(true);
    setError({});
    // What is stored is what the panel held when the listener asked.
    const QString name = name_;
    const QString address = address_;
    const std::optional<QByteArray> photo = chosenPhoto_;
    const bool removesPhoto = removesPhoto_;
    const std::optional<QUuid> id =
        station_ ? std::optional<QUuid>(station_->id) : std::optional<QUuid>();

    const auto checked =
        PersonalStation::validated(name, address, id.value_or(QUuid::createUuid()));
    if (const auto* refusal = std::get_if<PersonalStation::ValidationError>(&checked)) {
        setError(PersonalStation::message(*refusal));
        setSaving(false);
        co_return Done{};
    }
    const PersonalStation& candidate = std::get<PersonalStation>(checked);
    // A stream the list has already is refused before anyone waits for it
    // to answer; saving refuses it too, should one appear meanwhile.
    if (isDuplicate(candidate, services_.coordinator.personalStations())) {
        setError(PersonalStation::message(PersonalStation::ValidationError::duplicate));
        setSaving(false);
        co_return Done{};
    }

    // A renamed station keeps its checked stream; a new address is checked.
    if (services_.checkStream && (!station_ || candidate.url != station_->url)) {
        Task<Outcome<WebUrl>> checking = services_.checkStream(candidate.url, lifetime_.token());
        const Outcome<WebUrl> answer = co_await checking;
        if (!answer) {
            if (answer.failed()) {
                qCInfo(lcPlayback).noquote() << "The stream check of" << candidate.url.text()
                                             << "failed:" << answer.failure().describe();
                const QString message = answer.failure().message;
                setError(message.isEmpty() ? text::streamRefused : message);
            }
            setSaving(false);
            co_return Done{};
        }
        setResolvedStream(candidate.url, *answer);
    }

    const Outcome<PersonalStation> saved =
        services_.coordinator.savePersonalStation(id, name, address, photo, removesPhoto);
    setSaving(false);
    if (!saved) {
        qCInfo(lcPlayback).noquote() << "The station was not saved:" << saved.failure().describe();
        setError(saveRefusal(saved.failure()));
        co_return Done{};
    }
    services_.close();
    co_return Done{};
}

void StationEditor::setResolvedStream(const WebUrl& address, const WebUrl& stream) {
    // Only while the field still holds the address that was looked up.
    const auto typed = PersonalStation::validated(QStringLiteral("-"), address_);
    const auto* station = std::get_if<PersonalStation>(&typed);
    if (!station || station->url != address)
        return;
    const QString shown = stream.isEmpty() || stream == address ? QString() : stream.text();
    if (shown == resolvedStream_)
        return;
    resolvedStream_ = shown;
    emit resolvedStreamChanged();
}

Task<Done> StationEditor::lookUpStream(WebUrl address) {
    co_await tieTo(lifetime_);
    Task<Outcome<WebUrl>> looking = services_.lookUpStream(address, lifetime_.token());
    const Outcome<WebUrl> stream = co_await looking;
    // Shown only when known; a failure is the save's business.
    if (stream.ok())
        setResolvedStream(address, *stream);
    co_return Done{};
}

void StationEditor::cancel() {
    if (lifetime_.isEnded())
        return;
    services_.close();
}

}  // namespace orvanta
