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

// One track the listener heard: when it began, on which station, and what
// the cover search found for it.
struct RecentTrack {
    QDateTime playedAt;  // UTC
    QString stationId;
    QString stationTitle;
    QString title;
    std::optional<QString> artist;
    std::optional<QUrl> artworkUrl;
    std::optional<QUrl> storeUrl;           // the track's page in an online music store
    std::optional<QUrl> stationArtworkUrl;  // shown when there is no cover

    // The cover, else the station's picture.
    std::optional<QUrl> pictureUrl() const { return artworkUrl ? artworkUrl : stationArtworkUrl; }

    friend bool operator==(const RecentTrack&, const RecentTrack&) = default;

    // "Artist — Title", or the title alone.
    QString copyText() const;
};

// The last tracks heard, newest first, at most `capacity` of them. Stations
// repeat their title every few seconds and a cover arrives after the title:
// an entry for the song already at the top is merged into it (new cover and
// store link kept), never added twice.
class RecentTracks {
public:
    static constexpr qsizetype capacity = 50;
    // A stored list larger than this is not read at all.
    static constexpr qint64 maxFileBytes = 512 * 1024;

    const QList<RecentTrack>& entries() const { return entries_; }

    enum class Change { none, added, merged };

    // The track now on air on `stationId`. A track without a title, or one
    // that only names the station, is not recorded.
    Change record(const RadioTrack& track, const QString& stationId, const QString& stationTitle,
                  const QDateTime& at, const std::optional<QUrl>& stationArtwork = std::nullopt);
    void clear() { entries_.clear(); }

    // A JSON array of objects with "playedAt" (seconds since 2001-01-01 UTC),
    // "stationId", "stationTitle", "title" and the optional "artist",
    // "artworkUrl", "storeURL" and "stationArtworkUrl".
    QByteArray encode() const;
    // The whole document or a failure; entries beyond the capacity are
    // dropped.
    static Outcome<RecentTracks> decode(const QByteArray& bytes);

private:
    QList<RecentTrack> entries_;
};

}  // namespace orvanta
