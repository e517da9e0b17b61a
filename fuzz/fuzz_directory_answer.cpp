// The station directory's search answer over arbitrary bytes: it decodes
// whole or fails, never keeps more than the bound, and what it keeps has a
// name and an address.

#include "directory/DirectoryStation.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Outcome<QList<DirectoryStation>> stations = DirectoryAnswer::decodeStations(bytes);
    if (!stations)
        return 0;
    if (stations->size() > DirectoryAnswer::maximumResults)
        std::abort();
    for (const DirectoryStation& station : *stations) {
        if (station.name.isEmpty() || station.streamUrl.isEmpty() || station.bitrate < 0)
            std::abort();
    }
    return 0;
}
