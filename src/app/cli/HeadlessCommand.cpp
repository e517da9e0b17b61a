#include "app/model/RadioModel.h"
#include "app/system/MprisSession.h"
#include "app/wiring/SystemServices.h"
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/PlayerSession.h"
#include "engine/RadioPlaybackEngine.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "playback/StationDirectory.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

namespace orvanta::cli {

int headless(const HeadlessArguments& arguments) {
    // Another instance already plays on this desktop session: the listener
    // drives that one.
    if (isRunningInstanceOn(QDBusConnection::sessionBus())) {
        const QByteArray message = text::headlessAlreadyRunning.toUtf8();
        std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
        return 0;
    }

    Clock& clock = Clock::system();
    SettingsPreferenceStore preferences;
    RadioModel model(preferences, systemServices(clock));
    // Nobody looks at a spectrum here.
    model.engine().setSpectrumActive(false);
    PlaybackCoordinator& coordinator = *model.playback();
    const auto* engine = dynamic_cast<const RadioPlaybackEngine*>(&model.engine());

    const double start = clock.now();
    QObject::connect(&coordinator, &PlaybackCoordinator::changed,
                     [&] { printLine(announceLine(coordinator, engine, clock.now() - start)); });
    QObject::connect(&model, &RadioModel::quitRequested, [&coordinator] {
        coordinator.pause(PauseReason::user);
        QCoreApplication::exit(0);
    });

    // Play on where the listener left off; without a remembered station wait
    // for a command from the desktop.
    if (preferences.contains(selectedStationPreferenceKey) && coordinator.station())
        coordinator.play();

    return runUntilStopped(arguments.seconds,
                           [&coordinator] { coordinator.pause(PauseReason::user); });
}

}  // namespace orvanta::cli
