/*
 * Turns the directory's search answer into stations and builds the addresses the program sends to
 * a directory server. `decodeStations` hands each array element to `readStation` through the JSON
 * list decoder, then filters and caps the result. `readStation` reads every typed field first and
 * only cleans them up when no read failed; favicons and tags go through their own helpers.
 * `searchUrl` and `clickUrl` keep the origin's scheme, host and port and replace its path (and,
 * for search, its query).
 */
#include "directory/DirectoryStation.h"

#include "platform/JsonReader.h"

namespace orvanta::DirectoryAnswer {

namespace {

using namespace Qt::StringLiterals;

// A favicon is a convenience: a text that is no usable picture address
// leaves the station without one rather than failing the answer. Pictures
// are loaded over HTTPS only, so a plain HTTP one is none too.
std::optional<QUrl> faviconAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    // Empty text gives no favicon, and the 2048-character cap keeps an over-long value from being
    // parsed at all.
    if (trimmed.isEmpty() || trimmed.size() > 2048)
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme != "https"_L1 || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QStringList splitTags(const QString& text) {
    QStringList tags;
    // For example "rock, pop,,rock " gives ["rock", "pop"]: empty pieces and exact repeats are
    // skipped, first-seen order is kept, and repeats compare case-sensitively.
    for (const QString& piece : text.split(u',')) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}

void readStation(json::ObjectReader& reader, DirectoryStation& station) {
    QUuid uuid;
    std::optional<QString> favicon;
    std::optional<QString> tags;
    std::optional<QString> countryCode;
    std::optional<QString> codec;
    std::optional<qint64> bitrate;
    std::optional<qint64> hls;
    reader.read(u"stationuuid"_s, uuid);
    reader.read(u"name"_s, station.name);
    reader.read(u"url_resolved"_s, station.streamUrl);
    reader.read(u"favicon"_s, favicon);
    reader.read(u"tags"_s, tags);
    reader.read(u"countrycode"_s, countryCode);
    reader.read(u"codec"_s, codec);
    reader.read(u"bitrate"_s, bitrate);
    reader.read(u"hls"_s, hls);
    // `failed()` is checked only once, after every read, so normalisation runs only on a station
    // whose fields all had their JSON types.
    if (reader.failed())
        return;
    // The UUID's text is lowered so it always compares equal to the lower-case form the directory
    // writes.
    station.uuid = json::uuidText(uuid).toLower();
    station.name = station.name.trimmed();
    station.streamUrl = station.streamUrl.trimmed();
    station.favicon = favicon ? faviconAddress(*favicon) : std::nullopt;
    station.tags = tags ? splitTags(*tags) : QStringList();
    station.countryCode = countryCode.value_or(QString()).trimmed().toUpper();
    station.codec = codec.value_or(QString()).trimmed();
    // A missing, zero or negative bitrate all become 0, which stands for unknown.
    station.bitrate = bitrate && *bitrate > 0 ? *bitrate : 0;
    // Any nonzero number counts as HLS; an absent value counts as not.
    station.hls = hls.value_or(0) != 0;
}

}  // namespace

QUrl searchUrl(const QUrl& origin, const DirectoryQuery& query) {
    QUrl base = origin;
    // `setPath` replaces any path the origin carries, so the search path is always the only one.
    base.setPath(u"/json/stations/search"_s);
    QList<std::pair<QString, QString>> items;
    // Blank parts are left out. For example text " jazz ", tag "" and country "ua" give
    // name=jazz&countrycode=UA&hidebroken=true&order=clickcount&reverse=true&limit=50.
    if (!query.text.trimmed().isEmpty())
        items.append({u"name"_s, query.text.trimmed()});
    if (!query.tag.trimmed().isEmpty())
        items.append({u"tag"_s, query.tag.trimmed()});
    if (!query.countryCode.trimmed().isEmpty())
        items.append({u"countrycode"_s, query.countryCode.trimmed().toUpper()});
    items.append({u"hidebroken"_s, u"true"_s});
    items.append({u"order"_s, u"clickcount"_s});
    items.append({u"reverse"_s, u"true"_s});
    items.append({u"limit"_s, QString::number(maximumResults)});
    // Each name and value is percent-encoded separately, so an '&', '=' or '+' typed into a search
    // stays inside its value instead of splitting the query; TolerantMode keeps those escapes as
    // they are.
    QByteArray encoded;
    for (const auto& [name, value] : items) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    base.setQuery(QString::fromLatin1(encoded), QUrl::TolerantMode);
    return base;
}

QUrl clickUrl(const QUrl& origin, const QString& stationUuid) {
    QUrl url = origin;
    // The UUID is percent-encoded so any '/' or '?' in it stays inside one path segment.
    url.setPath(u"/json/url/"_s + QString::fromLatin1(QUrl::toPercentEncoding(stationUuid)),
                QUrl::TolerantMode);
    return url;
}

Outcome<QList<DirectoryStation>> decodeStations(QByteArrayView body) {
    Outcome<QList<DirectoryStation>> stations =
        json::decodeListDocument<DirectoryStation>(body, json::Style::keyed, readStation);
    if (!stations)
        return stations;
    // Entries without a name or an address cannot become stations; the
    // directory keeps a few of them, which must not spoil the rest.
    QList<DirectoryStation> usable;
    for (DirectoryStation& station : *stations) {
        // Only usable stations count toward the cap, so entries that are dropped never use up
        // places among the 50.
        if (usable.size() == maximumResults)
            break;
        if (!station.name.isEmpty() && !station.streamUrl.isEmpty())
            usable.append(std::move(station));
    }
    return usable;
}

}  // namespace orvanta::DirectoryAnswer
