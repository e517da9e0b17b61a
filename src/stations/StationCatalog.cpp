/*
 * Decodes a catalog document into its schema version and station list, and encodes it back with
 * the stations in list order. Each element of "stations" is decoded by Station::fromJson, the same
 * strict decoder used for a single station.
 */
#include "stations/StationCatalog.h"

#include "platform/JsonReader.h"

#include <QJsonArray>

namespace orvanta {

namespace {

void readCatalog(json::ObjectReader& fields, StationCatalog& catalog) {
    fields.read(QStringLiteral("schemaVersion"), catalog.schemaVersion);
    fields.readList(QStringLiteral("stations"), catalog.stations, &Station::fromJson);
}

}  // namespace

Outcome<StationCatalog> StationCatalog::decode(const QByteArray& json) {
    return json::decodeRecordDocument<StationCatalog>(json, json::Style::located, readCatalog);
}

QByteArray StationCatalog::encode() const {
    QJsonArray elements;
    for (const Station& station : stations)
        elements.append(station.toJson());
    return json::serialise(QJsonObject{{QStringLiteral("schemaVersion"), schemaVersion},
                                       {QStringLiteral("stations"), elements}});
}

}  // namespace orvanta
