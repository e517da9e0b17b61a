/*
 * Builds the application model from the given services: the playback coordinator, the picture
 * store, the desktop and listening bindings, and the editor shown in the panel. Every listed
 * coordinator signal and every stored picture leads to announceDerived. It recomputes a snapshot
 * of the shown values and emits a change signal only for those that differ; coordinator changes
 * also queue picture loads at the current artwork revision. Actions mostly pass through to the
 * coordinator, and the volume is clamped, stored and set on the engine. The coordinator is made
 * before the seeds, connections and bindings that use it, and the first snapshot is taken last.
 */
#include "app/model/RadioModel.h"

#include "app/model/DesktopBinding.h"
#include "app/model/ListeningBinding.h"
#include "app/model/ModelTexts.h"
#include "app/model/StationPresentation.h"
#include "platform/Logging.h"
#include "stations/CatalogAddress.h"

#include <QHash>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace SP = StationPresentation;

namespace {

// Volumes are fractions of full output; anything else stored or asked for is
// brought into range.
double boundedVolume(double volume, double otherwise) {
    // A NaN takes the fallback; anything else is clamped, so 1.7 becomes 1.0 and -0.2 becomes 0.0.
    if (std::isnan(volume))
        return otherwise;
    return std::clamp(volume, 0.0, 1.0);
}

QString personalKey(const QUuid& id) {
    // Personal station keys are the UUID without braces in capitals, the form the views hand back
    // to personalWithId, moveDropped and movePersonalStations.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

RadioModel::RadioModel(PreferenceStore& preferences, RadioServices services,
                       bool enablesSystemIntegration, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      enablesSystemIntegration_(enablesSystemIntegration),
      backing_(std::move(services.backing)),
      clock_(*services.clock),
      engine_(std::move(services.engine)),
      catalog_(std::move(services.catalog)),
      photos_(std::move(services.photos)),
      pictures_(std::make_unique<PictureStore>(std::move(services.loadImage))),
      preparePhoto_(std::move(services.preparePhoto)),
      checkStream_(std::move(services.checkStream)),
      directory_(std::move(services.directory)),
      lookUpStream_(std::move(services.lookUpStream)) {
    // Only a stored volume replaces the member's default; a stored NaN falls back to
    // defaultVolume.
    if (preferences_.contains(volumeKey))
        volume_ =
            boundedVolume(preferences_.number(volumeKey).value_or(defaultVolume), defaultVolume);

    coordinator_ =
        std::make_unique<PlaybackCoordinator>(*engine_, *catalog_, clock_, preferences_, *photos_,
                                              std::move(services.coordinatorOptions));
    stationFiles_ = new StationFiles(*coordinator_, this);
    if (services.imagePrefetch)
        coordinator_->setImagePrefetch(std::move(services.imagePrefetch));
    // The engine gets the loaded volume before anything can start playing.
    engine_->setVolume(static_cast<float>(volume_));

    // Seeding runs once the coordinator exists but before the connections below, so the stations
    // it saves raise none of this model's handlers.
    seedFirstLaunch();

    // All these signals lead to one handler; because announceDerived compares snapshots, several
    // signals for one change still emit each property's signal only when its value differs.
    for (auto signal :
         {&PlaybackCoordinator::changed, &PlaybackCoordinator::stateChanged,
          &PlaybackCoordinator::stationsChanged, &PlaybackCoordinator::personalStationsChanged,
          &PlaybackCoordinator::stationChanged, &PlaybackCoordinator::currentTrackChanged,
          &PlaybackCoordinator::artworkRevisionChanged,
          &PlaybackCoordinator::hasStartedListeningChanged})
        connect(coordinator_.get(), signal, this, &RadioModel::coordinatorChanged);
    // A newly stored picture can change the shown images and the system's now-playing entry but
    // not which pictures to load, so no prefetch runs here.
    connect(pictures_.get(), &PictureStore::changed, this, [this] {
        updateSystemNowPlaying();
        announceDerived();
    });

    // The library sync, media session, sleep watch and notifier are made only with system
    // integration enabled; without it the model still plays.
    if (enablesSystemIntegration_) {
        if (services.makeLibrary)
            coordinator_->enableLibrarySync(services.makeLibrary);
        if (services.makeMediaSession) {
            // A factory that returns null leaves desktop_ empty, and mediaSession() then returns
            // null.
            if (std::unique_ptr<MediaSession> session = services.makeMediaSession())
                desktop_ = std::make_unique<DesktopBinding>(*this, std::move(session));
        }
    }

    if (services.makeNetworkWatch)
        coordinator_->startMonitoring(services.makeNetworkWatch);
    else
        coordinator_->startMonitoring();
    coordinator_->setCatalogVisible(true);
    // The catalog load runs detached inside startUp, which is tied to lifetime_, the first thing
    // the destructor ends.
    detach(startUp());

    // The pause before sleep and the resume after it, the sleep timer, the
    // recently played list and song notifications.
    ListeningBinding::Parts listening{std::move(services.recentTracksFile), nullptr, nullptr};
    if (enablesSystemIntegration_ && services.makeSleepWatch) {
        // The model owns the watch and the binding gets only a raw pointer; the destructor resets
        // listening_ before the members go.
        sleepWatch_ = services.makeSleepWatch();
        listening.sleepWatch = sleepWatch_.get();
    }
    if (enablesSystemIntegration_ && services.makeSongNotifier)
        listening.notifier = services.makeSongNotifier();
    // Made after the coordinator, since the binding's constructor connects to its
    // currentTrackChanged signal.
    listening_ =
        std::make_unique<ListeningBinding>(*this, preferences_, clock_, std::move(listening));

    // Taken without emitting: this is the baseline that later announceDerived calls compare
    // against.
    derived_ = derive();
    prefetchPictures();
}

RadioModel::~RadioModel() {
    // The startUp and runRefresh tasks are tied to lifetime_, so it is ended before anything else
    // is torn down.
    lifetime_.end();
    // Its timers and the list's last write end before what they lean on.
    listening_.reset();
    // Editors lean on the coordinator and the picture store; they go first,
    // retired ones included.
    qDeleteAll(findChildren<StationEditor*>(Qt::FindDirectChildrenOnly));
}

MediaSession* RadioModel::mediaSession() const {
    return desktop_ ? desktop_->session() : nullptr;
}

SleepTimer* RadioModel::sleepTimer() const {
    return listening_->sleepTimer();
}

RecentTracksModel* RadioModel::recentTracks() const {
    return listening_->recentTracks();
}

void RadioModel::seedFirstLaunch() {
    // Runs once per preference store: seededKey is set at the end even when every seed was
    // refused, so deleting the seeds later does not bring them back.
    if (preferences_.boolean(seededKey).value_or(false))
        return;
    // Read before saving, so the seed list is recorded only when the seeds are the only personal
    // stations.
    const bool hadNone = coordinator_->personalStations().isEmpty();
    for (const SP::Programme& programme : SP::programmes()) {
        // A seed that does not pass (say, the listener has that stream
        // already) is skipped; the others are still added.
        [[maybe_unused]] auto saved =
            coordinator_->savePersonalStation(std::nullopt, programme.seedTitle,
                                              SP::seedAddress(programme.path), std::nullopt, false);
    }
    // The cloud library tells these first-start stations from the
    // listener's own when it meets another computer's list.
    if (enablesSystemIntegration_ && hadNone) {
        preferences_.setData(firstLaunchSeedsKey,
                             PersonalStation::encodeList(coordinator_->personalStations()));
    }
    preferences_.setBoolean(seededKey, true);
}

Task<Done> RadioModel::startUp() {
    co_await tieTo(lifetime_);
    Task<Done> loading = coordinator_->loadCatalog();
    co_await loading;
    // Prefetched again after the catalog load, since the visible stations and their artwork
    // addresses are known only then.
    prefetchPictures();
    co_return Done{};
}

void RadioModel::coordinatorChanged() {
    prefetchPictures();
    announceDerived();
}

// Derived values.

QString RadioModel::statusText() const {
    return SP::statusText(coordinator_->state().phase);
}

bool RadioModel::isPlaying() const {
    return coordinator_->state().phase == PlaybackPhase::playing;
}

// The coordinator's list models hold the visible stations and their two
// sections as they were last announced; reading them costs nothing, where
// asking the coordinator filters the whole list again.
const QList<Station>& RadioModel::visibleStations() const {
    return coordinator_->visibleStationModel()->stations();
}

qsizetype RadioModel::playableCount() const {
    // Counts over the coordinator's whole station list, not only the visible section.
    return std::ranges::count_if(coordinator_->stations(),
                                 [](const Station& station) { return station.isPlayable(); });
}

// The selected station if any, otherwise the first visible one; none only when nothing is selected
// and nothing is visible.
std::optional<Station> RadioModel::displayStation() const {
    if (coordinator_->station())
        return coordinator_->station();
    const QList<Station>& visible = visibleStations();
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first();
}

QString RadioModel::title() const {
    return titleOf(displayStation());
}

QString RadioModel::titleOf(const std::optional<Station>& display) const {
    // A track's displayable title wins over the station's title; without one the station title is
    // used, and without a station the no-station text.
    if (const auto& track = coordinator_->currentTrack()) {
        if (std::optional<QString> shown = track->displayTitle())
            return *shown;
    }
    return display ? display->title : ModelTexts::noStationTitle;
}

QString RadioModel::subtitle() const {
    return subtitleOf(displayStation());
}

QString RadioModel::subtitleOf(const std::optional<Station>& display) const {
    // Likewise the artist comes first, else the station's genre line.
    if (const auto& track = coordinator_->currentTrack()) {
        if (std::optional<QString> artist = track->displayArtist())
            return *artist;
    }
    return SP::genreLine(display);
}

bool RadioModel::canStep() const {
    // Stepping needs at least two playable stations, one to leave and one to move to.
    return playableCount() >= 2;
}

QList<Station> RadioModel::featuredStations() const {
    return coordinator_->featuredStationModel()->stations();
}

QList<Station> RadioModel::otherStations() const {
    return coordinator_->otherStationModel()->stations();
}

std::optional<PersonalStation> RadioModel::personalStationFor(const Station& station) const {
    // The first personal station with a matching station id wins.
    for (const PersonalStation& personal : coordinator_->personalStations()) {
        if (personal.stationId() == station.id)
            return personal;
    }
    return std::nullopt;
}

QStringList RadioModel::personalOrder() const {
    // One pass over each list: the order is read on every announced change.
    QHash<QString, QString> keyOfStation;
    for (const PersonalStation& personal : coordinator_->personalStations()) {
        const QString id = personal.stationId();
        // Only the first personal station for a station id is kept, so duplicates share one key.
        if (!keyOfStation.contains(id))
            keyOfStation.insert(id, personalKey(personal.id));
    }
    QStringList order;
    // The order follows the other-stations section, so personal stations not shown there are left
    // out.
    for (const Station& station : coordinator_->otherStationModel()->stations()) {
        const auto key = keyOfStation.constFind(station.id);
        if (key != keyOfStation.constEnd())
            order.append(*key);
    }
    return order;
}

std::optional<QUrl> RadioModel::currentArtworkAddress() const {
    return coordinator_->currentArtworkURL();
}

QImage RadioModel::stationImage() const {
    return stationImageOf(displayStation());
}

QImage RadioModel::stationImageOf(const std::optional<Station>& display) const {
    if (display) {
        // Uses only a picture already stored and never starts a load; anything missing falls back
        // to the program's own picture.
        if (auto picture = pictures_->picture(SP::stationArtworkURL(*display)))
            return *picture;
    }
    return pictures_->fallback();
}

QImage RadioModel::artworkImage() const {
    return artworkImageOf(displayStation());
}

QImage RadioModel::artworkImageOf(const std::optional<Station>& display) const {
    // The current song's cover when stored, else the station picture, else the fallback.
    if (auto picture = pictures_->picture(currentArtworkAddress()))
        return *picture;
    return stationImageOf(display);
}

bool RadioModel::canPlay() const {
    return playableCount() > 0;
}

QString RadioModel::qualityText() const {
    return SP::qualityLine(displayStation());
}

QUrl RadioModel::artworkAddress() const {
    const std::optional<QUrl> current = currentArtworkAddress();
    // Only addresses of stored pictures are given, so a view never gets the address of a picture
    // still loading; an empty QUrl means none.
    if (current && pictures_->picture(current))
        return *current;
    return stationImageAddress();
}

QUrl RadioModel::stationImageAddress() const {
    const std::optional<Station> station = displayStation();
    if (!station)
        return {};
    const std::optional<QUrl> address = SP::stationArtworkURL(*station);
    return address && pictures_->picture(address) ? *address : QUrl();
}

QUrl RadioModel::stationPictureAddress(const Station& station) const {
    return SP::stationArtworkURL(station).value_or(QUrl());
}

QString RadioModel::genreLineOf(const Station& station) const {
    return SP::genreLine(station);
}

QString RadioModel::personalIdOf(const Station& station) const {
    const std::optional<PersonalStation> personal = personalStationFor(station);
    return personal ? personalKey(personal->id) : QString();
}

QString RadioModel::copyableStreamAddress(const Station& station) const {
    // The canonical form of the stream address, or empty for a station without a stream.
    return station.stream ? canonicalStreamURL(station.stream->url).text() : QString();
}

bool RadioModel::moveDropped(const QString& draggedId, const QString& targetId, bool insertAfter) {
    const QStringList order = personalOrder();
    const qsizetype dragged = order.indexOf(draggedId);
    const qsizetype target = order.indexOf(targetId);
    if (dragged < 0 || target < 0)
        return false;
    // Example: order [A, B, C], dragging C onto A with insertAfter gives offsets {2} and
    // destination 1. The order just read is passed as the shown one, so the check in
    // movePersonalStations passes.
    movePersonalStations({int(dragged)}, int(target) + (insertAfter ? 1 : 0), order);
    return true;
}

RadioModel::Derived RadioModel::derive() const {
    Derived derived;
    derived.statusText = statusText();
    derived.isPlaying = isPlaying();
    derived.displayStation = displayStation();
    const std::optional<Station>& display = derived.displayStation;
    derived.title = titleOf(display);
    derived.subtitle = subtitleOf(display);
    // playableCount and displayStation are computed once per snapshot and shared by the values
    // that need them.
    const qsizetype playable = playableCount();
    derived.canStep = playable >= 2;
    derived.canPlay = playable > 0;
    derived.wantsPlayback = wantsPlayback();
    derived.isFailed = isFailed();
    derived.qualityText = SP::qualityLine(display);
    derived.personalOrder = personalOrder();
    // Images are compared by QImage cacheKey, so a different picture, or the fallback replacing a
    // stored one, changes the key without comparing pixels.
    derived.stationImageKey = stationImageOf(display).cacheKey();
    derived.artworkImageKey = artworkImageOf(display).cacheKey();
    return derived;
}

void RadioModel::announceDerived() {
    // The old snapshot is kept to compare with, so each signal below fires only for a value that
    // differs.
    const Derived before = std::exchange(derived_, derive());
    const Derived& now = derived_;
    if (before.statusText != now.statusText)
        emit statusTextChanged();
    if (before.isPlaying != now.isPlaying)
        emit isPlayingChanged();
    if (before.displayStation != now.displayStation)
        emit displayStationChanged();
    if (before.title != now.title)
        emit titleChanged();
    if (before.subtitle != now.subtitle)
        emit subtitleChanged();
    if (before.canStep != now.canStep)
        emit canStepChanged();
    if (before.personalOrder != now.personalOrder)
        emit personalOrderChanged();
    if (before.canPlay != now.canPlay)
        emit canPlayChanged();
    if (before.wantsPlayback != now.wantsPlayback)
        emit wantsPlaybackChanged();
    if (before.isFailed != now.isFailed)
        emit isFailedChanged();
    if (before.qualityText != now.qualityText)
        emit qualityTextChanged();
    if (before.stationImageKey != now.stationImageKey)
        emit stationImageChanged();
    if (before.artworkImageKey != now.artworkImageKey)
        emit artworkImageChanged();
}

// Actions.

void RadioModel::setVolume(double volume) {
    // A NaN asked for becomes 0.0, unlike the stored volume, which falls back to defaultVolume.
    const double bounded = boundedVolume(volume, 0.0);
    // The engine and the preference are set even for an unchanged value; only the signal waits on
    // a change.
    engine_->setVolume(static_cast<float>(bounded));
    preferences_.setNumber(volumeKey, bounded);
    if (bounded == volume_)
        return;
    volume_ = bounded;
    emit volumeChanged();
}

void RadioModel::volumeUp() {
    // Example: from 0.95, up gives min(1.05, 1.0) = 1.0; down from 0.05 gives 0.0.
    setVolume(std::min(volume_ + 0.1, 1.0));
}

void RadioModel::volumeDown() {
    setVolume(std::max(volume_ - 0.1, 0.0));
}

void RadioModel::toggleMute() {
    // Muting keeps the volume to return to. Unmuting with none kept, such as after a start at
    // volume 0, uses defaultVolume.
    if (volume_ > 0) {
        previousVolume_ = volume_;
        setVolume(0);
    } else {
        setVolume(previousVolume_ > 0 ? previousVolume_ : defaultVolume);
    }
}

void RadioModel::togglePlayback() {
    const QList<Station> playable = coordinator_->playableStations();
    // With nothing selected, play starts the first playable station instead of toggling; with no
    // playable station toggle() is called anyway.
    if (!coordinator_->station() && !playable.isEmpty())
        coordinator_->select(playable.first().id);
    else
        coordinator_->toggle();
}

void RadioModel::setShowsEditor(bool shows) {
    if (shows == showsEditor_)
        return;
    showsEditor_ = shows;
    // Hiding also goes through replaceEditor, which retires the current editor and leaves editor_
    // null.
    replaceEditor();
    emit showsEditorChanged();
}

// The panel's editor for what is shown now; the one before ends at once,
// and what it still ran ends cancelled.
void RadioModel::replaceEditor() {
    StationEditor* previous = std::exchange(editor_, nullptr);
    if (showsEditor_) {
        StationEditor::Services services{*coordinator_,
                                         *pictures_,
                                         preparePhoto_,
                                         checkStream_,
                                         [this] { setShowsEditor(false); },
                                         directory_.get(),
                                         &clock_,
                                         lookUpStream_};
        // Parented to the model, so the destructor's findChildren reaches it, retired or not.
        editor_ = new StationEditor(std::move(services), editingStation_, this);
    }
    // Announced before the old editor retires, so views have moved to the new one (or none) first.
    emit editorChanged();
    if (previous)
        previous->retire();
}

void RadioModel::showAddStation() {
    // Switching from an edit to adding replaces an editor already shown, so it does not keep the
    // previous station.
    if (editingStation_) {
        editingStation_.reset();
        emit editingStationChanged();
        if (showsEditor_)
            replaceEditor();
    }
    setShowsEditor(true);
}

void RadioModel::edit(const PersonalStation& station) {
    if (editingStation_ != station) {
        editingStation_ = station;
        emit editingStationChanged();
        if (showsEditor_)
            replaceEditor();
    }
    setShowsEditor(true);
}

std::optional<PersonalStation> RadioModel::personalWithId(const QString& personalId) const {
    const QUuid id(personalId);
    for (const PersonalStation& personal : coordinator_->personalStations()) {
        if (personal.id == id)
            return personal;
    }
    return std::nullopt;
}

void RadioModel::editStation(const QString& personalId) {
    if (const std::optional<PersonalStation> station = personalWithId(personalId))
        edit(*station);
}

void RadioModel::requestDeletion(const PersonalStation& station) {
    // Asking again for the same station emits nothing.
    if (pendingDeletion_ == station)
        return;
    pendingDeletion_ = station;
    emit pendingDeletionChanged();
}

void RadioModel::requestDeletionOf(const QString& personalId) {
    if (const std::optional<PersonalStation> station = personalWithId(personalId))
        requestDeletion(*station);
}

void RadioModel::confirmDeletion() {
    if (!pendingDeletion_)
        return;
    const QUuid id = pendingDeletion_->id;
    // The request is cleared and announced before the coordinator deletes, so the confirmation
    // closes first.
    pendingDeletion_.reset();
    emit pendingDeletionChanged();
    coordinator_->deletePersonalStation(id);
}

void RadioModel::cancelDeletion() {
    if (!pendingDeletion_)
        return;
    pendingDeletion_.reset();
    emit pendingDeletionChanged();
}

QVariant RadioModel::editingStationValue() const {
    return editingStation_ ? QVariant(editingStation_->toVariantMap()) : QVariant();
}

QVariant RadioModel::pendingDeletionValue() const {
    return pendingDeletion_ ? QVariant(pendingDeletion_->toVariantMap()) : QVariant();
}

void RadioModel::movePersonalStations(const QList<int>& offsets, int destination,
                                      const QStringList& shownOrder) {
    const QStringList current = personalOrder();
    // The list changed while the listener dragged: the offsets no longer
    // mean what they meant.
    if (shownOrder != current)
        return;
    // movedOrder returns none for offsets it cannot apply, and then nothing is reordered.
    const std::optional<QStringList> moved = SP::movedOrder(current, offsets, destination);
    if (!moved)
        return;
    QList<QUuid> ids;
    for (const QString& key : *moved)
        ids.append(QUuid(key));
    // The coordinator receives the complete new order of keys turned back into UUIDs.
    coordinator_->reorderPersonalStations(ids);
}

// Refresh and pictures.

void RadioModel::refresh() {
    // A refresh while one runs is ignored. A new one clears the last result message first.
    if (isRefreshing_)
        return;
    isRefreshing_ = true;
    emit isRefreshingChanged();
    if (refreshMessage_) {
        refreshMessage_.reset();
        emit refreshMessageChanged();
    }
    refreshTask_ = runRefresh();
}

Task<Done> RadioModel::runRefresh() {
    co_await tieTo(lifetime_);
    // The library sync comes first when the coordinator has one, then reload(true), so pictures
    // are gathered from the refreshed list.
    if (std::optional<Task<Outcome<Done>>> sync = coordinator_->syncLibrary()) {
        Task<Outcome<Done>> syncing = *sync;
        co_await syncing;
    }
    Task<Done> reloading = coordinator_->reload(true);
    co_await reloading;

    QList<QUrl> addresses;
    auto collect = [&addresses](const std::optional<QUrl>& address) {
        // Addresses are kept once each, in first-seen order: visible station pictures, then the
        // current cover.
        if (address && !addresses.contains(*address))
            addresses.append(*address);
    };
    for (const Station& station : visibleStations())
        collect(SP::stationArtworkURL(station));
    collect(currentArtworkAddress());
    // At the coordinator's artwork revision; a revision above 0 makes the picture store ask past
    // cached bytes, and reloadAll waits for every load to end.
    Task<Done> reloadingPictures = pictures_->reloadAll(addresses, coordinator_->artworkRevision());
    co_await reloadingPictures;

    isRefreshing_ = false;
    emit isRefreshingChanged();
    // The catalog's error if there was one, else the done text; isRefreshing_ is already false, so
    // another refresh may start.
    refreshMessage_ = coordinator_->catalogError().value_or(ModelTexts::refreshDone);
    emit refreshMessageChanged();
    updateSystemNowPlaying();
    co_return Done{};
}

void RadioModel::prefetchPictures() {
    // One revision for all loads; the store skips a picture already stored or loading at it.
    const qint64 revision = coordinator_->artworkRevision();
    for (const Station& station : visibleStations())
        pictures_->load(SP::stationArtworkURL(station), revision);
    pictures_->load(currentArtworkAddress(), revision);
    // A selected station may lie outside the visible list, so its picture is loaded as well.
    if (const std::optional<Station> station = displayStation())
        pictures_->load(SP::stationArtworkURL(*station), revision);
    updateSystemNowPlaying();
}

void RadioModel::updateSystemNowPlaying() {
    // Without a desktop binding, because integration is off or there is no session, nothing is
    // passed to the system.
    if (desktop_)
        desktop_->update();
}

}  // namespace orvanta
