// The M3U playlist parser over arbitrary bytes: it gives entries or a
// failure, and the entries hold up (see playlist_checks.h).

#include "playlist_checks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Outcome<QList<PlaylistEntry>> entries = Playlist::parseM3u(bytes);
    if (entries.ok())
        checkPlaylistEntries(*entries);
    (void)Playlist::isHls(bytes);
    (void)Playlist::formatOfFile(QStringLiteral("stations"), bytes);
    return 0;
}
