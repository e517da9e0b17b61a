/*
 * Fetches the station catalog once and prints it as one JSON line. The line says whether the copy
 * came from the cache and lists the stations in catalog order with id, title and stream key, null
 * when a station has none.
 */
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "platform/Clock.h"
#include "platform/HttpSession.h"
#include "stations/CatalogCache.h"
#include "stations/StationAPI.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace orvanta::cli {

int catalog(const CatalogArguments& arguments) {
    StationAPIConfiguration configuration;
    configuration.cacheFile = arguments.cacheFile.value_or(defaultCatalogCacheFile());
    StationAPI api(Clock::system(), configuration);
    // Stays 1 unless the fetch succeeds. The continuation writes it by reference and then stops
    // the event loop, so the value returned after exec() is the final one.
    int status = 1;
    api.fetchCatalog().then(nullptr, [&status](const Outcome<CatalogResult>& result) {
        if (result.ok()) {
            QList<Station> stations = result->catalog.stations;
            sortInCatalogOrder(stations);
            QJsonArray list;
            for (const Station& station : stations) {
                const std::optional<QString> key = station.streamKey();
                list.append(QJsonObject{
                    {"id", station.id}, {"title", station.title}, {"streamKey", textOrNull(key)}});
            }
            printLine({{"isCached", result->isCached}, {"stations", list}});
            status = 0;
        } else if (result.failed()) {
            printLine(errorObject(result.failure()));
        }
        QCoreApplication::exit(status);
    });
    QCoreApplication::exec();
    return status;
}

}  // namespace orvanta::cli
