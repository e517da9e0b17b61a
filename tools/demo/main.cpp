// orvanta-demo: a local demo broadcast for the program, on loopback.
//   orvanta-demo --env-file FILE [--ready-file FILE] [--watch-pid PID]
//   orvanta-demo --prepare-only
// Writes NAME=VALUE lines to FILE as soon as the catalog server answers (the
// program can start with them), touches the ready file once the programmes
// are on air, and runs until SIGTERM, SIGINT or the watched process ends.
// The music and pictures are made on first use in the cache folder.

#include "DemoBroadcast.h"
#include "DemoMedia.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

int interruptPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptPipe[1], &byte, 1);
}

bool writeAtomically(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are drawn with QPainter's text, which needs a font database
    // but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local demo broadcast for Orvanta Radio."));
    parser.addHelpOption();
    const QCommandLineOption envFile(QStringLiteral("env-file"),
                                     QStringLiteral("Where to write the environment."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption readyFile(QStringLiteral("ready-file"),
                                       QStringLiteral("Made once the programmes are on air."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption watchPid(QStringLiteral("watch-pid"),
                                      QStringLiteral("End when this process ends."),
                                      QStringLiteral("PID"));
    const QCommandLineOption prepareOnly(QStringLiteral("prepare-only"),
                                         QStringLiteral("Make the music and pictures, then end."));
    parser.addOptions({envFile, readyFile, watchPid, prepareOnly});
    parser.process(application);
    if (!parser.isSet(envFile) && !parser.isSet(prepareOnly))
        parser.showHelp(2);

    if (::pipe(interruptPipe) != 0)
        return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGHUP, onSignal);
    QSocketNotifier interrupted(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, &application,
                     &QCoreApplication::quit);

    const QString media =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("orvanta-radio/demo"));
    if (!orvanta::demo::prepareDemoMedia(media))
        return 1;
    if (parser.isSet(prepareOnly))
        return 0;

    orvanta::demo::DemoBroadcast broadcast(media);
    if (!broadcast.startFrontDoor()) {
        std::fprintf(stderr, "orvanta-demo: nginx did not start\n");
        return 1;
    }
    if (!writeAtomically(parser.value(envFile),
                         broadcast.environment().join(QLatin1Char('\n')).toUtf8() + '\n'))
        return 1;
    if (!broadcast.startProgrammes()) {
        std::fprintf(stderr, "orvanta-demo: the programmes did not go on air\n");
        return 1;
    }
    if (parser.isSet(readyFile) && !writeAtomically(parser.value(readyFile), "ready\n"))
        return 1;

    QTimer watch;
    if (parser.isSet(watchPid)) {
        const pid_t pid = parser.value(watchPid).toInt();
        QObject::connect(&watch, &QTimer::timeout, &application, [pid] {
            if (::kill(pid, 0) != 0 && errno == ESRCH)
                QCoreApplication::quit();
        });
        watch.start(500);
    }
    return QCoreApplication::exec();
}
