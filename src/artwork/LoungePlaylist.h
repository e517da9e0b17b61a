#pragma once

#include "nowplaying/RadioTrack.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The public playlist feed of the lounge station: which stream is that
// station, how the feed decodes, and which of its images belong to the track
// on air. Pure.
namespace LoungePlaylist {

// The feed's bound; longer answers are refused before decoding.
inline constexpr qint64 maximumBodyBytes = 524'288;
// A feed title or artist text longer than this never matches: the matching
// texts take time that grows with the square of the length.
inline constexpr qsizetype longestMatchedText = 1000;

struct Named {
    QString title;
    std::optional<QString> image;  // relative to the feed's web site

    friend bool operator==(const Named&, const Named&) = default;
};

struct Entry {
    QList<Named> artists;
    Named track;
    double start = 0;  // seconds since 1970 UTC

    friend bool operator==(const Entry&, const Entry&) = default;
};

// Whether the stream is the lounge station's (HTTPS without credentials on
// the default port, its stream host, "/loungefm" or "/loungefm320").
bool isLoungeStation(const QUrl& streamURL);

// The playlist of the feed "loungefm" in an answer; empty when the answer
// has no such feed. Every listed key is required, so an answer missing one
// fails as a whole.
Outcome<QList<Entry>> decode(const QByteArray& body);

// The cover addresses for `track` at `now`, best first, on the feed's own
// host (`site`) under "/upload/images/"; empty when the playlist does not
// clearly name the track.
QList<QUrl> candidates(const QList<Entry>& entries, const RadioTrack& track, const QDateTime& now,
                       const QUrl& site);

}  // namespace LoungePlaylist
}  // namespace orvanta
