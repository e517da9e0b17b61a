#pragma once

#include "platform/Clock.h"
#include "platform/Outcome.h"
#include "platform/PreferenceStore.h"
#include "platform/Task.h"
#include "playback/PhotoStore.h"
#include "playback/StationInfoDiscovery.h"
#include "playback/StationListModel.h"
#include "stations/PersonalStation.h"
#include "stations/Station.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <limits>
#include <optional>

namespace orvanta {

// Preference key of the station the listener last started.
inline const QString selectedStationPreferenceKey = QStringLiteral("selectedStationID");

// The station list: the catalog as last loaded, the listener's personal
// stations and what was discovered about their streams, the listed stations
// made of both, and the selection. It keeps the personal stations and the
// selection in the preferences. It never plays anything; whoever changes the
// selection decides what that means for playback.
class StationDirectory final : public QObject {
    Q_OBJECT

public:
    struct Options {
        // List the catalog stations before the personal ones.
        bool showsServerStations = false;
        StationInfoDiscovery::Lookup stationInfoLookup;
        StationInfoDiscovery::GenreLookup genreLookup;
    };

    // What taking over a merged personal list did to the selection.
    struct FollowedSelection {
        // The personal station now selected (none: the selection vanished).
        std::optional<PersonalStation> station;
        // It plays another address than before (or vanished).
        bool streamChanged = false;
    };

    // Reads the personal stations, the discovered genres and the selection.
    StationDirectory(Clock& clock, PreferenceStore& preferences, PhotoStore& photos,
                     Options options, QObject* parent = nullptr);
    ~StationDirectory() override;

    // The listed stations, the personal stations and the selection.
    const QList<Station>& stations() const { return stations_; }
    const QList<PersonalStation>& personalStations() const { return personalStations_; }
    const std::optional<Station>& station() const { return station_; }
    bool hasStartedListening() const { return hasStartedListening_; }
    const QList<Station>& serverStations() const { return serverStations_; }
    bool showsServerStations() const { return showsServerStations_; }
    PreferenceStore& preferences() const { return preferences_; }

    // Listed stations that are visible and enabled / that can be played.
    QList<Station> visibleStations() const;
    QList<Station> playableStations() const;

    // Views of the listed stations: all of them; the visible ones; of those
    // the catalog server's own programmes ("featured") and the rest.
    StationListModel* listedModel() { return &listedModel_; }
    StationListModel* visibleModel() { return &visibleModel_; }
    StationListModel* featuredModel() { return &featuredModel_; }
    StationListModel* otherModel() { return &otherModel_; }

    // The listed form of a personal station: its photo, else the picture of
    // the catalog station playing the same stream, else a discovered logo;
    // the discovered genre as subtitle; the catalog stream's media type.
    Station listedStation(const PersonalStation& personal) const;
    // The catalog station whose now-playing data describes `station`: itself
    // for a catalog station; for a personal one the catalog (or built-in
    // Spotify) station playing the same stream, if any.
    std::optional<Station> metadataStation(const Station& station) const;
    // Lists the catalog stations (when shown) and the personal stations again.
    void rebuildStations();

    // Selection.
    void setStation(std::optional<Station> station);
    void setHasStartedListening(bool value);
    void rememberSelection(const QString& stationId);
    void forgetSelection();
    // The listed station of that id; with the catalog hidden, a catalog id
    // is carried over to the listed station playing its stream, which is
    // then remembered in its place.
    std::optional<Station> resolveSelection(const QString& stationId);
    // The selection, or the remembered id when nothing is selected.
    std::optional<QString> wantedStationId() const;

    // Catalog: the stations of a load, in catalog order, listed again.
    void takeCatalog(QList<Station> catalog);

    // Personal stations; each change is stored before the list changes.
    // Adds or edits a station, optionally storing a new photo or dropping
    // the old one; a refusal leaves everything as it was.
    Outcome<PersonalStation> savePersonalStation(std::optional<QUuid> id, const QString& title,
                                                 const QString& address,
                                                 const std::optional<QByteArray>& photo,
                                                 bool removePhoto);
    void deletePersonalStation(QUuid id);
    // False when the list names an unknown station or one twice, or the order
    // stays the same.
    bool reorderPersonalStations(const QList<QUuid>& ids);
    // Takes over a merged list (false: it is the list already there) and
    // deletes the photos it no longer names.
    bool replacePersonalStations(const QList<PersonalStation>& stations);
    // The personal station that the selection `selectedId` of `previous`
    // becomes in the present list: the same id, else the same stream; none
    // when the selection was not one of `previous`.
    std::optional<FollowedSelection> followSelection(const QList<PersonalStation>& previous,
                                                     const QString& selectedId) const;

    // Looks up genres and logos of the personal stations (see
    // StationInfoDiscovery); the listed stations follow.
    Task<Done> refreshStationInfo() { return discovery_.refresh(); }

signals:
    void stationsChanged();
    void personalStationsChanged();
    void stationChanged();
    void hasStartedListeningChanged();
    // Discovery changed what the listed stations show.
    void stationInfoFound();

private:
    void readStoredPersonalStations();
    void restoreSelection();
    void setStations(QList<Station> stations);
    void storePersonalStations(QList<PersonalStation> stations);
    void deleteUnusedPhoto(const std::optional<QString>& name);
    std::optional<QUrl> existingPhotoURL(const QString& name) const;
    void showFoundStationInfo();

    Clock& clock_;
    PreferenceStore& preferences_;
    PhotoStore& photos_;
    const bool showsServerStations_;

    QList<Station> serverStations_;
    QList<PersonalStation> personalStations_;
    QList<Station> stations_;
    std::optional<Station> station_;
    bool hasStartedListening_ = false;

    StationListModel listedModel_;
    StationListModel visibleModel_;
    StationListModel featuredModel_;
    StationListModel otherModel_;

    StationInfoDiscovery discovery_;
};

}  // namespace orvanta
