#include "stations/CatalogCache.h"

#include "platform/Folders.h"
#include "platform/JsonReader.h"
#include "stations/CatalogDecoding.h"

#include <QFileInfo>
#include <QJsonObject>

namespace orvanta {

namespace {

const QString formatKey = QStringLiteral("format");
const QString receivedAtKey = QStringLiteral("receivedAt");
const QString etagKey = QStringLiteral("etag");
const QString dataKey = QStringLiteral("data");

// Base64 of the largest accepted catalog plus room for the other keys and a
// generous entity tag; a larger file cannot be one of ours.
constexpr qint64 cacheFileMaximumBytes = 2'000'000;

void readCache(json::ObjectReader& fields, CatalogCache& cache) {
    fields.read(formatKey, cache.format);
    fields.read(receivedAtKey, cache.receivedAt);
    fields.read(etagKey, cache.etag);
    fields.read(dataKey, cache.data);
}

}  // namespace

QByteArray CatalogCache::encode() const {
    QJsonObject object{
        {formatKey, format},
        {receivedAtKey, json::referenceSeconds(receivedAt)},
        {dataKey, json::base64Text(data)},
    };
    if (etag)
        object.insert(etagKey, *etag);
    return json::serialise(object);
}

Outcome<CatalogCache> CatalogCache::decode(const QByteArray& json) {
    return json::decodeRecordDocument<CatalogCache>(json, json::Style::located, readCache);
}

QString defaultCatalogCacheFile() {
    return Folders::cacheFolder() + QStringLiteral("/com.orvanta.radio.mac/catalog.json");
}

std::optional<CatalogCache> readCatalogCacheFile(const QString& path) {
    // Only regular files: opening a pipe or a device left in its place would
    // block or never end.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    Outcome<QByteArray> content = Folders::readWhole(path, cacheFileMaximumBytes);
    if (!content)
        return std::nullopt;
    Outcome<CatalogCache> cache = CatalogCache::decode(*content);
    if (!cache || cache->format != CatalogCache::currentFormat || !decodeCatalog(cache->data))
        return std::nullopt;
    return std::move(cache).value();
}

Outcome<Done> writeCatalogCacheFile(const QString& path, const CatalogCache& cache) {
    return Folders::writeAtomically(path, cache.encode());
}

}  // namespace orvanta
