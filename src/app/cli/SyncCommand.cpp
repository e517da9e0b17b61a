/*
 * Runs one cloud sync pass from the command line. It settles the WebDAV folder and user from the
 * arguments or the stored account, then reads the password. A CloudStationLibrary then syncs the
 * coordinator's list through a WebDavRecordStore. After a good pass the resulting stations are
 * printed; a failure is printed as a JSON error with status 1.
 */
#include "artwork/PersonalArtwork.h"
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/StationListSession.h"
#include "cloud/CloudAccount.h"
#include "cloud/CloudStationLibrary.h"
#include "cloud/CoordinatorStationList.h"
#include "cloud/WebDavRecordStore.h"
#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace orvanta::cli {

int sync(const SyncArguments& arguments) {
    StationListSession session;
    std::optional<QUrl> folder = arguments.server;
    std::optional<QString> user = arguments.user;
    if (const std::optional<CloudAccountSettings> stored =
            CloudAccountSettings::read(session.preferences())) {
        // Arguments win over the stored account. The stored values only fill what the arguments
        // left empty.
        folder = folder.value_or(stored->folder);
        user = user.value_or(stored->user);
    }
    if (!folder || !user) {
        printLine(errorObject(Failure::arguments(text::syncNeedsAccount)));
        return 1;
    }
    if (!WebDavAccount::isAcceptableFolder(*folder)) {
        printLine(errorObject(Failure::arguments(text::syncNeedsHttps.arg(folder->toString()))));
        return 1;
    }
    QString password = qEnvironmentVariable("ORVANTA_WEBDAV_PASSWORD");
    // The environment variable is checked first. Without it, one line is read from standard input,
    // so the password can be piped in; an empty line gives an empty password.
    if (password.isEmpty()) {
        QTextStream input(stdin);
        password = input.readLine();
    }

    CoordinatorStationList host(session.coordinator());
    HttpSession http;
    CloudStationLibrary library(host, session.preferences(), Clock::system(),
                                [](const QString& name) { return PersonalArtwork::fileURL(name); });
    library.setStore(
        std::make_shared<WebDavRecordStore>(http, WebDavAccount{*folder, *user, password}));
    Task<Outcome<Done>> syncing = library.sync();
    syncing.then(&library, [](const Outcome<Done>&) { QCoreApplication::exit(0); });
    // The loop is entered only when the task is still running. A call to exit before exec would
    // not stop a loop that starts afterwards.
    if (!syncing.isDone())
        QCoreApplication::exec();
    // The callback ignores the outcome it receives. Success or failure is read from the library's
    // lastFailure after the pass.
    if (const std::optional<Failure>& failure = library.lastFailure()) {
        printLine(errorObject(*failure));
        return 1;
    }
    session.printStations();
    return 0;
}

}  // namespace orvanta::cli
