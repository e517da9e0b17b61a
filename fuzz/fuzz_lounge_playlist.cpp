// The lounge station's playlist feed over arbitrary bytes: the answer decodes
// whole or fails, and whatever decodes is matched against tracks made from
// its own entries (so that matches happen) and a fixed one.

#include "artwork/LoungePlaylist.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Outcome<QList<LoungePlaylist::Entry>> entries = LoungePlaylist::decode(bytes);
    if (!entries)
        return 0;
    static const QUrl site(QStringLiteral("https://www.loungefm.com.ua"));
    QList<RadioTrack> queries{
        RadioTrack{QStringLiteral("Song"), QStringLiteral("Band"), {}, {}, {}}};
    for (const LoungePlaylist::Entry& entry :
         entries->first(std::min<qsizetype>(entries->size(), 2))) {
        QStringList artists;
        for (const LoungePlaylist::Named& artist : entry.artists)
            artists.append(artist.title);
        queries.append(
            RadioTrack{entry.track.title, artists.join(QStringLiteral(" & ")), {}, {}, {}});
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(
            qint64(std::clamp(entry.start, 0.0, 1e11) * 1000.0), QTimeZone::utc());
        for (const RadioTrack& query : queries)
            (void)LoungePlaylist::candidates(*entries, query, now, site);
    }
    return 0;
}
