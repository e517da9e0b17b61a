// The artwork lookup cache file over arbitrary bytes: it decodes whole or
// fails, and what decodes is written again and must read back the same.

#include "artwork/ArtworkLookupCache.h"

#include <QTimeZone>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());
    const Outcome<ArtworkLookupCache::Entries> entries = ArtworkLookupCache::decodeFile(bytes, now);
    if (!entries)
        return 0;
    const Outcome<ArtworkLookupCache::Entries> again =
        ArtworkLookupCache::decodeFile(ArtworkLookupCache::encodeFile(*entries, now), now);
    if (!again || again->size() != entries->size())
        std::abort();
    return 0;
}
