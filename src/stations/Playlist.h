#pragma once

#include "platform/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The playlist files stations publish instead of a stream address, and the
// files stations are imported from and exported to. Parsing is pure: no I/O,
// the caller bounds the bytes first.

enum class PlaylistFormat { pls, m3u, xspf };

// One entry as the file writes it: the address may be relative (resolve it
// with `playlistEntryAddress`); the title is empty when the file gives none.
struct PlaylistEntry {
    QString location;
    QString title;

    friend bool operator==(const PlaylistEntry&, const PlaylistEntry&) = default;
};

namespace Playlist {

// Larger input is refused by every parser, whatever its source.
inline constexpr qsizetype maximumBytes = 1024 * 1024;

// "[playlist]" with FileN / TitleN keys, in the order of N.
Outcome<QList<PlaylistEntry>> parsePls(const QByteArray& bytes);
// One address a line; "#EXTINF:…,title" names the next address; other "#"
// lines are comments.
Outcome<QList<PlaylistEntry>> parseM3u(const QByteArray& bytes);
// <playlist><trackList><track><location/><title/></track>…; every location
// of a track is an entry. A document type declaration (and so any entity
// beyond XML's own five) is refused.
Outcome<QList<PlaylistEntry>> parseXspf(const QByteArray& bytes);
Outcome<QList<PlaylistEntry>> parse(PlaylistFormat format, const QByteArray& bytes);

// An HLS playlist ("#EXT-X-…" tags) is a stream in its own right, not a list
// of stations.
bool isHls(const QByteArray& bytes);

// The playlist format a server's answer announces: by media type, or, when
// the type says nothing ("text/plain", "application/octet-stream" or none),
// by the extension of the address's path. None for anything else (a stream).
std::optional<PlaylistFormat> formatOfAnswer(const QString& mimeType, const QString& path);
// The format of a local file: by its extension, else by its first bytes.
PlaylistFormat formatOfFile(const QString& fileName, const QByteArray& bytes);

// An entry's absolute address text: an absolute entry as written, a
// relative one resolved against the playlist's own address. None for an
// empty or unusable entry.
std::optional<QString> entryAddress(const QString& location, const QUrl& base);

// An M3U8 document of the entries with their titles ("#EXTINF:-1,title").
QByteArray writeM3u8(const QList<PlaylistEntry>& entries);

}  // namespace Playlist

}  // namespace orvanta
