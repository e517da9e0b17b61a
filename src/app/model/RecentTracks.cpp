/*
 * Keeps the recently played list newest first and moves it to and from a JSON array. `record`
 * turns a now-playing report into an entry, or merges it into the top entry when it repeats the
 * top song. Both `record` and `decode` pass every address through `webAddress`, so the list holds
 * only valid http or https links whatever their source. The list is cut to `capacity` after each
 * prepend and after each decode.
 */
#include "app/model/RecentTracks.h"

#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvanta {

namespace {

// Outside addresses are shown as links: only the web's own schemes.
std::optional<QUrl> webAddress(const std::optional<QUrl>& address) {
    // An absent or invalid address becomes none. The scheme test below is an exact, case-sensitive
    // comparison.
    if (!address || !address->isValid())
        return std::nullopt;
    const QString scheme = address->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    return address;
}

// The key for the store link is "storeURL", the same spelling `encode` writes.
void readRecentTrack(json::ObjectReader& fields, RecentTrack& track) {
    fields.read(QStringLiteral("playedAt"), track.playedAt);
    fields.read(QStringLiteral("stationId"), track.stationId);
    fields.read(QStringLiteral("stationTitle"), track.stationTitle);
    fields.read(QStringLiteral("title"), track.title);
    fields.read(QStringLiteral("artist"), track.artist);
    fields.read(QStringLiteral("artworkUrl"), track.artworkUrl);
    fields.read(QStringLiteral("storeURL"), track.storeUrl);
    fields.read(QStringLiteral("stationArtworkUrl"), track.stationArtworkUrl);
    // Filtering after the read means a stored file holding a link with another scheme loads with
    // that link absent rather than shown.
    track.artworkUrl = webAddress(track.artworkUrl);
    track.storeUrl = webAddress(track.storeUrl);
    track.stationArtworkUrl = webAddress(track.stationArtworkUrl);
}

}  // namespace

// For example, artist "Band" and title "Song" give "Band — Song". An empty artist string counts as
// no artist.
QString RecentTrack::copyText() const {
    if (artist && !artist->isEmpty())
        return *artist + QStringLiteral(" — ") + title;
    return title;
}

RecentTracks::Change RecentTracks::record(const RadioTrack& track, const QString& stationId,
                                          const QString& stationTitle, const QDateTime& at,
                                          const std::optional<QUrl>& stationArtwork) {
    const std::optional<QString> title = track.displayTitle();
    if (!title)
        return Change::none;
    // A stream that announces only its own name says nothing about a song.
    if (!track.displayArtist() && title->compare(stationTitle, Qt::CaseInsensitive) == 0)
        return Change::none;
    // The instant is stored in UTC whatever zone the caller used.
    RecentTrack entry{at.toUTC(),
                      stationId,
                      stationTitle,
                      *title,
                      track.displayArtist(),
                      webAddress(track.artworkUrl),
                      webAddress(track.storeURL),
                      webAddress(stationArtwork)};
    if (!entries_.isEmpty()) {
        RecentTrack& top = entries_.first();
        const auto same = [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) == 0;
        };
        // For example, if the top entry is "Song" by "Band" on the same station, a report of
        // "song" with no artist merges into it, but a report by "Other" is added. A report with an
        // artist never merges into a top entry that has none.
        if (top.stationId == stationId && same(top.title, entry.title) &&
            (!entry.artist || (top.artist && same(*top.artist, *entry.artist)))) {
            // The same song again: it keeps its start and gains what the
            // newer report adds.
            RecentTrack merged = top;
            // Only a newer cover or store link is taken. The start time, artist and station
            // picture stay as they were, and an absent value never erases one.
            if (entry.artworkUrl)
                merged.artworkUrl = entry.artworkUrl;
            if (entry.storeUrl)
                merged.storeUrl = entry.storeUrl;
            // Returning none for a repeat that brings nothing new lets callers skip a repaint and
            // a write.
            if (merged == top)
                return Change::none;
            top = std::move(merged);
            return Change::merged;
        }
    }
    entries_.prepend(std::move(entry));
    // A list already holding 50 entries grows to 51 here, and the oldest, which is last, is
    // dropped.
    if (entries_.size() > capacity)
        entries_.resize(capacity);
    return Change::added;
}

QByteArray RecentTracks::encode() const {
    QJsonArray list;
    for (const RecentTrack& entry : entries_) {
        QJsonObject object{
            {QStringLiteral("playedAt"), json::referenceSeconds(entry.playedAt)},
            {QStringLiteral("stationId"), entry.stationId},
            {QStringLiteral("stationTitle"), entry.stationTitle},
            {QStringLiteral("title"), entry.title},
        };
        // Optional fields are left out rather than written empty, so a decode reads them back as
        // absent.
        if (entry.artist)
            object.insert(QStringLiteral("artist"), *entry.artist);
        if (entry.artworkUrl)
            object.insert(QStringLiteral("artworkUrl"), entry.artworkUrl->toString());
        if (entry.storeUrl)
            object.insert(QStringLiteral("storeURL"), entry.storeUrl->toString());
        if (entry.stationArtworkUrl) {
            object.insert(QStringLiteral("stationArtworkUrl"), entry.stationArtworkUrl->toString());
        }
        list.append(object);
    }
    return json::serialise(list);
}

Outcome<RecentTracks> RecentTracks::decode(const QByteArray& bytes) {
    // The size is checked before any parsing.
    if (bytes.size() > maxFileBytes)
        return Failure::decoding(
            QStringLiteral("recent tracks file larger than %1 bytes").arg(maxFileBytes));
    Outcome<QList<RecentTrack>> read =
        json::decodeListDocument<RecentTrack>(bytes, json::Style::located, readRecentTrack);
    // One bad element fails the whole document; no partial list is kept.
    if (!read)
        return read.failure();
    RecentTracks tracks;
    tracks.entries_ = std::move(read).value();
    // A longer file keeps its first `capacity` entries, which are the newest.
    if (tracks.entries_.size() > capacity)
        tracks.entries_.resize(capacity);
    return tracks;
}

}  // namespace orvanta
