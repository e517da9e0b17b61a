/*
 * Pure helpers for the two stations' now-playing feed. sourceKey maps a stream address to a
 * station key, and decodeEntries turns the answer body into a list of optional-text items.
 * snapshot takes the first item, reads its h:m:s start on the Kyiv clock through kyivInstant, and
 * keeps it only while it is within its on-air window and is not a station announcement.
 * acceptedCover filters the item's cover address. lastModified parses the header that the fetcher
 * uses to tell a stopped feed.
 */
#include "nowplaying/TavrFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace orvanta::TavrFeed {

namespace {

using namespace Qt::Literals::StringLiterals;

// Build-time constants: the two stations' stream hosts and the hosts their
// feed may take covers from (the stations' sites, their static-content hosts
// and the Deezer image CDN).
const QString relaxStreamHost = u"online.radiorelax.ua"_s;
// Hosts are compared against lowercased URL hosts, so every entry here and in coverHosts must stay
// lowercase.
const QString melodiaStreamHost = u"online.melodiafm.ua"_s;
const QStringList coverHosts{u"radiorelax.ua"_s, u"static.radiorelax.ua"_s, u"melodiafm.ua"_s,
                             u"static.melodiafm.ua"_s, u"e-cdns-images.dzcdn.net"_s};
// Station logos and banners, which the feed sometimes gives as covers.
const QStringList bannerPaths{u"/logo"_s, u"/about_logo/"_s, u"/img/main/"_s};
// The stations announcing themselves between songs.
const QStringList stationNames{u"радіо релакс"_s, u"radio relax"_s, u"мелодія fm"_s,
                               u"мелодия fm"_s};

bool isPlainHttps(const QUrl& url) {
    return url.isValid() && url.scheme() == "https"_L1 && url.userName().isEmpty() &&
           url.password().isEmpty();
}

// Built once on first use, falling back to the older zone id when the newer name gives an invalid
// zone.
const QTimeZone& kyiv() {
    static const QTimeZone zone = [] {
        QTimeZone named("Europe/Kyiv");
        return named.isValid() ? named : QTimeZone("Europe/Kiev");
    }();
    return zone;
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    // An absent or null key just gives none. `ok` is only ever cleared, so one bad key among the
    // four calls flags the whole item.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<int> timePart(const QString& text) {
    // One to nine ASCII digits only, so toInt cannot overflow; "", "+5" and "1.0" give none.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toInt();
}

// Both dates are `now`, so the unavailable snapshot is already expired when it is returned.
NowPlayingSnapshot unavailable(const QString& key, const QDateTime& now) {
    NowPlayingSnapshot result;
    result.stationId = key;
    result.observedAt = now;
    result.expiresAt = now;
    result.status = NowPlayingStatus::unavailable;
    return result;
}

}  // namespace

std::optional<QString> sourceKey(const QUrl& streamURL) {
    if (!isPlainHttps(streamURL))
        return std::nullopt;
    // An explicit 443 is treated like no port; any other port is refused.
    const int port = streamURL.port(-1);
    if (port != -1 && port != 443)
        return std::nullopt;
    const QString host = streamURL.host().toLower();
    const QString path = streamURL.path();
    // The path must match exactly and case-sensitively; "/RadioRelax_HD/" is refused.
    if (host == relaxStreamHost && path == "/RadioRelax_HD"_L1)
        return relaxKey;
    if (host == melodiaStreamHost && path == "/MelodiaFM_HD"_L1)
        return melodiaKey;
    return std::nullopt;
}

Outcome<QList<Entry>> decodeEntries(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return Failure::decoding(u"The feed is not a JSON array."_s);
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        // A single non-object item fails the whole body; it is not skipped.
        if (!value.isObject())
            return Failure::decoding(u"A feed item is not an object."_s);
        const QJsonObject object = value.toObject();
        bool ok = true;
        Entry entry{optionalText(object, u"stime"_s, ok), optionalText(object, u"singer"_s, ok),
                    optionalText(object, u"song"_s, ok), optionalText(object, u"cover"_s, ok)};
        if (!ok)
            return Failure::decoding(u"A feed item has a value that is not text."_s);
        entries.append(std::move(entry));
    }
    return entries;
}

std::optional<QDateTime> kyivInstant(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QTimeZone& zone = kyiv();
    // The wall time read as if it were UTC; the instant is that minus the
    // offset in force at the instant.
    const QDateTime wall(date, time, Qt::UTC);
    const qint64 wallSeconds = wall.toSecsSinceEpoch();
    auto offsetAt = [&](qint64 seconds) {
        return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
    };
    // Offsets around the wall time; a change of offset lies between them.
    const int before = offsetAt(wallSeconds - 86'400);
    const int after = offsetAt(wallSeconds + 86'400);
    std::optional<qint64> best;
    for (int offset : {before, after}) {
        const qint64 candidate = wallSeconds - offset;
        // Continuing: 00:30 UTC has offset +2 h, not +3, and 01:30 UTC has +3 h, not +2, so
        // neither candidate holds and the time was skipped. At an autumn repeat both candidates
        // hold, and the earlier one is the first occurrence.
        if (offsetAt(candidate) == offset && (!best || candidate < *best))
            best = candidate;
    }
    if (best)
        return QDateTime::fromSecsSinceEpoch(*best, Qt::UTC);
    // Skipped by a clock change: the first time that exists after the gap.
    const QTimeZone::OffsetData next = zone.nextTransition(
        QDateTime::fromSecsSinceEpoch(wallSeconds - std::max(before, after) - 1, Qt::UTC));
    if (!next.atUtc.isValid())
        return std::nullopt;
    return next.atUtc.toUTC();
}

std::optional<QUrl> acceptedCover(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!isPlainHttps(url) || !coverHosts.contains(url.host().toLower()))
        return std::nullopt;
    const QString path = url.path();
    for (const QString& banner : bannerPaths) {
        if (path.contains(banner))
            return std::nullopt;
    }
    return url;
}

NowPlayingSnapshot snapshot(const QList<Entry>& entries, const QString& key, const QDateTime& now) {
    if (entries.isEmpty())
        return unavailable(key, now);
    const Entry& entry = entries.first();
    // Only the first item counts; a first item missing any of the three keys makes the snapshot
    // unavailable, whatever later items hold.
    if (!entry.stime || !entry.singer || !entry.song)
        return unavailable(key, now);
    const QString singer = entry.singer->trimmed();
    const QString song = entry.song->trimmed();
    if (singer.isEmpty() || song.isEmpty() || singer.size() > maximumSingerLength ||
        song.size() > maximumSongLength)
        return unavailable(key, now);

    QList<int> parts;
    // Pieces that are not 1–9 digits are dropped, and exactly three numbers must remain within
    // clock ranges.
    for (const QString& piece : entry.stime->split(u':')) {
        if (std::optional<int> number = timePart(piece))
            parts.append(*number);
    }
    if (parts.size() != 3 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return unavailable(key, now);
    const QTime time(parts[0], parts[1], parts[2]);

    // The date is taken in Kyiv, not UTC. At Kyiv 00:00:10, a start of 23:58:00 today lies almost
    // a day ahead, so yesterday's instant is used, 130 s ago.
    const QDate today = now.toTimeZone(kyiv()).date();
    std::optional<QDateTime> start = kyivInstant(today, time);
    if (!start)
        return unavailable(key, now);
    if (now.secsTo(*start) > futureToleranceSeconds) {
        // The item began before midnight.
        start = kyivInstant(today.addDays(-1), time);
        if (!start)
            return unavailable(key, now);
    }
    // An item 900 s or more past its start, or a singer equal to a station name, is treated as
    // nothing on air.
    if (start->secsTo(now) >= itemSeconds || stationNames.contains(singer.toLower()))
        return unavailable(key, now);

    NowPlayingSnapshot result;
    result.stationId = key;
    // The raw stime is joined with the trimmed texts, so the id changes when any of the three
    // changes.
    result.eventId = *entry.stime + u'|' + singer + u'|' + song;
    result.observedAt = now;
    // The snapshot lives at most 30 s. For an item that started 890 s ago, it expires in 10 s,
    // when the item leaves the air.
    result.expiresAt =
        std::min(now.addSecs(qint64(futureToleranceSeconds)), start->addSecs(qint64(itemSeconds)));
    result.status = NowPlayingStatus::current;
    RadioTrack track;
    track.title = song;
    track.artist = singer;
    if (entry.cover)
        track.artworkUrl = acceptedCover(*entry.cover);
    result.track = track;
    return result;
}

std::optional<QDateTime> lastModified(const QByteArray& value) {
    QString text = QString::fromLatin1(value).trimmed();
    // Only the IMF-fixdate form is accepted. The " GMT" suffix is cut, the rest is parsed with the
    // C locale's English day and month names, and the result is then set to UTC.
    if (!text.endsWith(" GMT"_L1))
        return std::nullopt;
    text.chop(4);
    QDateTime date = QLocale::c().toDateTime(text, u"ddd, dd MMM yyyy HH:mm:ss"_s);
    if (!date.isValid())
        return std::nullopt;
    date.setTimeZone(QTimeZone::utc());
    return date;
}

}  // namespace orvanta::TavrFeed
