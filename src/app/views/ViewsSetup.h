#pragma once

#include <QUrl>

class QQmlEngine;

namespace orvanta {

// What the program's windows need from C++ before QML loads: the view
// types (import Orvanta.Items) and the dark look. The application model is
// handed to each window as its `model` property; nothing is global.
namespace ViewsSetup {

// Once per process, before the first engine: the Controls style, the icon
// theme and the font.
void prepareApplication();
// Once per engine: the C++ view types.
void registerTypes();

// The windows' QML files: the main window, the mini player and the tray's
// player.
QUrl mainWindow();
QUrl miniPlayer();
QUrl trayPlayer();

}  // namespace ViewsSetup

}  // namespace orvanta
