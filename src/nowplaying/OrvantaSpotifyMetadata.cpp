/*
 * Turns a decoded player-metadata record into a now-playing snapshot for the fixed
 * spotifyStationId. fromJson reads snake_case keys and refuses an observed_at too large for a
 * millisecond date. makeSnapshot converts that Unix-seconds value to a UTC date with a
 * thirty-second lifetime. It marks the snapshot current only when the record says it is fresh,
 * playback counts as playing, and the observation's age by the caller's clock is inside the
 * window.
 */
#include "nowplaying/OrvantaSpotifyMetadata.h"

#include "nowplaying/RadioMetadataText.h"
#include "platform/JsonReader.h"

#include <QTimeZone>

#include <cmath>

namespace orvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 lifetimeMs = 30'000;
// Ages from -5 000 ms through 29 999 ms pass. An age of exactly 30 000 ms, the full lifetime, does
// not.
constexpr qint64 earliestAgeMs = -5'000;  // observations up to 5 s ahead of the clock

// Dates are kept to the millisecond; beyond roughly ±285,000 years a
// millisecond count no longer fits the date type.
constexpr double maximumSeconds = 9.0e12;

// "https" exactly, with a host and without credentials.
std::optional<QUrl> artworkAddress(const std::optional<QString>& text) {
    // The prefix test is case-sensitive and runs before the tolerant parse, so text starting
    // "HTTPS:" is refused.
    if (!text || !text->startsWith("https:"_L1))
        return std::nullopt;
    const QUrl url(*text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != "https"_L1 || url.host().isEmpty() ||
        !url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    return url;
}

void readMetadata(json::ObjectReader& fields, OrvantaSpotifyMetadata& metadata) {
    fields.read(u"track_id"_s, metadata.trackId);
    fields.read(u"title"_s, metadata.title);
    fields.read(u"artist"_s, metadata.artist);
    fields.read(u"album"_s, metadata.album);
    fields.read(u"artwork"_s, metadata.artwork);
    fields.read(u"playback_state"_s, metadata.playbackState);
    fields.read(u"playback_health"_s, metadata.playbackHealth);
    fields.read(u"observation_fresh"_s, metadata.observationFresh);
    fields.read(u"observed_at"_s, metadata.observedAt);
    // The same bound is checked again in makeSnapshot, so a refused value could never be converted
    // there either.
    if (metadata.observedAt && std::fabs(*metadata.observedAt) > maximumSeconds)
        fields.refuse(u"observed_at"_s, json::BadValue::dateOutOfRange);
}

}  // namespace

Outcome<OrvantaSpotifyMetadata> OrvantaSpotifyMetadata::fromJson(const QJsonObject& object) {
    return json::decodeRecord<OrvantaSpotifyMetadata>(object, json::Place(), json::Style::keyed,
                                                      readMetadata);
}

NowPlayingSnapshot OrvantaSpotifyMetadata::makeSnapshot(const QDateTime& now) const {
    NowPlayingSnapshot snapshot;
    snapshot.stationId = spotifyStationId;
    snapshot.eventId = trackId;
    if (observedAt && std::fabs(*observedAt) <= maximumSeconds) {
        // Seconds become rounded milliseconds: 1.5 gives 1500 and 1.0006 gives 1001.
        const auto ms = static_cast<qint64>(std::llround(*observedAt * 1000.0));
        snapshot.observedAt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        snapshot.expiresAt = snapshot.observedAt->addMSecs(lifetimeMs);
    }

    const bool playing =
        playbackState && (*playbackState == "playing"_L1 ||
                          (*playbackState == "unknown"_L1 && playbackHealth == u"recording"_s));
    // observationFresh is optional; comparing it with true makes an absent value count as not
    // fresh.
    bool live = observationFresh == true && playing && snapshot.observedAt;
    if (live) {
        const qint64 ageMs = snapshot.observedAt->msecsTo(now);
        live = ageMs >= earliestAgeMs && ageMs < lifetimeMs;
    }

    if (!live) {
        snapshot.status = NowPlayingStatus::unavailable;
        return snapshot;
    }
    snapshot.status = NowPlayingStatus::current;
    // A live record with an absent or blank title still gives a current snapshot, only without a
    // track; the store address is never set here.
    if (title && !RadioMetadataText::clean(*title).isEmpty())
        snapshot.track = RadioTrack{title, artist, album, artworkAddress(artwork), std::nullopt};
    return snapshot;
}

}  // namespace orvanta
