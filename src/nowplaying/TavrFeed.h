#pragma once

#include "nowplaying/NowPlayingSnapshot.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The now-playing feed of the radio group behind Radio Relax and Melodia FM:
// which stations it serves, and how one answer becomes a snapshot. Pure.
namespace TavrFeed {

// The two source keys, also the snapshots' station ids.
inline const QString relaxKey = QStringLiteral("website:relax");
inline const QString melodiaKey = QStringLiteral("website:melodia");

// The feed's bound; longer answers are refused before decoding.
inline constexpr qint64 maximumBodyBytes = 131'072;
// An item is on air this long after its start, and a feed whose answer was
// last modified longer ago has stopped.
inline constexpr double itemSeconds = 900.0;
// A start this far in the future is clock skew, not yesterday's item.
inline constexpr double futureToleranceSeconds = 30.0;
// Longest trimmed singer and song accepted.
inline constexpr qsizetype maximumSingerLength = 200;
inline constexpr qsizetype maximumSongLength = 300;

// One item of the feed; every key optional.
struct Entry {
    std::optional<QString> stime;  // "stime", h:m:s on the Kyiv clock
    std::optional<QString> singer;
    std::optional<QString> song;
    std::optional<QString> cover;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The source key of a station's stream: HTTPS without credentials on the
// default port, one of the two stream hosts and exactly its path.
std::optional<QString> sourceKey(const QUrl& streamURL);

// The answer body as a JSON array of entries; a value of another type than
// text (or null) fails the whole answer.
Outcome<QList<Entry>> decodeEntries(const QByteArray& body);

// The instant a Kyiv wall time falls on, on `date` in Kyiv: the first
// occurrence of a repeated time, the end of the gap for a skipped one.
std::optional<QDateTime> kyivInstant(const QDate& date, const QTime& time);

// The snapshot the feed's first entry makes at `now`: current while the item
// is on air, unavailable otherwise (never fails).
NowPlayingSnapshot snapshot(const QList<Entry>& entries, const QString& key, const QDateTime& now);

// The cover address when it is a cover on one of the feed's image hosts
// (not a station logo or banner).
std::optional<QUrl> acceptedCover(const QString& text);

// The date of an HTTP "Last-Modified" value (IMF-fixdate in GMT), if it is one.
std::optional<QDateTime> lastModified(const QByteArray& value);

}  // namespace TavrFeed
}  // namespace orvanta
