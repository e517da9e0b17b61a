// orvanta-radio: the windowed program.

#include "app/gui/OrvantaRadioApp.h"
#include "app/system/MprisSession.h"
#include "app/views/ViewsSetup.h"
#include "app/views/items/ReduceMotionSetting.h"
#include "app/wiring/SystemServices.h"
#include "platform/HttpSession.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>

namespace {

// One program per desktop session: a second start brings the first one's
// window forward and ends.
bool raisedRunningInstance() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!orvanta::isRunningInstanceOn(bus))
        return false;
    orvanta::Task<bool> asking = orvanta::askRunningInstanceToRaise(bus);
    QEventLoop loop;
    asking.then(&loop, [&loop](const bool&) { loop.quit(); });
    if (!asking.isDone())
        loop.exec();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-radio"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvanta Radio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvanta-radio"));
    orvanta::installAdditionalTrust();
    if (raisedRunningInstance())
        return 0;

    orvanta::ViewsSetup::prepareApplication();
    orvanta::SettingsPreferenceStore preferences;
    orvanta::OrvantaRadioApp app(preferences, orvanta::systemServices());
    if (!app.start(orvanta::reduceMotionSetting()))
        return 1;
    return QApplication::exec();
}
