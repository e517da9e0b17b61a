#pragma once

// What every playlist parser's result must satisfy: entries have addresses,
// each address resolves against a base without crashing, and the entries
// written as M3U8 read back to the same addresses.

#include "stations/Playlist.h"

#include <algorithm>
#include <cstdlib>

inline void checkPlaylistEntries(const QList<orvanta::PlaylistEntry>& entries) {
    using namespace orvanta;
    static const QUrl base(QStringLiteral("https://radio.example:8443/lists/main.pls"));
    QList<PlaylistEntry> lines;
    for (const PlaylistEntry& entry : entries) {
        if (entry.location.trimmed().isEmpty())
            std::abort();
        (void)Playlist::entryAddress(entry.location, base);
        // Station addresses are printable ASCII, one a line: those survive
        // M3U8 exactly.
        const bool printable =
            std::all_of(entry.location.cbegin(), entry.location.cend(),
                        [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
        if (printable && !entry.location.startsWith(QLatin1Char('#')))
            lines.append(entry);
    }
    const Outcome<QList<PlaylistEntry>> back = Playlist::parseM3u(Playlist::writeM3u8(lines));
    if (!back.ok() || back->size() != lines.size())
        std::abort();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if ((*back)[i].location != lines[i].location)
            std::abort();
    }
}
