/*
 * Keeps the stations the views list: the catalog's stations, shown only when
 * `showsServerStations_` is set, followed by the listener's personal stations, merged into
 * `stations_` and split into four list models. The constructor reads the personal stations back
 * from preferences and checks them again, builds the list and restores the selection. Changes to
 * personal stations go through `storePersonalStations`, which writes preferences and rebuilds the
 * list. `listedStation` turns a personal record into a `Station`, taking the stream format and
 * artwork from a catalog station with the same stream, and the subtitle and logo from
 * `discovery_`. The selection lives in `station_` and is stored under
 * `selectedStationPreferenceKey`.
 */
#include "playback/StationDirectory.h"

#include "nowplaying/RadioMetadataText.h"
#include "stations/CatalogAddress.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace orvanta {

namespace {

// The catalog server's own programmes, which views show apart.
bool isFeatured(const Station& station) {
    return station.stream && isHouseProgramme(station.stream->url);
}

const PersonalStation* findPersonal(const QList<PersonalStation>& stations, QUuid id) {
    const auto found =
        std::find_if(stations.begin(), stations.end(),
                     [&](const PersonalStation& station) { return station.id == id; });
    // The pointer points into `stations`, so it must not be kept across a change to that list.
    return found == stations.end() ? nullptr : &*found;
}

}  // namespace

// `discovery_` holds `personalStations_` by reference and calls back into `showFoundStationInfo`
// when it finds station info.
StationDirectory::StationDirectory(Clock& clock, PreferenceStore& preferences, PhotoStore& photos,
                                   Options options, QObject* parent)
    : QObject(parent),
      clock_(clock),
      preferences_(preferences),
      photos_(photos),
      showsServerStations_(options.showsServerStations),
      discovery_(clock, preferences, personalStations_, std::move(options.stationInfoLookup),
                 std::move(options.genreLookup), [this] { showFoundStationInfo(); }) {
    // The order matters: `restoreSelection` searches `stations_`, which `rebuildStations` fills
    // from the personal stations read here.
    readStoredPersonalStations();
    rebuildStations();
    restoreSelection();
}

StationDirectory::~StationDirectory() = default;

void StationDirectory::readStoredPersonalStations() {
    // The stored list is re-checked: an entry written by an older version or
    // another computer that no longer passes validation would otherwise be
    // offered for playback, and a repeated id would make selection ambiguous.
    QSet<QUuid> seen;
    QList<PersonalStation> kept;
    for (const PersonalStation& stored : readPersonalStations(preferences_)) {
        const bool repeated = seen.contains(stored.id);
        // The id is marked as seen before validation, so only the first stored copy of an id can
        // be kept. Example: when the first copy of id X fails validation and the second copy
        // passes, X is dropped entirely.
        seen.insert(stored.id);
        if (repeated)
            continue;
        const auto checked = PersonalStation::validated(stored.title, stored.url.text(), stored.id);
        // The stored record is kept as read; the validated copy serves only as the check.
        if (std::holds_alternative<PersonalStation>(checked))
            kept.append(stored);
    }
    personalStations_ = std::move(kept);
}

void StationDirectory::restoreSelection() {
    const std::optional<QString> saved = preferences_.text(selectedStationPreferenceKey);
    std::optional<Station> chosen;
    if (saved) {
        if (const Station* found = findStation(stations_, *saved))
            chosen = *found;
    }
    // A stored id that is missing or no longer listed falls back to the first listed station,
    // which is empty on an empty list.
    if (!chosen && !stations_.isEmpty())
        chosen = stations_.first();
    // A remembered catalog station is carried over to the personal station
    // playing its stream once the catalog is known.
    if (!showsServerStations_ && saved && !saved->startsWith(personalStationPrefix))
        chosen.reset();
    station_ = std::move(chosen);
}

QList<Station> StationDirectory::visibleStations() const {
    QList<Station> visible;
    for (const Station& station : stations_) {
        if (station.isVisible && station.isEnabled)
            visible.append(station);
    }
    return visible;
}

QList<Station> StationDirectory::playableStations() const {
    QList<Station> playable;
    for (const Station& station : stations_) {
        if (station.isPlayable())
            playable.append(station);
    }
    return playable;
}

std::optional<QUrl> StationDirectory::existingPhotoURL(const QString& name) const {
    std::optional<QUrl> address = photos_.fileURL(name);
    // A photo whose file is gone (removed by hand, not yet synchronised)
    // gives way to the catalog picture or the discovered logo.
    if (address && address->isLocalFile() && !QFileInfo::exists(address->toLocalFile()))
        return std::nullopt;
    return address;
}

Station StationDirectory::listedStation(const PersonalStation& personal) const {
    Station listed =
        personal.asStation([this](const QString& name) { return existingPhotoURL(name); });
    const std::optional<Station> catalogStation = metadataStation(listed);

    // Discovery results are keyed by the personal stream address.
    const StationGenreEntry* entry = discovery_.entry(personal.url);
    if (entry) {
        if (std::optional<QString> genre = normalizeGenre(entry->genre, RadioMetadataText::clean))
            listed.subtitle = std::move(genre);
    }

    // The address is always the listener's own. Only the MIME type and bitrate are borrowed from a
    // catalog station with the same stream; otherwise a generic audio type is used with no
    // bitrate.
    if (catalogStation && catalogStation->stream) {
        listed.stream = Station::Stream{personal.url, catalogStation->stream->mimeType,
                                        catalogStation->stream->bitrateKbps};
    } else {
        listed.stream = Station::Stream{personal.url, QStringLiteral("audio/*"), std::nullopt};
    }

    // Artwork priority: the personal photo first, then the catalog station's artwork, then the
    // discovered logo.
    if (!listed.artworkUrl) {
        if (catalogStation && catalogStation->artworkUrl)
            listed.artworkUrl = catalogStation->artworkUrl;
        else if (entry && entry->logoURL)
            listed.artworkUrl = entry->logoURL;
    }
    // Personal stations are always listed as visible and enabled, whatever the catalog says about
    // the same stream.
    listed.isVisible = true;
    listed.isEnabled = true;
    return listed;
}

std::optional<Station> StationDirectory::metadataStation(const Station& station) const {
    // A non-personal station is its own source. A personal one is matched against non-personal
    // catalog stations by stream, then against one further station, and otherwise has none.
    if (!station.isPersonal())
        return station;
    for (const Station& candidate : serverStations_) {
        if (!candidate.isPersonal() && candidate.hasSameStream(station))
            return candidate;
    }
    if (spotifyStation().hasSameStream(station))
        return spotifyStation();
    return std::nullopt;
}

void StationDirectory::rebuildStations() {
    QList<Station> listed;
    if (showsServerStations_)
        listed = serverStations_;
    for (const PersonalStation& personal : personalStations_)
        listed.append(listedStation(personal));
    setStations(std::move(listed));
}

void StationDirectory::setStations(QList<Station> stations) {
    // An unchanged list updates no model and emits nothing.
    if (stations_ == stations)
        return;
    stations_ = std::move(stations);
    const QList<Station> visible = visibleStations();
    QList<Station> featured;
    QList<Station> other;
    // Only visible stations are split, so a hidden house programme appears only in `listedModel_`.
    for (const Station& station : visible)
        (isFeatured(station) ? featured : other).append(station);
    listedModel_.setStations(stations_);
    visibleModel_.setStations(visible);
    featuredModel_.setStations(featured);
    otherModel_.setStations(other);
    emit stationsChanged();
}

void StationDirectory::setStation(std::optional<Station> station) {
    // Equal selections emit nothing, so repeated calls with the same station are harmless.
    if (station_ == station)
        return;
    station_ = std::move(station);
    emit stationChanged();
}

void StationDirectory::setHasStartedListening(bool value) {
    if (hasStartedListening_ == value)
        return;
    hasStartedListening_ = value;
    emit hasStartedListeningChanged();
}

void StationDirectory::rememberSelection(const QString& stationId) {
    preferences_.setText(selectedStationPreferenceKey, stationId);
}

void StationDirectory::forgetSelection() {
    preferences_.remove(selectedStationPreferenceKey);
}

// The same preference fallback that the coordinator's catalog apply uses for its wanted id.
std::optional<QString> StationDirectory::wantedStationId() const {
    if (station_)
        return station_->id;
    return preferences_.text(selectedStationPreferenceKey);
}

// Resolves like the catalog apply: the id among listed stations first, then a catalog id is
// followed to the listed station playing the same stream. The second path also stores the new id
// as the selection.
std::optional<Station> StationDirectory::resolveSelection(const QString& stationId) {
    if (const Station* listed = findStation(stations_, stationId))
        return *listed;
    if (showsServerStations_)
        return std::nullopt;
    const Station* catalogStation = findStation(serverStations_, stationId);
    if (!catalogStation)
        return std::nullopt;
    for (const Station& candidate : stations_) {
        if (candidate.hasSameStream(*catalogStation)) {
            rememberSelection(candidate.id);
            return candidate;
        }
    }
    return std::nullopt;
}

// Only the list is rebuilt here; the selection is left as it was.
void StationDirectory::takeCatalog(QList<Station> catalog) {
    sortInCatalogOrder(catalog);
    serverStations_ = std::move(catalog);
    rebuildStations();
}

void StationDirectory::showFoundStationInfo() {
    rebuildStations();
    // The selection shows the new subtitle and logo too.
    if (station_) {
        const Station* listed = findStation(stations_, station_->id);
        // The selection is replaced by its rebuilt listing, or cleared when it is no longer
        // listed.
        setStation(listed ? std::optional<Station>(*listed) : std::nullopt);
    }
    emit stationInfoFound();
}

void StationDirectory::storePersonalStations(QList<PersonalStation> stations) {
    // Preferences are written and the list rebuilt even when the records are equal; only the
    // signal depends on a change.
    writePersonalStations(preferences_, stations);
    if (personalStations_ != stations) {
        personalStations_ = std::move(stations);
        emit personalStationsChanged();
    }
    rebuildStations();
}

void StationDirectory::deleteUnusedPhoto(const std::optional<QString>& name) {
    if (!name)
        return;
    // File names are unique per photo, but a list that came from elsewhere
    // might still name the same file twice; never delete a photo in use.
    const bool inUse = std::any_of(
        personalStations_.begin(), personalStations_.end(),
        [&](const PersonalStation& station) { return station.artworkFilename == name; });
    // The use check reads the current `personalStations_`, so callers delete only after storing
    // the new list.
    if (!inUse)
        photos_.deletePhoto(*name);
}

Outcome<PersonalStation> StationDirectory::savePersonalStation(
    std::optional<QUuid> id, const QString& title, const QString& address,
    const std::optional<QByteArray>& photo, bool removePhoto) {
    // A missing id means a new station with a fresh uuid; an existing id edits that record.
    const QUuid stationId = id.value_or(QUuid::createUuid());
    auto checked = PersonalStation::validated(title, address, stationId);
    if (const auto* error = std::get_if<PersonalStation::ValidationError>(&checked))
        return PersonalStation::failure(*error);
    PersonalStation record = std::get<PersonalStation>(std::move(checked));
    if (isDuplicate(record, personalStations_))
        return PersonalStation::failure(PersonalStation::ValidationError::duplicate);

    const PersonalStation* stored = findPersonal(personalStations_, record.id);
    const std::optional<QString> previousPhoto =
        stored ? stored->artworkFilename : std::optional<QString>();
    // The old photo is carried over unless `removePhoto` is set, and a new photo replaces either.
    // If storing the new photo fails, nothing is saved.
    record.artworkFilename = removePhoto ? std::nullopt : previousPhoto;
    if (photo) {
        Outcome<QString> name = photos_.storePhoto(*photo);
        if (!name.ok())
            return name.propagate<PersonalStation>();
        record.artworkFilename = *name;
    }

    QList<PersonalStation> stations = personalStations_;
    const auto place = std::find_if(stations.begin(), stations.end(),
                                    [&](const PersonalStation& s) { return s.id == record.id; });
    // An edited record keeps its place; a new one goes to the end.
    if (place != stations.end())
        *place = record;
    else
        stations.append(record);
    storePersonalStations(std::move(stations));
    // The old file goes only when the name changed. Example: a photo changed from `a` to `b`
    // stores the record with `b`, then deletes `a` if no other record names it.
    if (previousPhoto != record.artworkFilename)
        deleteUnusedPhoto(previousPhoto);
    return record;
}

void StationDirectory::deletePersonalStation(QUuid id) {
    const PersonalStation* stored = findPersonal(personalStations_, id);
    const std::optional<QString> photo = stored ? stored->artworkFilename : std::nullopt;
    QList<PersonalStation> stations;
    for (const PersonalStation& station : personalStations_) {
        if (station.id != id)
            stations.append(station);
    }
    storePersonalStations(std::move(stations));
    deleteUnusedPhoto(photo);
}

bool StationDirectory::reorderPersonalStations(const QList<QUuid>& ids) {
    QSet<QUuid> named;
    for (const QUuid& id : ids) {
        // One repeated or unknown id rejects the whole reorder before anything changes.
        if (named.contains(id) || !findPersonal(personalStations_, id))
            return false;
        named.insert(id);
    }
    // The named stations take each other's places in the given order; the
    // others stay where they are. A list taken over from the cloud may hold
    // one id twice; places beyond the named ids keep their records.
    QList<PersonalStation> stations;
    qsizetype next = 0;
    // Places of named stations are refilled in the given order. Example: with [A, B, C] and ids
    // [C, A], A's place takes C, B stays, and C's place takes A, giving [C, B, A].
    for (const PersonalStation& station : personalStations_) {
        if (named.contains(station.id) && next < ids.size())
            stations.append(*findPersonal(personalStations_, ids[next++]));
        else
            stations.append(station);
    }
    // An order equal to the stored one returns false without writing, so the caller skips sync.
    if (stations == personalStations_)
        return false;
    storePersonalStations(std::move(stations));
    return true;
}

bool StationDirectory::replacePersonalStations(const QList<PersonalStation>& stations) {
    if (stations == personalStations_)
        return false;
    const QList<PersonalStation> previous = personalStations_;
    storePersonalStations(stations);

    // Photos named by the old list but by no record of the new one are deleted. Example: old {p,
    // q} and new {q} delete only `p`.
    QSet<QString> kept;
    for (const PersonalStation& station : stations) {
        if (station.artworkFilename)
            kept.insert(*station.artworkFilename);
    }
    QSet<QString> removed;
    for (const PersonalStation& station : previous) {
        if (station.artworkFilename && !kept.contains(*station.artworkFilename))
            removed.insert(*station.artworkFilename);
    }
    for (const QString& name : removed)
        photos_.deletePhoto(name);
    return true;
}

std::optional<StationDirectory::FollowedSelection> StationDirectory::followSelection(
    const QList<PersonalStation>& previous, const QString& selectedId) const {
    // The selected station is looked up in the list from before the merge; a selection not found
    // there was not personal.
    const auto was = std::find_if(previous.begin(), previous.end(), [&](const PersonalStation& s) {
        return s.stationId() == selectedId;
    });
    if (was == previous.end())
        return std::nullopt;
    // Follow the selected station by its id, or else by its stream when the
    // merge kept another computer's copy of it.
    FollowedSelection followed;
    // The record with the same uuid is taken first. Failing that, a record whose canonical stream
    // address matches is taken.
    if (const PersonalStation* same = findPersonal(personalStations_, was->id)) {
        followed.station = *same;
    } else {
        const WebUrl canonical = canonicalStreamURL(was->url);
        const auto found = std::find_if(
            personalStations_.begin(), personalStations_.end(),
            [&](const PersonalStation& s) { return canonicalStreamURL(s.url) == canonical; });
        if (found != personalStations_.end())
            followed.station = *found;
    }
    // The raw addresses are compared, so a match found only through canonical addresses with a
    // different raw address still counts as changed, as does finding none.
    followed.streamChanged = !followed.station || followed.station->url != was->url;
    return followed;
}

}  // namespace orvanta
