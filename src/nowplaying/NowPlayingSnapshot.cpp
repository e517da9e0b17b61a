/*
 * Converts now-playing snapshots and their listener blocks to and from JSON objects, and decides
 * at a given instant whether a stored snapshot still counts as live. Decoding runs a reader
 * function over the object's keys, and dates pass through the APIJSON RFC 3339 parser. Encoding
 * writes only the fields that are set, with dates formatted to the millisecond. The two
 * current-value getters apply the same freshness test, once to the snapshot and once to its
 * listener block.
 */
#include "nowplaying/NowPlayingSnapshot.h"

#include "nowplaying/APIJSON.h"
#include "platform/JsonReader.h"

namespace orvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 maximumAgeMs = 60'000;

// Fresh: not expired at `now` (strictly) and observed less than a minute
// before it. An observation stamped after `now` counts as fresh.
bool isFresh(const std::optional<QDateTime>& observedAt, const std::optional<QDateTime>& expiresAt,
             const QDateTime& now) {
    if (!observedAt || !expiresAt)
        return false;
    // Both limits apply. Observed at 10:00:00 and expiring at 10:00:30, it is fresh at
    // 10:00:29.999 and stale at 10:00:30 exactly. With a later expiry it turns stale at 10:01:00,
    // when the age reaches 60 000 ms. An observation after `now` gives a negative msecsTo, which
    // is always below the limit.
    return *expiresAt > now && observedAt->msecsTo(now) < maximumAgeMs;
}

void insertDate(QJsonObject& object, QLatin1StringView key, const std::optional<QDateTime>& date) {
    if (date)
        object.insert(key, APIJSON::formatDate(*date));
}

void readDate(json::ObjectReader& fields, const QString& key, std::optional<QDateTime>& date) {
    fields.readText(key, date, APIJSON::parseDate, json::BadValue::rfc3339Date);
}

void readListeners(json::ObjectReader& fields, Listeners& listeners) {
    fields.read(u"count"_s, listeners.count);
    fields.read(u"status"_s, listeners.status);
    readDate(fields, u"observedAt"_s, listeners.observedAt);
    readDate(fields, u"expiresAt"_s, listeners.expiresAt);
}

void readSnapshot(json::ObjectReader& fields, NowPlayingSnapshot& snapshot) {
    fields.read(u"stationId"_s, snapshot.stationId);
    fields.read(u"eventId"_s, snapshot.eventId);
    readDate(fields, u"observedAt"_s, snapshot.observedAt);
    readDate(fields, u"expiresAt"_s, snapshot.expiresAt);
    fields.read(u"status"_s, snapshot.status);
    fields.readRecord(u"track"_s, snapshot.track, &RadioTrack::fromJson);
    fields.readRecord(u"listeners"_s, snapshot.listeners, readListeners);
}

}  // namespace

std::optional<RadioTrack> NowPlayingSnapshot::currentTrack(const QDateTime& now) const {
    // Only the snapshot's own status and dates count here. A current status with a stale
    // observation yields none, and a fresh snapshot without a track also returns an empty
    // optional.
    if (status != NowPlayingStatus::current || !isFresh(observedAt, expiresAt, now))
        return std::nullopt;
    return track;
}

std::optional<qint64> NowPlayingSnapshot::currentListenerCount(const QDateTime& now) const {
    // Listeners are judged on their own status and dates, apart from the snapshot's. An absent or
    // negative count is treated like a stale one.
    if (!listeners || listeners->status != NowPlayingStatus::current || !listeners->count ||
        *listeners->count < 0 || !isFresh(listeners->observedAt, listeners->expiresAt, now))
        return std::nullopt;
    return listeners->count;
}

QJsonObject Listeners::toJson() const {
    QJsonObject object;
    if (count)
        object.insert("count"_L1, *count);
    // Status is always written, even when the count and both dates are absent.
    object.insert("status"_L1, status);
    insertDate(object, "observedAt"_L1, observedAt);
    insertDate(object, "expiresAt"_L1, expiresAt);
    return object;
}

Outcome<Listeners> Listeners::fromJson(const QJsonObject& object) {
    return json::decodeRecord<Listeners>(object, json::Place(), json::Style::keyed, readListeners);
}

QJsonObject NowPlayingSnapshot::toJson() const {
    QJsonObject object;
    object.insert("stationId"_L1, stationId);
    if (eventId)
        object.insert("eventId"_L1, *eventId);
    insertDate(object, "observedAt"_L1, observedAt);
    insertDate(object, "expiresAt"_L1, expiresAt);
    object.insert("status"_L1, status);
    if (track)
        object.insert("track"_L1, track->toJson());
    if (listeners)
        object.insert("listeners"_L1, listeners->toJson());
    return object;
}

Outcome<NowPlayingSnapshot> NowPlayingSnapshot::fromJson(const QJsonObject& object) {
    return json::decodeRecord<NowPlayingSnapshot>(object, json::Place(), json::Style::keyed,
                                                  readSnapshot);
}

}  // namespace orvanta
