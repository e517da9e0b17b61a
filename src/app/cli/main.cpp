// orvanta-radio-cli: the command-line front end over the program's
// libraries. It has no logic of its own.

#include "cli/CommandLine.h"
#include "platform/HttpSession.h"
#include "platform/ProcessMemory.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    orvanta::limitAllocationArenas();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-radio"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    orvanta::installAdditionalTrust();
    return orvanta::cli::runCommandLine(QCoreApplication::arguments());
}
