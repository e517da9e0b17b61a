#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/StationListSession.h"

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
    session.printStations();
    return 0;
}

}  // namespace orvanta::cli
