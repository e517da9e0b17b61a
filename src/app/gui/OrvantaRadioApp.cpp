/*
 * Runs the windowed program around one RadioModel. The constructor routes the model's raise and
 * quit requests, application activation and quitting to the shell. start loads the main window and
 * the tray icon; the mini player and the tray player are loaded from QML only when first asked
 * for. makeWindow creates every window with the same initial properties and parents it to this
 * object. The windows are held in QPointer members, so a destroyed window reads as null. The
 * tray's menu text and tooltip follow the model's playback, title and sleep-timer signals through
 * updateTray.
 */
#include "app/gui/OrvantaRadioApp.h"

#include "app/views/ViewsSetup.h"
#include "app/views/items/BrandImage.h"
#include "platform/Deployment.h"
#include "platform/Logging.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QQmlComponent>
#include <QScreen>

namespace orvanta {

OrvantaRadioApp::OrvantaRadioApp(PreferenceStore& preferences, RadioServices services,
                                 QObject* parent)
    : QObject(parent),
      model_(preferences, std::move(services)),
      spectrum_(model_.engine().spectrum(), model_.clock()) {
    // The windows show the spectrum, so the engine computes it.
    model_.engine().setSpectrumActive(true);
    connect(&model_, &RadioModel::raiseRequested, this, &OrvantaRadioApp::showMainWindow);
    connect(&model_, &RadioModel::quitRequested, this, &OrvantaRadioApp::quit);
    // Coming back to the program is a good moment to catch up with the
    // listener's other computers.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    return;
                // Runs only when the program becomes active. When syncLibrary gives no task,
                // nothing runs. Any task it gives is detached, so nothing waits for it.
                if (std::optional<Task<Outcome<Done>>> sync = model_.playback()->syncLibrary())
                    detach(*sync);
            });
    // Pauses with the user reason when the application is about to quit, the same call that quit
    // makes.
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this,
            [this] { model_.playback()->pause(PauseReason::user); });
}

OrvantaRadioApp::~OrvantaRadioApp() = default;

QQuickWindow* OrvantaRadioApp::makeWindow(const QUrl& file) {
    // Every window takes the same properties.
    const QVariantMap properties{
        {QStringLiteral("model"), QVariant::fromValue(&model_)},
        {QStringLiteral("shell"), QVariant::fromValue(this)},
        {QStringLiteral("clipboard"), QVariant::fromValue(&clipboard_)},
        {QStringLiteral("spectrum"), QVariant::fromValue(&spectrum_)},
        {QStringLiteral("reduceMotion"), reduceMotion_},
    };
    QQmlComponent component(&engine_, file);
    QObject* made = component.createWithInitialProperties(properties);
    // On any creation error, the component's errors are logged and null is returned, so start
    // reports false.
    if (!made) {
        qCWarning(lcApp).noquote() << component.errorString();
        return nullptr;
    }
    // Parenting to the shell ties the window's lifetime to it. qobject_cast gives null if the root
    // object is not a QQuickWindow, while the object still belongs to the shell.
    made->setParent(this);
    return qobject_cast<QQuickWindow*>(made);
}

bool OrvantaRadioApp::start(bool reduceMotion) {
    // Types are registered before the first window is made. reduceMotion_ is set before makeWindow
    // copies it into the properties.
    ViewsSetup::registerTypes();
    reduceMotion_ = reduceMotion;
    mainWindow_ = makeWindow(ViewsSetup::mainWindow());
    if (!mainWindow_)
        return false;
    makeTrayIcon();
    showMainWindow();
    return true;
}

void OrvantaRadioApp::makeTrayIcon() {
    // Without a tray there is no way back to a program without windows, so
    // closing the last window ends it.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(lcApp) << "No system tray; closing the last window ends the program";
        QGuiApplication::setQuitOnLastWindowClosed(true);
        return;
    }
    // With a tray, closing every window leaves the program running, still reachable through the
    // tray menu.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    trayMenu_ = std::make_unique<QMenu>();
    // The empty text is filled in by updateTray, which runs once below before the icon is shown.
    playAction_ = trayMenu_->addAction(QString(), &model_, &RadioModel::togglePlayback);
    trayMenu_->addAction(QStringLiteral("Головне вікно"), this, &OrvantaRadioApp::showMainWindow);
    trayMenu_->addAction(QStringLiteral("Мініплеєр"), this, &OrvantaRadioApp::showMiniPlayer);
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Вийти"), this, &OrvantaRadioApp::quit);

    trayIcon_ = std::make_unique<QSystemTrayIcon>(trayBrandIcon());
    trayIcon_->setContextMenu(trayMenu_.get());
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this, &OrvantaRadioApp::trayActivated);
    // Any of these changes can alter the menu text or the tooltip, so each one refreshes both.
    for (auto signal : {&RadioModel::wantsPlaybackChanged, &RadioModel::isPlayingChanged,
                        &RadioModel::titleChanged})
        connect(&model_, signal, this, &OrvantaRadioApp::updateTray);
    connect(model_.sleepTimer(), &SleepTimer::remainingChanged, this, &OrvantaRadioApp::updateTray);
    updateTray();
    trayIcon_->show();
}

void OrvantaRadioApp::updateTray() {
    playAction_->setText(model_.wantsPlayback() ? QStringLiteral("Пауза")
                                                : QStringLiteral("Слухати"));
    trayIcon_->setToolTip(trayToolTip(model_));
}

QString OrvantaRadioApp::trayToolTip(const RadioModel& model) {
    QString tip = QStringLiteral("Orvanta Radio");
    if (model.isPlaying())
        tip += u'\n' + model.title();
    // For example, while playing with a sleep timer running, the tip has three lines: "Orvanta
    // Radio", the title, then "Сон через " followed by the remaining text.
    if (model.sleepTimer()->isActive())
        tip += QStringLiteral("\nСон через ") + model.sleepTimer()->remainingText();
    return tip;
}

void OrvantaRadioApp::trayActivated(QSystemTrayIcon::ActivationReason reason) {
    // A plain click opens or closes the tray player, and a middle click toggles playback. Other
    // activations, such as the context menu, do nothing here.
    if (reason == QSystemTrayIcon::Trigger)
        toggleTrayPlayer();
    else if (reason == QSystemTrayIcon::MiddleClick)
        model_.togglePlayback();
}

QQuickWindow* OrvantaRadioApp::miniWindow() {
    if (!miniWindow_)
        miniWindow_ = makeWindow(ViewsSetup::miniPlayer());
    return miniWindow_;
}

QQuickWindow* OrvantaRadioApp::trayWindow() {
    if (!trayWindow_) {
        trayWindow_ = makeWindow(ViewsSetup::trayPlayer());
        if (trayWindow_) {
            // Records when the tray player was hidden, for the 300 ms check in toggleTrayPlayer.
            connect(trayWindow_, &QWindow::visibleChanged, this, [this](bool visible) {
                if (!visible)
                    trayPlayerHidden_.start();
            });
        }
    }
    return trayWindow_;
}

void OrvantaRadioApp::showMainWindow() {
    if (!mainWindow_)
        return;
    if (miniWindow_)
        miniWindow_->hide();
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->requestActivate();
}

void OrvantaRadioApp::showMiniPlayer() {
    QQuickWindow* mini = miniWindow();
    if (!mini)
        return;
    mini->show();
    mini->raise();
    mini->requestActivate();
    if (mainWindow_)
        mainWindow_->hide();
}

void OrvantaRadioApp::toggleTrayPlayer() {
    // trayWindow() loads the window on first use and returns null when its QML cannot be made.
    if (!trayWindow())
        return;
    if (trayWindow_->isVisible()) {
        trayWindow_->close();
        qCInfo(lcApp) << "Tray player closed";
        return;
    }
    // A click within 300 ms of the player hiding is the same click that closed it by taking the
    // focus, so it is ignored rather than reopening the player.
    if (trayPlayerHidden_.isValid() && trayPlayerHidden_.elapsed() < 300)
        return;
    // Next to the icon when the tray tells where it is, else by the pointer;
    // always whole on the screen.
    const QRect icon = trayIcon_ ? trayIcon_->geometry() : QRect();
    const QPoint anchor = icon.isValid() ? icon.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QSize size = trayWindow_->size();
    // Example: an anchor at y=10 on an area from 0 to 1079 lies above the centre at 539, so below
    // is true. With an icon whose bottom is 30, the window's top goes to 36, centred horizontally
    // on the anchor.
    const bool below = anchor.y() < area.center().y();
    QPoint place(anchor.x() - size.width() / 2,
                 below ? (icon.isValid() ? icon.bottom() + 6 : anchor.y() + 12)
                       : (icon.isValid() ? icon.top() - 6 : anchor.y() - 12) - size.height());
    // The clamps keep the window whole on the screen. std::max keeps the upper bound at or above
    // the lower one when the window is wider or taller than the area; the window is then pinned to
    // the left or top edge.
    place.setX(
        std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    place.setY(
        std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    trayWindow_->setPosition(place);
    trayWindow_->show();
    trayWindow_->raise();
    trayWindow_->requestActivate();
    qCInfo(lcApp) << "Tray player opened";
}

void OrvantaRadioApp::openWebsite() {
    QDesktopServices::openUrl(Deployment::catalogOrigin());
}

void OrvantaRadioApp::openLink(const QUrl& address) {
    const QString scheme = address.scheme();
    // Only http and https addresses are opened. Any other scheme is ignored silently.
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        QDesktopServices::openUrl(address);
}

void OrvantaRadioApp::quit() {
    model_.playback()->pause(PauseReason::user);
    QCoreApplication::quit();
}

}  // namespace orvanta
