/*
 * Recognizes the lounge station's stream, decodes its playlist feed and picks cover images for the
 * track on air. decode validates every feed in the answer and keeps the first one named
 * "loungefm". candidates keeps entries inside the time window whose titles match, narrows them by
 * artist and falls back to an exact title key. It then requires all survivors to name the same
 * artists. It returns the first entry's track image and then its artist images, resolved against
 * the site. Malformed input is thrown as DecodeError by the helpers and caught once in decode.
 */
#include "artwork/LoungePlaylist.h"

#include "artwork/MatchingText.h"
#include "platform/Deployment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace orvanta::LoungePlaylist {

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace CatalogMatching;

// Build-time constant: the lounge station's stream host.
const QString loungeStreamHost = u"cast.loungefm.com.ua"_s;
// The playlist lists items up to this long after their start, and a little
// before (clock skew).
constexpr double playingSeconds = 900.0;
// Together the two constants set the window as [start − 30 s, start + 900 s).
constexpr double earlySeconds = 30.0;

struct DecodeError {};

// Absent and null both count as missing, and either one aborts the whole decode.
QJsonValue required(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        throw DecodeError{};
    return value;
}

QString requiredText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isString())
        throw DecodeError{};
    return value.toString();
}

QJsonArray requiredArray(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isArray())
        throw DecodeError{};
    return value.toArray();
}

QJsonObject requiredObject(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isObject())
        throw DecodeError{};
    return value.toObject();
}

QJsonObject asObject(const QJsonValue& value) {
    if (!value.isObject())
        throw DecodeError{};
    return value.toObject();
}

// The image may be absent or null, but a present value that is not a string fails.
Named readNamed(const QJsonObject& object) {
    Named named{requiredText(object, u"title"_s), std::nullopt};
    const QJsonValue image = object.value(u"image"_s);
    if (!image.isUndefined() && !image.isNull()) {
        if (!image.isString())
            throw DecodeError{};
        named.image = image.toString();
    }
    return named;
}

// The start time is nested as start.time and must be a JSON number.
Entry readEntry(const QJsonObject& object) {
    Entry entry;
    for (const QJsonValue& artist : requiredArray(object, u"artists"_s))
        entry.artists.append(readNamed(asObject(artist)));
    entry.track = readNamed(requiredObject(object, u"track"_s));
    const QJsonValue time = required(requiredObject(object, u"start"_s), u"time"_s);
    if (!time.isDouble())
        throw DecodeError{};
    entry.start = time.toDouble();
    return entry;
}

QString joinedArtists(const Entry& entry) {
    QStringList titles;
    for (const Named& artist : entry.artists)
        titles.append(artist.title);
    return titles.join(" & "_L1);
}

// Each artist counts 3 extra characters for the " & " separator, so the sum slightly overestimates
// the joined text. Two 10-character names give 26, while the joined text is 23.
bool isBounded(const Entry& entry) {
    if (entry.track.title.size() > longestMatchedText)
        return false;
    qsizetype length = 0;
    for (const Named& artist : entry.artists)
        length += artist.title.size() + 3;
    return length <= longestMatchedText;
}

// Relative text such as "/upload/images/a.jpg" resolves against the site. The result must still be
// HTTPS, free of credentials, on the site's origin and inside that folder.
std::optional<QUrl> acceptedImage(const QString& text, const QUrl& site) {
    const QUrl url = site.resolved(QUrl(text));
    if (!url.isValid() || url.scheme() != "https"_L1 || !url.userName().isEmpty() ||
        !url.password().isEmpty() || !Deployment::isOnOrigin(url, site) ||
        !url.path().startsWith("/upload/images/"_L1))
        return std::nullopt;
    return url;
}

}  // namespace

bool isLoungeStation(const QUrl& streamURL) {
    // -1 means the address names no port, which is accepted the same as 443.
    const int port = streamURL.port(-1);
    return streamURL.isValid() && streamURL.scheme() == "https"_L1 &&
           streamURL.host().toLower() == loungeStreamHost && streamURL.userName().isEmpty() &&
           streamURL.password().isEmpty() && (port == -1 || port == 443) &&
           (streamURL.path() == "/loungefm"_L1 || streamURL.path() == "/loungefm320"_L1);
}

Outcome<QList<Entry>> decode(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure::decoding(u"The playlist is not a JSON object."_s);
    try {
        std::optional<QList<Entry>> chosen;
        // Every feed is decoded, even after the lounge feed has been found, so a malformed later
        // feed still fails the whole answer.
        for (const QJsonValue& feedValue : requiredArray(document.object(), u"list"_s)) {
            const QJsonObject feed = asObject(feedValue);
            const QString station = requiredText(feed, u"station"_s);
            QList<Entry> entries;
            for (const QJsonValue& entry : requiredArray(feed, u"playlist"_s))
                entries.append(readEntry(asObject(entry)));
            // Only the first feed named "loungefm" is kept; later feeds with the same name are
            // validated and discarded.
            if (!chosen && station == "loungefm"_L1)
                chosen = std::move(entries);
        }
        // An answer without a lounge feed gives an empty playlist, not a failure.
        return chosen.value_or(QList<Entry>());
    } catch (const DecodeError&) {
        return Failure::decoding(u"The playlist lacks a required value."_s);
    }
}

QList<QUrl> candidates(const QList<Entry>& entries, const RadioTrack& track, const QDateTime& now,
                       const QUrl& site) {
    const std::optional<QString> title = track.displayTitle();
    const std::optional<QString> artist = track.displayArtist();
    if (!title || !artist)
        return {};
    // The time is converted to seconds since 1970 so it compares directly with entry.start.
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    QList<const Entry*> playing;
    for (const Entry& entry : entries) {
        // With start 1000 and now 1100, the age is 100 and the entry is kept. An age of −40 is too
        // early, and an age of exactly 900 is already too late.
        const double age = nowSeconds - entry.start;
        if (age < -earlySeconds || age >= playingSeconds || !isBounded(entry))
            continue;
        // The title must pass both checks.
        if (titleCompatible(entry.track.title, *title) && titleMatches(entry.track.title, *title))
            playing.append(&entry);
    }
    const KeySet queryArtists = artistKeys(*artist);
    QList<const Entry*> chosen;
    for (const Entry* entry : playing) {
        // The artist key sets must be equal, not merely overlap.
        if (artistKeys(joinedArtists(*entry)) == queryArtists)
            chosen.append(entry);
    }
    // Fallback when no artist set agrees: playing entries whose title search key equals the
    // track's.
    if (chosen.isEmpty()) {
        const QString titleSearchKey = searchKey(*title);
        for (const Entry* entry : playing) {
            if (searchKey(entry->track.title) == titleSearchKey)
                chosen.append(entry);
        }
    }
    if (chosen.isEmpty())
        return {};
    // If the chosen entries name different artists, the track is ambiguous and nothing is
    // returned.
    const QString firstArtists = searchKey(joinedArtists(*chosen.first()));
    for (const Entry* entry : chosen) {
        if (searchKey(joinedArtists(*entry)) != firstArtists)
            return {};
    }
    const Entry& best = *chosen.first();
    // The track's image comes first, then each artist's image in feed order. Addresses that
    // resolve to the same URL appear once.
    QList<std::optional<QString>> images{best.track.image};
    for (const Named& named : best.artists)
        images.append(named.image);
    QList<QUrl> result;
    for (const std::optional<QString>& image : images) {
        if (!image)
            continue;
        if (std::optional<QUrl> url = acceptedImage(*image, site); url && !result.contains(*url))
            result.append(*url);
    }
    return result;
}

}  // namespace orvanta::LoungePlaylist
