#include "app/gui/OrvantaRadioApp.h"

#include "app/views/ViewsSetup.h"
#include "platform/Deployment.h"
#include "platform/Logging.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace orvanta {

OrvantaRadioApp::OrvantaRadioApp(PreferenceStore& preferences, RadioServices services,
                                 QObject* parent)
    : QObject(parent),
      model_(preferences, std::move(services)),
      spectrum_(model_.engine().spectrum(), model_.clock()) {
    // The main window shows the spectrum, so the engine computes it.
    model_.engine().setSpectrumActive(true);
    connect(&model_, &RadioModel::raiseRequested, this, &OrvantaRadioApp::showMainWindow);
    connect(&model_, &RadioModel::quitRequested, this, &OrvantaRadioApp::quit);
    // Coming back to the program is a good moment to catch up with the
    // listener's other computers.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    return;
                if (std::optional<Task<Outcome<Done>>> sync = model_.playback()->syncLibrary())
                    detach(*sync);
            });
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this,
            [this] { model_.playback()->pause(PauseReason::user); });
    // Without a tray there is no way back to a program without windows, so
    // closing the main window ends it.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

OrvantaRadioApp::~OrvantaRadioApp() = default;

bool OrvantaRadioApp::start(bool reduceMotion) {
    ViewsSetup::registerTypes();
    engine_.setInitialProperties({
        {QStringLiteral("model"), QVariant::fromValue(&model_)},
        {QStringLiteral("shell"), QVariant::fromValue(this)},
        {QStringLiteral("clipboard"), QVariant::fromValue(&clipboard_)},
        {QStringLiteral("spectrum"), QVariant::fromValue(&spectrum_)},
        {QStringLiteral("reduceMotion"), reduceMotion},
    });
    engine_.load(ViewsSetup::mainWindow());
    if (engine_.rootObjects().isEmpty())
        return false;
    mainWindow_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().first());
    showMainWindow();
    return mainWindow_ != nullptr;
}

void OrvantaRadioApp::showMainWindow() {
    if (!mainWindow_)
        return;
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->requestActivate();
}

void OrvantaRadioApp::showMiniPlayer() {}

void OrvantaRadioApp::openWebsite() {
    QDesktopServices::openUrl(Deployment::catalogOrigin());
}

void OrvantaRadioApp::quit() {
    model_.playback()->pause(PauseReason::user);
    QCoreApplication::quit();
}

}  // namespace orvanta
