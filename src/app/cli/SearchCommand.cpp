/*
 * Runs the directory search for the command line. It builds a directory client over the shared
 * HTTP session and sends one query made from the arguments. Each station found is printed as a
 * JSON line by stationLine. The query's completion callback sets the exit status and stops the
 * event loop that search starts, so search returns only after the answer or the failure has been
 * printed.
 */
#include "cli/SearchCommand.h"

#include "app/model/DirectorySearch.h"
#include "cli/JsonOutput.h"
#include "directory/DirectoryClient.h"
#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace orvanta::cli {

namespace {

QJsonObject stationLine(const DirectoryStation& station) {
    // An empty refusal is printed as JSON null, so a script can test the field directly.
    const QString refusal = DirectorySearch::refusal(station);
    return QJsonObject{
        {"uuid", station.uuid},
        {"name", station.name},
        {"url", station.streamUrl},
        {"favicon", station.favicon ? QJsonValue(station.favicon->toString()) : QJsonValue()},
        {"tags", QJsonArray::fromStringList(station.tags)},
        {"countryCode", station.countryCode},
        {"codec", station.codec},
        {"bitrate", station.bitrate},
        {"hls", station.hls},
        {"refusal", refusal.isEmpty() ? QJsonValue() : QJsonValue(refusal)},
    };
}

}  // namespace

int search(const SearchArguments& arguments) {
    DirectoryClient client(fetchThrough(HttpSession::shared()), makeDirectoryServers());
    // Stays 1 unless the outcome is ok. An outcome that is neither ok nor failed prints nothing
    // and still exits with 1.
    int status = 1;
    client.search(DirectoryQuery{arguments.text, arguments.tag, arguments.countryCode})
        .then(nullptr, [&status](const Outcome<QList<DirectoryStation>>& result) {
            if (result.ok()) {
                for (const DirectoryStation& station : *result)
                    printLine(stationLine(station));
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
