/*
 * Carries out the stations subcommands: list, add, remove, import and export. Each one opens its
 * own StationListSession over the stored list and works through the coordinator. Each prints its
 * result, or an error object, as JSON lines and returns the exit status: 0 on success, 1 on
 * failure.
 */
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/StationListSession.h"

#include "playback/StationTransfer.h"

#include <QJsonArray>
#include <QUuid>

namespace orvanta::cli {

int listStations() {
    StationListSession session;
    session.printStations();
    return 0;
}

int addStation(const QString& title, const QString& address) {
    StationListSession session;
    const Outcome<PersonalStation> saved = session.coordinator().savePersonalStation(
        std::nullopt, title, address, std::nullopt, false);
    // On failure the coordinator's own failure is printed. On success the saved station is
    // printed, including the id it was given.
    if (!saved.ok()) {
        printLine(errorObject(saved.failure()));
        return 1;
    }
    printLine(StationListSession::stationLine(*saved));
    return 0;
}

int removeStation(const QString& idText) {
    StationListSession session;
    const QUuid id = QUuid::fromString(idText);
    bool known = false;
    for (const PersonalStation& station : session.coordinator().personalStations())
        known = known || (!id.isNull() && station.id == id);
    if (!known) {
        printLine(errorObject(Failure::arguments(text::noSuchStation.arg(idText))));
        return 1;
    }
    session.coordinator().deletePersonalStation(id);
    // Prints the remaining list, so the caller sees the result of the deletion.
    session.printStations();
    return 0;
}

int importStations(const QString& file) {
    StationListSession session;
    const Outcome<ImportSummary> summary = StationTransfer::importFile(session.coordinator(), file);
    if (!summary.ok()) {
        // An outcome that is neither ok nor failed still ends with status 1, reported as a file
        // failure with empty details.
        Failure failure = summary.failed() ? summary.failure() : Failure::file({});
        printLine(errorObject(failure));
        return 1;
    }
    QJsonArray skipped;
    // Each skipped entry keeps its title, its address (printed as "url") and the reason it was
    // skipped.
    for (const ImportSummary::Skipped& entry : summary->skipped) {
        skipped.append(QJsonObject{{QStringLiteral("title"), entry.title},
                                   {QStringLiteral("url"), entry.address},
                                   {QStringLiteral("reason"), entry.reason}});
    }
    printLine(QJsonObject{{QStringLiteral("added"), summary->added},
                          {QStringLiteral("skipped"), skipped},
                          {QStringLiteral("summary"), summary->headline()}});
    return 0;
}

int exportStations(const QString& file) {
    StationListSession session;
    const QList<PersonalStation>& stations = session.coordinator().personalStations();
    const Outcome<Done> written = StationTransfer::exportFile(stations, file);
    if (!written.ok()) {
        printLine(errorObject(written.failed() ? written.failure() : Failure::file({})));
        return 1;
    }
    // Counts the list as it was read before writing. For example, 12 stations give {"exported":
    // 12, "file": ...}.
    printLine(QJsonObject{{QStringLiteral("exported"), int(stations.size())},
                          {QStringLiteral("file"), file}});
    return 0;
}

}  // namespace orvanta::cli
