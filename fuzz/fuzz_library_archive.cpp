// The station library archive over arbitrary bytes (a server's file): it
// decodes or fails cleanly; whatever decodes and validates survives its own
// encoding unchanged. The same bytes as a WebDAV PROPFIND answer.

#include "cloud/StationLibraryArchive.h"
#include "cloud/WebDavRecordStore.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)orvanta::WebDavRecordStore::etagOfMultistatus(bytes);
    const orvanta::Outcome<orvanta::StationLibraryArchive> archive =
        orvanta::StationLibraryArchive::decode(bytes);
    if (!archive.ok())
        return 0;
    const auto photoAddress = [](const QString& name) -> std::optional<QUrl> {
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            return std::nullopt;
        return QUrl::fromLocalFile(QStringLiteral("/photos/") + name);
    };
    if (!orvanta::validateArchive(archive->version, archive->stations, archive->photos,
                                  photoAddress)
             .ok())
        return 0;
    const orvanta::Outcome<orvanta::StationLibraryArchive> again =
        orvanta::StationLibraryArchive::decode(archive->encode());
    if (!again.ok() || !(*again == *archive))
        std::abort();
    return 0;
}
