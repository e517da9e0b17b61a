// orvanta-radio: the windowed program.

#include "app/gui/OrvantaRadioApp.h"
#include "app/system/MprisSession.h"
#include "app/views/ViewsSetup.h"
#include "app/views/items/ReduceMotionSetting.h"
#include "app/wiring/SystemServices.h"
#include "platform/HttpSession.h"
#include "platform/ProcessMemory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QEventLoop>

namespace {

// One program per desktop session: a second start brings the first one's
// window forward and ends.
bool raisedRunningInstance() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // When no running instance is found on the session bus, this process goes on to start.
    if (!orvanta::isRunningInstanceOn(bus))
        return false;
    orvanta::Task<bool> asking = orvanta::askRunningInstanceToRaise(bus);
    QEventLoop loop;
    // A local event loop waits for the answer to the raise request, and the answer's value is
    // ignored. The loop is entered only if the task has not already finished, since quitting
    // before exec does not stop it. The function then returns true whatever the answer was.
    asking.then(&loop, [&loop](const bool&) { loop.quit(); });
    if (!asking.isDone())
        loop.exec();
    return true;
}

// The options, read with whichever application object exists.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption play{QStringLiteral("play"),
                            QStringLiteral("Start playing the last station (or the first one) at "
                                           "once.")};

    Options() {
        parser.setApplicationDescription(
            QStringLiteral("Orvanta Radio: a personal internet-radio player.\n"
                           "orvanta-radio-cli is the same player for the command line."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(play);
    }
};

void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-radio"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
}

// --help and --version answer without a display, so that they work in a
// terminal, a package check or a script.
bool asksOnlyForInformation(int argc, char** argv) {
    // Scanning raw argv before any application object exists lets a QCoreApplication, which needs
    // no display, answer these options. Any position counts: "orvanta-radio --play -v" prints the
    // version.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-h" || argument == "--help" || argument == "--help-all" ||
            argument == "-v" || argument == "--version")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    orvanta::limitAllocationArenas();
    if (asksOnlyForInformation(argc, argv)) {
        QCoreApplication core(argc, argv);
        describeApplication();
        // The parser is built after the name and version are set, because --version prints them.
        Options options;
        options.parser.process(core);  // prints and exits
        return 0;
    }
    QApplication application(argc, argv);
    describeApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvanta Radio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvanta-radio"));
    Options options;
    // process also handles unknown options by printing an error and exiting before anything else
    // starts.
    options.parser.process(application);

    orvanta::installAdditionalTrust();
    // A second start ends here with status 0 once the running instance has been asked to raise its
    // window.
    if (raisedRunningInstance())
        return 0;

    orvanta::ViewsSetup::prepareApplication();
    orvanta::SettingsPreferenceStore preferences;
    orvanta::OrvantaRadioApp app(preferences, orvanta::systemServices());
    if (!app.start(orvanta::reduceMotionSetting()))
        return 1;
    // Toggling only when nothing is playing keeps --play from pausing playback that is already
    // under way.
    if (options.parser.isSet(options.play) && !app.model().isPlaying())
        app.model().togglePlayback();
    return QApplication::exec();
}
