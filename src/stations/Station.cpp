/*
 * Turns station JSON into Station values and back, answers what views and players ask of a
 * station, builds the built-in station from this build's origins, and sorts stations into catalog
 * order. Decoding hands readStation to the shared JSON reader, and readStation hands readStream
 * the nested "stream" object. Encoding goes through toJson and encodeStream, which leave out
 * absent optional fields instead of writing nulls. Both ordering helpers compare sortOrder first
 * and then the key from titleKey.
 */
#include "stations/Station.h"

#include "platform/Deployment.h"
#include "platform/JsonReader.h"
#include "stations/CatalogAddress.h"
#include "stations/StationTexts.h"

#include <algorithm>
#include <cassert>

namespace orvanta {

namespace {

void readStream(json::ObjectReader& fields, Station::Stream& stream) {
    // Addresses are read as the platform's URL parser reads them: a space or
    // a Cyrillic file name in one station's address is encoded, not a reason
    // to refuse the whole catalog.
    fields.readText(QStringLiteral("url"), stream.url, WebUrl::parseEncoding, json::BadValue::url);
    fields.read(QStringLiteral("mimeType"), stream.mimeType);
    fields.read(QStringLiteral("bitrateKbps"), stream.bitrateKbps);
}

// All three addresses, not only the stream's, go through parseEncoding, so only a text that is
// still no URL after percent-encoding is reported as json::BadValue::url.
void readStation(json::ObjectReader& fields, Station& station) {
    fields.read(QStringLiteral("id"), station.id);
    fields.read(QStringLiteral("title"), station.title);
    fields.read(QStringLiteral("subtitle"), station.subtitle);
    fields.read(QStringLiteral("sortOrder"), station.sortOrder);
    fields.read(QStringLiteral("isVisible"), station.isVisible);
    fields.read(QStringLiteral("isEnabled"), station.isEnabled);
    fields.readText(QStringLiteral("artworkUrl"), station.artworkUrl, WebUrl::parseEncoding,
                    json::BadValue::url);
    fields.readText(QStringLiteral("shareUrl"), station.shareUrl, WebUrl::parseEncoding,
                    json::BadValue::url);
    fields.readRecord(QStringLiteral("stream"), station.stream, readStream);
}

QJsonObject encodeStream(const Station::Stream& stream) {
    QJsonObject object{{QStringLiteral("url"), stream.url.text()},
                       {QStringLiteral("mimeType"), stream.mimeType}};
    if (stream.bitrateKbps)
        object.insert(QStringLiteral("bitrateKbps"), *stream.bitrateKbps);
    return object;
}

// Titles as Unicode scalar sequences after canonical composition, so that
// precomposed and decomposed spellings sort alike and characters beyond the
// Basic Multilingual Plane sort by their scalar value, not by UTF-16 units.
QList<uint> titleKey(const QString& title) {
    // For example "é" written as U+0065 U+0301 composes to U+00E9 and gets the same key as the
    // precomposed form. U+1F600 keys as 0x1F600 and sorts after U+FF21, while its UTF-16 high
    // surrogate 0xD83D would have sorted first.
    return title.normalized(QString::NormalizationForm_C).toUcs4();
}

WebUrl originWithPath(const QUrl& origin, const QString& path) {
    std::optional<WebUrl> url = WebUrl::fromQUrl(origin);
    std::optional<WebUrl> result = url ? url->withPath(path) : std::nullopt;
    // The origins are build constants (or a developer's override); an
    // unusable one is a broken build, not a runtime condition.
    assert(result);
    // With assertions off, an unusable origin gives the empty WebUrl instead of stopping the
    // program.
    return result.value_or(WebUrl());
}

}  // namespace

std::optional<QString> Station::displaySubtitle() const {
    if (subtitle)
        return subtitle;
    // Reached only when subtitle is absent; an empty subtitle is returned above.
    if (isPersonal())
        return StationTexts::personalSubtitle;
    return std::nullopt;
}

bool Station::isPlayable() const {
    if (!isVisible || !isEnabled || !stream)
        return false;
    const UrlComponents& components = stream->url.components();
    // An https address with an empty host name is refused as well, so a stream must name a server
    // to be playable.
    return components.scheme == u"https" && !components.hostName().isEmpty();
}

std::optional<QString> Station::streamKey() const {
    if (!stream)
        return std::nullopt;
    return catalogStreamKey(stream->url);
}

bool Station::hasSameStream(const Station& other) const {
    const std::optional<QString> key = streamKey();
    // The first test is needed because two absent keys compare equal; without it, two off-catalog
    // stations would count as the same stream.
    return key && key == other.streamKey();
}

QJsonObject Station::toJson() const {
    // The five required fields are always written. Subtitle, stream and the two addresses are
    // written only when present, and addresses are written as their unchanged text.
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("sortOrder"), sortOrder},
                       {QStringLiteral("isVisible"), isVisible},
                       {QStringLiteral("isEnabled"), isEnabled}};
    if (subtitle)
        object.insert(QStringLiteral("subtitle"), *subtitle);
    if (stream)
        object.insert(QStringLiteral("stream"), encodeStream(*stream));
    if (artworkUrl)
        object.insert(QStringLiteral("artworkUrl"), artworkUrl->text());
    if (shareUrl)
        object.insert(QStringLiteral("shareUrl"), shareUrl->text());
    return object;
}

Outcome<Station> Station::fromJson(const QJsonValue& value, const QString& path) {
    return json::decodeRecord<Station>(value, json::Place::at(path), json::Style::located,
                                       readStation);
}

const Station& spotifyStation() {
    // Built once, on the first call, through thread-safe initialisation of the function-local
    // static. The origins are read only then, and every later call returns the same object.
    static const Station station = [] {
        Station spotify;
        spotify.id = QStringLiteral("spotify");
        spotify.title = QStringLiteral("Spotify");
        spotify.sortOrder = 0;
        spotify.isVisible = true;
        spotify.isEnabled = true;
        spotify.stream = Station::Stream{
            originWithPath(Deployment::catalogOrigin(), QStringLiteral("/spotify.mp3")),
            QStringLiteral("audio/mpeg"), std::nullopt};
        spotify.artworkUrl =
            originWithPath(Deployment::imageOrigin(), QStringLiteral("/images/radio/spotify.jpg"));
        return spotify;
    }();
    return station;
}

// Each call normalises both titles, so a sort using this test redoes that work on every
// comparison; sortInCatalogOrder computes the keys once instead.
bool catalogOrder(const Station& a, const Station& b) {
    if (a.sortOrder != b.sortOrder)
        return a.sortOrder < b.sortOrder;
    return titleKey(a.title) < titleKey(b.title);
}

void sortInCatalogOrder(QList<Station>& stations) {
    struct Keyed {
        qint64 sortOrder;
        QList<uint> title;
        Station station;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(stations.size());
    // Each station is moved into its entry together with its precomputed keys, so the list holds
    // moved-from values until it is cleared below.
    for (Station& station : stations) {
        keyed.push_back({station.sortOrder, titleKey(station.title), std::move(station)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.title < b.title;
    });
    stations.clear();
    for (Keyed& entry : keyed)
        stations.push_back(std::move(entry.station));
}

}  // namespace orvanta
