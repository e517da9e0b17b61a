// The recently played file over arbitrary bytes: it decodes whole or fails,
// never holds more than the list's capacity, and what decodes is written
// again and reads back with as many entries.

#include "app/model/RecentTracks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Outcome<RecentTracks> tracks = RecentTracks::decode(bytes);
    if (!tracks)
        return 0;
    if (tracks->entries().size() > RecentTracks::capacity)
        std::abort();
    const Outcome<RecentTracks> again = RecentTracks::decode(tracks->encode());
    if (!again || again->entries().size() != tracks->entries().size())
        std::abort();
    return 0;
}
