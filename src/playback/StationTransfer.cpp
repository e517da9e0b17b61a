/*
 * Imports personal stations from playlist files and exports them as M3U8. importFile refuses
 * anything that is not a regular file, reads it within a size limit and hands the bytes to
 * importPlaylist. importPlaylist parses them in the format guessed from the name and content,
 * gives each entry an absolute address and a title that fits the rules, and saves it through the
 * coordinator. Each entry that is refused is listed with a reason in the summary. Export writes
 * the address and title of each station, in list order.
 */
#include "playback/StationTransfer.h"

#include "platform/Folders.h"
#include "platform/Logging.h"
#include "playback/PlaybackCoordinator.h"
#include "stations/Graphemes.h"
#include "stations/Playlist.h"
#include "stations/UrlComponents.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace orvanta {

namespace {

namespace text {
// Filled with the added count first, then the skipped count.
const QString headline = QStringLiteral("Додано %1, пропущено %2");
const QString untitled = QStringLiteral("без назви");
const QString readRefused = QStringLiteral("Не вдалося прочитати файл зі станціями.");
const QString writeRefused = QStringLiteral("Не вдалося записати файл зі станціями.");
}  // namespace text

// Counted in graphemes, not UTF-16 units.
constexpr qsizetype longestTitle = 80;

// The first `count` characters as the listener sees them.
QString firstGraphemes(const QString& title, qsizetype count) {
    // Cutting on grapheme boundaries never splits an accented letter or a combined symbol.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, title);
    qsizetype seen = 0;
    while (seen < count && boundaries.toNextBoundary() >= 0)
        ++seen;
    // Example: "abcde" with count 3 stops at position 3 and gives "abc". When the text runs out
    // first, the position is negative and the whole title is kept.
    return boundaries.position() < 0 ? title : title.left(boundaries.position());
}

// The name a file gives an entry, fitted to the station rules: a long
// title is cut rather than the station lost; an entry without one is named
// after its host.
QString stationTitle(const PlaylistEntry& entry, const QString& address) {
    QString title = entry.title.trimmed();
    // If the address does not parse, the title stays empty.
    if (title.isEmpty()) {
        if (const std::optional<UrlComponents> parts = UrlComponents::parse(address))
            title = parts->hostName();
    }
    if (graphemeCount(title) > longestTitle)
        title = firstGraphemes(title, longestTitle).trimmed();
    return title;
}

}  // namespace

QString ImportSummary::headline() const {
    return text::headline.arg(added).arg(skipped.size());
}

QStringList ImportSummary::details() const {
    QStringList lines;
    for (const Skipped& entry : skipped) {
        // An entry without a title is listed with the untitled text.
        const QString title = entry.title.isEmpty() ? text::untitled : entry.title;
        lines.append(QStringLiteral("%1 (%2): %3").arg(title, entry.address, entry.reason));
    }
    return lines;
}

namespace StationTransfer {

QString readRefusal() {
    return text::readRefused;
}

QString writeRefusal() {
    return text::writeRefused;
}

Outcome<ImportSummary> importPlaylist(PlaybackCoordinator& coordinator, const QString& fileName,
                                      const QByteArray& bytes) {
    const Outcome<QList<PlaylistEntry>> entries =
        Playlist::parse(Playlist::formatOfFile(fileName, bytes), bytes);
    if (!entries)
        return entries.failure();
    ImportSummary summary;
    // A local file has no address of its own for relative entries.
    const QUrl noBase;
    for (const PlaylistEntry& entry : *entries) {
        const std::optional<QString> address = Playlist::entryAddress(entry.location, noBase);
        if (!address) {
            // A relative entry means nothing outside its server.
            summary.skipped.append(
                {entry.title, entry.location,
                 PersonalStation::message(PersonalStation::ValidationError::address)});
            continue;
        }
        const QString title = stationTitle(entry, *address);
        const Outcome<PersonalStation> saved =
            coordinator.savePersonalStation(std::nullopt, title, *address, std::nullopt, false);
        if (saved.ok()) {
            ++summary.added;
            continue;
        }
        const Failure failure = saved.failed() ? saved.failure() : Failure::file({});
        qCInfo(lcPlayback).noquote()
            << "An imported station was passed over:" << *address << failure.describe();
        summary.skipped.append(
            {title, *address,
             failure.domain == ErrorDomain::validation ? failure.message : text::writeRefused});
    }
    return summary;
}

Outcome<ImportSummary> importFile(PlaybackCoordinator& coordinator, const QString& path) {
    if (!QFileInfo(path).isFile())
        return Failure::file(QStringLiteral("%1 is not a regular file").arg(path));
    // Reading is capped at maximumFileBytes.
    const Outcome<QByteArray> bytes = Folders::readWhole(path, maximumFileBytes);
    if (!bytes)
        return bytes.failure();
    // Only the file name goes on, since it is used only for guessing the format.
    return importPlaylist(coordinator, QFileInfo(path).fileName(), *bytes);
}

QByteArray exportPlaylist(const QList<PersonalStation>& stations) {
    QList<PlaylistEntry> entries;
    for (const PersonalStation& station : stations)
        entries.append(PlaylistEntry{station.url.text(), station.title});
    return Playlist::writeM3u8(entries);
}

Outcome<Done> exportFile(const QList<PersonalStation>& stations, const QString& path) {
    return Folders::writeAtomically(path, exportPlaylist(stations));
}

}  // namespace StationTransfer

}  // namespace orvanta
