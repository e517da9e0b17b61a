/*
 * Prepares the application-wide look before QML loads and registers the C++ view types under one
 * QML module. It also names the windows' QML files in the resource system.
 */
#include "app/views/ViewsSetup.h"

#include "app/model/PictureStore.h"
#include "app/model/RadioModel.h"
#include "app/views/Clipboard.h"
#include "app/views/RoundedPicture.h"
#include "app/views/items/ViewItems.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickStyle>

namespace orvanta::ViewsSetup {

void prepareApplication() {
    // Basic draws every control from the palette the windows set, so the
    // look stays dark whatever the desktop's theme.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    QFont font(QStringLiteral("Inter"));
    // The family list lets text fall back to the second family where the first is not installed.
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
}

void registerTypes() {
    // The static flag makes every call after the first return at once, so registration happens
    // only once in the process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const char* uri = "Orvanta.Items";
    qmlRegisterType<RoundedPicture>(uri, 1, 0, "RoundedPicture");
    qmlRegisterType<Clipboard>(uri, 1, 0, "Clipboard");
    // RadioModel and PictureStore are known to QML as types but cannot be created there; the
    // string is the error given if QML tries.
    qmlRegisterUncreatableType<RadioModel>(uri, 1, 0, "RadioModel",
                                           QStringLiteral("made by the program"));
    qmlRegisterUncreatableType<PictureStore>(uri, 1, 0, "PictureStore",
                                             QStringLiteral("made by the model"));
    // View item types are registered through registerViewItems(), in the same step as the types
    // above.
    registerViewItems();
}

// The window files are compiled-in resources, read through qrc: URLs.
QUrl mainWindow() {
    return QUrl(QStringLiteral("qrc:/Orvanta/Views/Main.qml"));
}

QUrl miniPlayer() {
    return QUrl(QStringLiteral("qrc:/Orvanta/Views/MiniPlayer.qml"));
}

QUrl trayPlayer() {
    return QUrl(QStringLiteral("qrc:/Orvanta/Views/TrayPlayer.qml"));
}

}  // namespace orvanta::ViewsSetup
