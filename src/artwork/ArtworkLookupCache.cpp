/*
 * Builds the cache key of a playing track and converts the lookup cache to and from its JSON file.
 * key joins optional truncation and mashup markers to the artist's and title's search keys.
 * decodeFile reads each entry's expiry as seconds from the reference date, plus an optional track,
 * and keeps only unexpired answers with an HTTPS cover. encodeFile writes back only unexpired
 * answers and drops remembered misses. Both directions count from the same reference date, so a
 * saved expiry reads back at the same millisecond.
 */
#include "artwork/ArtworkLookupCache.h"

#include "artwork/MatchingText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace orvanta::ArtworkLookupCache {

namespace {

using namespace Qt::Literals::StringLiterals;

// The reference date of the stored numbers.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
// About ±3000 years: beyond that a date is certainly corrupt.
constexpr double maximumSeconds = 1e11;

}  // namespace

// The prefixes keep a cut artist name or an edited title from sharing a key with the full name or
// the plain title. For example, a cut with lead 2 starts the key with "truncated-2|".
std::optional<QString> key(const RadioTrack& track) {
    const std::optional<QString> artist = track.displayArtist();
    const std::optional<QString> title = track.displayTitle();
    // Without both display texts there is nothing to look up, so there is no key.
    if (!artist || !title)
        return std::nullopt;
    QString result;
    if (std::optional<TruncatedName> cut = track.artistTruncation())
        result += u"truncated-%1|"_s.arg(int(cut->lead));
    if (CatalogMatching::editStrippedTitle(*title))
        result += "mashup|"_L1;
    result += CatalogMatching::searchKey(*artist) + u'|' + CatalogMatching::searchKey(*title);
    return result;
}

// One malformed entry fails the whole file instead of being skipped. Expired entries, misses and
// covers that are not HTTPS are dropped without failing.
Outcome<Entries> decodeFile(const QByteArray& bytes, const QDateTime& now) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure::decoding(u"The artwork lookup file is not a JSON object."_s);
    Entries entries;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isObject())
            return Failure::decoding(u"An artwork lookup entry is not an object."_s);
        const QJsonObject entry = member.value().toObject();
        const QJsonValue expires = entry.value(u"expires"_s);
        // Non-numbers, NaN, infinities and values past the bound fail. The bound also keeps the
        // product in milliseconds, at most 1e14, well inside qint64.
        if (!expires.isDouble() || !std::isfinite(expires.toDouble()) ||
            std::abs(expires.toDouble()) > maximumSeconds)
            return Failure::decoding(u"An artwork lookup entry has no valid date."_s);
        Cached cached;
        // Seconds become milliseconds rounded to the nearest: 1.5 gives 1500 ms after the
        // reference date.
        cached.expires =
            referenceDate.addMSecs(static_cast<qint64>(std::llround(expires.toDouble() * 1000.0)));
        const QJsonValue track = entry.value(u"track"_s);
        // An absent or null track is a remembered miss; any other value must decode as a track or
        // the file fails.
        if (!track.isUndefined() && !track.isNull()) {
            if (!track.isObject())
                return Failure::decoding(u"An artwork lookup entry's track is not an object."_s);
            Outcome<RadioTrack> decoded = RadioTrack::fromJson(track.toObject());
            if (!decoded)
                return decoded.failure();
            cached.track = std::move(decoded).value();
        }
        // Misses are never loaded back, because only entries that have a track with an HTTPS cover
        // are inserted.
        if (cached.expires > now && cached.track && cached.track->artworkUrl &&
            cached.track->artworkUrl->scheme() == "https"_L1)
            entries.insert(member.key(), cached);
    }
    return entries;
}

QByteArray encodeFile(const Entries& entries, const QDateTime& now) {
    QJsonObject object;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // Misses and expired answers are not written, so this file does not carry them across a
        // restart.
        if (!entry->track || entry->expires <= now)
            continue;
        object.insert(
            entry.key(),
            QJsonObject{{u"track"_s, entry->track->toJson()},
                        {u"expires"_s, double(referenceDate.msecsTo(entry->expires)) / 1000.0}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace orvanta::ArtworkLookupCache
