#pragma once

#include "nowplaying/RadioTrack.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace orvanta {

// The cover search's memory: answers and misses by track key, and the file
// that keeps the answers across restarts. Pure.
namespace ArtworkLookupCache {

// The file's name in the application's data folder, and its bound: a larger
// file is not read.
inline const QString fileName = QStringLiteral("OrvantaRadioArtworkLookup-v2.json");
inline constexpr qint64 maximumFileBytes = 524'288;

struct Cached {
    std::optional<RadioTrack> track;  // none for a remembered miss
    QDateTime expires;

    friend bool operator==(const Cached&, const Cached&) = default;
};
using Entries = QHash<QString, Cached>;

// The key of a track: "truncated-<lead>|" for a cut artist name, "mashup|"
// for an edited title, then the artist's and the title's search keys
// joined by "|". None without display artist and title.
std::optional<QString> key(const RadioTrack& track);

// The answers in a file that are still valid at `now` and have an HTTPS
// cover. A file that is not such a JSON object fails.
Outcome<Entries> decodeFile(const QByteArray& bytes, const QDateTime& now);

// The answers still valid at `now` as the file's JSON (dates as seconds
// since 2001-01-01 UTC).
QByteArray encodeFile(const Entries& entries, const QDateTime& now);

}  // namespace ArtworkLookupCache
}  // namespace orvanta
