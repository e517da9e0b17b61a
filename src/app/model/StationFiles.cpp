/*
 * Runs the import and export of personal stations through StationTransfer and turns each outcome
 * into the title, summary and details the window shows. Both directions turn an address that is
 * not a local file into a file failure, so it takes the same refusal path as a file that cannot be
 * read or written. Only a real failure is logged; any outcome that is not ok shows the transfer's
 * refusal text in place of the reason.
 */
#include "app/model/StationFiles.h"

#include "platform/Logging.h"
#include "playback/StationTransfer.h"

namespace orvanta {

namespace {

namespace text {
const QString importTitle = QStringLiteral("Імпорт станцій");
const QString exportTitle = QStringLiteral("Експорт станцій");
const QString exported = QStringLiteral("Збережено станцій: %1");
}  // namespace text

}  // namespace

// All three texts are replaced before the single resultChanged, so a view never pairs a new title
// with an older summary; details default to empty, so a refusal clears the lines of an earlier
// import.
void StationFiles::show(const QString& title, const QString& summary, const QString& details) {
    title_ = title;
    summary_ = summary;
    details_ = details;
    emit resultChanged();
}

void StationFiles::importFrom(const QUrl& file) {
    const Outcome<ImportSummary> summary =
        file.isLocalFile() ? StationTransfer::importFile(coordinator_, file.toLocalFile())
                           : Outcome<ImportSummary>(Failure::file(QStringLiteral("not a file")));
    if (!summary.ok()) {
        // An outcome that is not ok but did not fail still shows the refusal, only without a log
        // line.
        if (summary.failed()) {
            qCInfo(lcPlayback).noquote() << "The stations of" << file.toString()
                                         << "cannot be read:" << summary.failure().describe();
        }
        show(text::importTitle, StationTransfer::readRefusal());
        return;
    }
    // One line for each entry the import passed over.
    show(text::importTitle, summary->headline(), summary->details().join(QLatin1Char('\n')));
}

void StationFiles::exportTo(const QUrl& file) {
    const QList<PersonalStation>& stations = coordinator_.personalStations();
    const Outcome<Done> written = file.isLocalFile()
                                      ? StationTransfer::exportFile(stations, file.toLocalFile())
                                      : Outcome<Done>(Failure::file(QStringLiteral("not a file")));
    if (!written.ok()) {
        if (written.failed()) {
            qCInfo(lcPlayback).noquote() << "The stations cannot be written to" << file.toString()
                                         << written.failure().describe();
        }
        show(text::exportTitle, StationTransfer::writeRefusal());
        return;
    }
    // The count is of the same list handed to exportFile, so 12 stored stations fill 12 into the
    // exported text.
    show(text::exportTitle, text::exported.arg(stations.size()));
}

}  // namespace orvanta
