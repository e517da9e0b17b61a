#pragma once

#include "platform/Outcome.h"
#include "stations/PersonalStation.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvanta {

class PlaybackCoordinator;

// What an import did: how many stations it added, and every entry it passed
// over with the reason, in the listener's words.
struct ImportSummary {
    struct Skipped {
        QString title;
        QString address;
        QString reason;

        friend bool operator==(const Skipped&, const Skipped&) = default;
    };

    int added = 0;
    QList<Skipped> skipped;

    // "Додано N, пропущено M".
    QString headline() const;
    // One line a skipped entry: "title (address): reason".
    QStringList details() const;

    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

// Personal stations to and from playlist files: an import reads M3U/M3U8
// (with "#EXTINF" titles), PLS or XSPF and adds each entry as the station
// editor would, through the same validation and the same duplicate rule;
// an export writes the list as M3U8 with titles, which imports back to the
// same stations. Main thread (the coordinator's).
namespace StationTransfer {

// Larger files are refused whole.
inline constexpr qint64 maximumFileBytes = 1024 * 1024;

// Adds the stations of a playlist file's bytes (`fileName` tells the format
// by its extension, else the bytes do). Fails only when the file is not a
// readable playlist; refused entries are in the summary.
Outcome<ImportSummary> importPlaylist(PlaybackCoordinator& coordinator, const QString& fileName,
                                      const QByteArray& bytes);
// The same from a file on disk.
Outcome<ImportSummary> importFile(PlaybackCoordinator& coordinator, const QString& path);

QByteArray exportPlaylist(const QList<PersonalStation>& stations);
// Writes the file whole or not at all.
Outcome<Done> exportFile(const QList<PersonalStation>& stations, const QString& path);

// What the listener reads when a file cannot be read or written.
QString readRefusal();
QString writeRefusal();

}  // namespace StationTransfer

}  // namespace orvanta
