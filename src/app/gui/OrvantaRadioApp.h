#pragma once

#include "app/model/RadioModel.h"
#include "app/views/Clipboard.h"
#include "app/views/items/SpectrumSource.h"
#include "platform/PreferenceStore.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

namespace orvanta {

// The program around its windows: it builds the one application model, opens
// the main window over it, and routes the desktop's events (activation,
// quitting, MPRIS Raise and Quit) to the model. QML reaches it as `shell`.
class OrvantaRadioApp final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasMiniPlayer READ hasMiniPlayer CONSTANT)

public:
    OrvantaRadioApp(PreferenceStore& preferences, RadioServices services,
                    QObject* parent = nullptr);
    ~OrvantaRadioApp() override;

    // Loads the main window; false when QML could not be loaded.
    bool start(bool reduceMotion);

    RadioModel& model() { return model_; }
    QQuickWindow* mainWindow() const { return mainWindow_; }
    bool hasMiniPlayer() const { return false; }

    Q_INVOKABLE void showMainWindow();
    Q_INVOKABLE void showMiniPlayer();
    Q_INVOKABLE void openWebsite();
    // Pauses and ends the program.
    Q_INVOKABLE void quit();

private:
    RadioModel model_;
    Clipboard clipboard_;
    SpectrumSource spectrum_;
    QQmlApplicationEngine engine_;
    QPointer<QQuickWindow> mainWindow_;
};

}  // namespace orvanta
