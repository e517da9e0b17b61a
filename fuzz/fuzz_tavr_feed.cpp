// The radio group's now-playing feed over arbitrary bytes: the answer decodes
// whole or fails, and whatever decodes becomes a snapshot at times around
// midnight and the clock changes in Kyiv; the header date and the cover
// address rules see the same bytes.

#include "nowplaying/TavrFeed.h"

#include <QTimeZone>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)TavrFeed::lastModified(bytes);
    (void)TavrFeed::acceptedCover(QString::fromUtf8(bytes));
    const Outcome<QList<TavrFeed::Entry>> entries = TavrFeed::decodeEntries(bytes);
    if (!entries)
        return 0;
    static const QList<QDateTime> times{
        QDateTime(QDate(2026, 1, 1), QTime(22, 0, 10), QTimeZone::utc()),
        QDateTime(QDate(2026, 3, 29), QTime(1, 5), QTimeZone::utc()),
        QDateTime(QDate(2026, 10, 25), QTime(0, 44, 40), QTimeZone::utc()),
    };
    for (const QDateTime& now : times)
        (void)TavrFeed::snapshot(*entries, TavrFeed::relaxKey, now);
    return 0;
}
