/*
 * Validates, stores and converts the stations the listener adds. validated checks the trimmed
 * title's length in graphemes first, then normalises the address into a stored https stream
 * address. The list round-trips as a JSON array under one preference key. readPersonalStations
 * copies bytes it cannot decode to a second key before returning an empty list. Duplicates are
 * judged by canonical stream address, so the two addresses of a catalog programme collide.
 */
#include "stations/PersonalStation.h"

#include "platform/JsonReader.h"
#include "stations/CatalogAddress.h"
#include "stations/Graphemes.h"
#include "stations/StationTexts.h"

#include <QJsonArray>

#include <algorithm>

namespace orvanta {

namespace {

constexpr qsizetype maxTitleLength = 80;
constexpr qsizetype maxAddressLength = 4096;

bool containsWhiteSpace(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The listener's address as a stored stream address, or none when it is not
// a direct https address without credentials and fragment.
std::optional<WebUrl> normalisedStreamAddress(const QString& entered) {
    const QString address = entered.trimmed();
    // Only the ends are trimmed; any white space left inside the address refuses it. The length is
    // counted in graphemes, not in code units, and is checked before parsing.
    if (graphemeCount(address) > maxAddressLength || containsWhiteSpace(address)) {
        return std::nullopt;
    }
    std::optional<UrlComponents> components = UrlComponents::parse(address);
    if (!components)
        return std::nullopt;

    if (!components->scheme || components->scheme->toLower() != u"https")
        return std::nullopt;
    if (components->hostName().isEmpty())
        return std::nullopt;
    if (components->user || components->password || components->fragment)
        return std::nullopt;
    // An empty port text ("host:") passes here and is dropped below. A non-empty one must parse as
    // a number from 1 to 65535.
    if (components->port && !components->port->isEmpty()) {
        const std::optional<int> port = components->portNumber();
        if (!port || *port < 1 || *port > 65535)
            return std::nullopt;
    }
    // The address must build a WebUrl in the form the listener entered; it is built again after
    // the scheme, host and port are normalised.
    if (!WebUrl::fromComponents(*components))
        return std::nullopt;

    // The scheme was compared ignoring case, so "HTTPS" is accepted here and stored in lower case.
    components->scheme = QStringLiteral("https");
    components->host = components->host->toLower();
    // "host:" with no digits means no port; dropping the colon keeps one
    // spelling per address for the duplicate rule.
    if (components->port && components->port->isEmpty())
        components->port.reset();
    return WebUrl::fromComponents(*components);
}

void readPersonalStation(json::ObjectReader& fields, PersonalStation& station) {
    fields.read(QStringLiteral("id"), station.id);
    fields.read(QStringLiteral("title"), station.title);
    // The address text goes through WebUrl::parse; text it rejects is reported as a bad url value.
    fields.readText(QStringLiteral("url"), station.url, WebUrl::parse, json::BadValue::url);
    fields.read(QStringLiteral("artworkFilename"), station.artworkFilename);
}

}  // namespace

std::variant<PersonalStation, PersonalStation::ValidationError> PersonalStation::validated(
    const QString& titleText, const QString& addressText, QUuid stationId) {
    const QString title = titleText.trimmed();
    const qsizetype titleLength = graphemeCount(title);
    // Example: a title of only spaces trims to zero graphemes and is refused. Because the title is
    // checked first, a bad title and a bad address together report only the name error.
    if (titleLength < 1 || titleLength > maxTitleLength)
        return ValidationError::name;

    std::optional<WebUrl> url = normalisedStreamAddress(addressText);
    if (!url)
        return ValidationError::address;
    // The result carries no photo; its id is the caller's or a fresh UUID.
    return PersonalStation(stationId, title, std::move(*url));
}

QString PersonalStation::message(ValidationError error) {
    switch (error) {
        case ValidationError::name:
            return StationTexts::nameRefused;
        case ValidationError::address:
            return StationTexts::addressRefused;
        case ValidationError::duplicate:
            return StationTexts::duplicateRefused;
    }
    // Reached only for a value outside the three enumerators, which gets an empty message.
    return {};
}

Failure PersonalStation::failure(ValidationError error) {
    // The failure code is the enumerator's underlying value: name 0, address 1, duplicate 2.
    return Failure{ErrorDomain::validation, static_cast<long>(error), message(error), std::nullopt};
}

QString PersonalStation::stationId() const {
    return personalStationPrefix + json::uuidText(id);
}

Station PersonalStation::asStation(const PhotoFileAddress& photoFileAddress) const {
    Station station;
    station.id = stationId();
    station.title = title;
    station.subtitle = StationTexts::personalSubtitle;
    // Every personal station gets the same sort order and is always visible and enabled.
    station.sortOrder = 0;
    station.isVisible = true;
    station.isEnabled = true;
    station.stream = Station::Stream{url, QStringLiteral("audio/*"), std::nullopt};
    // The photo is used only when there is a stored file name, a resolver is given and the
    // resolver accepts the name; otherwise the station has no artwork.
    if (artworkFilename && photoFileAddress) {
        if (std::optional<QUrl> file = photoFileAddress(*artworkFilename)) {
            station.artworkUrl = WebUrl::fromQUrl(*file);
        }
    }
    return station;
}

QJsonObject PersonalStation::toJson() const {
    QJsonObject object{{QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("url"), url.text()}};
    // Without a photo the key is left out rather than written as null.
    if (artworkFilename)
        object.insert(QStringLiteral("artworkFilename"), *artworkFilename);
    return object;
}

Outcome<PersonalStation> PersonalStation::fromJson(const QJsonValue& value, const QString& path) {
    return json::decodeRecord<PersonalStation>(value, json::Place::at(path), json::Style::located,
                                               readPersonalStation);
}

QByteArray PersonalStation::encodeList(const QList<PersonalStation>& stations) {
    QJsonArray elements;
    for (const PersonalStation& station : stations)
        elements.append(station.toJson());
    return json::serialise(elements);
}

Outcome<QList<PersonalStation>> PersonalStation::decodeList(const QByteArray& json) {
    return json::decodeListDocument<PersonalStation>(json, json::Style::located,
                                                     readPersonalStation);
}

bool isDuplicate(const PersonalStation& candidate, const QList<PersonalStation>& stations) {
    // The candidate's canonical address is computed once, outside the loop.
    const WebUrl candidateStream = canonicalStreamURL(candidate.url);
    return std::any_of(stations.begin(), stations.end(), [&](const PersonalStation& station) {
        // The station with the candidate's own id is skipped, so a station that is being edited is
        // not a duplicate of itself.
        return station.id != candidate.id && canonicalStreamURL(station.url) == candidateStream;
    });
}

QList<PersonalStation> readPersonalStations(PreferenceStore& store) {
    const std::optional<QByteArray> stored = store.data(personalStationsPreferenceKey);
    if (!stored)
        return {};
    Outcome<QList<PersonalStation>> stations = PersonalStation::decodeList(*stored);
    if (stations)
        return std::move(stations).value();
    // The stored bytes are copied aside before an empty list is returned, so the next write of the
    // main key does not lose them.
    store.setData(unreadablePersonalStationsPreferenceKey, *stored);
    return {};
}

void writePersonalStations(PreferenceStore& store, const QList<PersonalStation>& stations) {
    store.setData(personalStationsPreferenceKey, PersonalStation::encodeList(stations));
}

QVariantMap PersonalStation::toVariantMap() const {
    // Unlike toJson, the id here is the upper-case UUID without braces, and the missing photo is
    // given as a null QVariant.
    return QVariantMap{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("stationId"), stationId()},
        {QStringLiteral("title"), title},
        {QStringLiteral("url"), url.text()},
        {QStringLiteral("artworkFilename"),
         artworkFilename ? QVariant(*artworkFilename) : QVariant()},
    };
}

}  // namespace orvanta
