#pragma once

#include "nowplaying/RadioTrack.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The MusicBrainz recording search and the Cover Art Archive answers: the
// query text, which release groups of an answer hold the playing recording,
// and which front cover to take. Pure.
namespace MusicBrainzAnswers {

// A release group that may carry the cover, in the order found.
struct Candidate {
    QString groupId;
    std::optional<QString> groupTitle;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// A text as one phrase of the search syntax: backslashes doubled, then
// double quotes escaped.
QString escaped(const QString& text);

// recording:"<title key>" AND artist:"<artist>" for the track's display
// title and display artist.
QString searchQuery(const QString& displayTitle, const QString& displayArtist);

// The official, non-compilation, non-live release groups of the recordings
// that are the track (title and performers), each once. A body that does not
// decode fails.
Outcome<QList<Candidate>> rankRecordings(const QByteArray& body, const QString& displayTitle,
                                         const QString& displayArtist);

// The first approved front cover's thumbnail ("500", else "large", else
// "250") on the archive's hosts, as HTTPS; none when no image qualifies. A
// body that does not decode fails.
Outcome<std::optional<QUrl>> chooseCover(const QByteArray& body, const QUrl& coverArtOrigin);

// Whether an answer may come from `host` (lower case): the search service,
// the cover archive, or the Internet Archive and its subdomains.
bool isServiceHost(const QString& host, const QUrl& musicBrainzOrigin, const QUrl& coverArtOrigin);

}  // namespace MusicBrainzAnswers
}  // namespace orvanta
