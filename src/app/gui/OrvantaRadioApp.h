#pragma once

#include "app/model/RadioModel.h"
#include "app/views/Clipboard.h"
#include "app/views/items/SpectrumSource.h"
#include "platform/PreferenceStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;
class QAction;

namespace orvanta {

// The program around its windows: it builds the one application model, opens
// the main window over it, keeps the mini player and the tray's player, and
// routes the desktop's events (activation, quitting, MPRIS Raise and Quit,
// the tray icon) to the model. QML reaches it as `shell`.
class OrvantaRadioApp final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasMiniPlayer READ hasMiniPlayer CONSTANT)

public:
    OrvantaRadioApp(PreferenceStore& preferences, RadioServices services,
                    QObject* parent = nullptr);
    ~OrvantaRadioApp() override;

    // Loads and shows the main window; false when QML could not be loaded.
    // The tray icon is made when the desktop has a tray. The mini player and
    // the tray's player are made when first wanted, so that starting costs
    // one window.
    bool start(bool reduceMotion);

    RadioModel& model() { return model_; }
    QQuickWindow* mainWindow() const { return mainWindow_; }
    // Made on first use; null when their QML cannot be loaded.
    QQuickWindow* miniWindow();
    QQuickWindow* trayWindow();
    QSystemTrayIcon* trayIcon() const { return trayIcon_.get(); }
    bool hasMiniPlayer() const { return true; }

    // Opening one of the main window and the mini player closes the other.
    Q_INVOKABLE void showMainWindow();
    Q_INVOKABLE void showMiniPlayer();
    // Opens the tray's player next to the icon, or closes it.
    Q_INVOKABLE void toggleTrayPlayer();
    Q_INVOKABLE void openWebsite();
    // Opens a web page (a song's page in a store) in the desktop's browser.
    Q_INVOKABLE void openLink(const QUrl& address);
    // Pauses and ends the program.
    Q_INVOKABLE void quit();

    // What the tray icon's tooltip says: the name, the song while playing,
    // and the sleep timer's time left while it runs.
    static QString trayToolTip(const RadioModel& model);

private:
    QQuickWindow* makeWindow(const QUrl& file);
    void makeTrayIcon();
    void updateTray();
    void trayActivated(QSystemTrayIcon::ActivationReason reason);

    RadioModel model_;
    Clipboard clipboard_;
    SpectrumSource spectrum_;
    QQmlApplicationEngine engine_;
    bool reduceMotion_ = false;
    QPointer<QQuickWindow> mainWindow_;
    QPointer<QQuickWindow> miniWindow_;
    QPointer<QQuickWindow> trayWindow_;
    std::unique_ptr<QMenu> trayMenu_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    QAction* playAction_ = nullptr;
    // When the tray's player last went away: a click on the icon first takes
    // the focus from the player (which closes it) and then activates the
    // icon, which must not open it again at once.
    QElapsedTimer trayPlayerHidden_;
};

}  // namespace orvanta
