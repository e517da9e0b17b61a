/*
 * Turns logind's PrepareForSleep signal on the system bus into willSleep and didWake. The
 * constructor checks once for a connected bus and a registered logind and, lacking either, logs
 * the reason and connects nothing, so neither signal is ever emitted.
 */
#include "app/system/LogindSleepWatch.h"

#include "app/system/DesktopLogging.h"

#include <QDBusConnectionInterface>

namespace orvanta {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");

}  // namespace

LogindSleepWatch::LogindSleepWatch(QDBusConnection bus, QObject* parent) : SleepWatch(parent) {
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "No system bus; playback is not stopped before the computer sleeps:"
                          << bus.lastError().message();
        return;
    }
    // Checked only at construction; a logind that registers later is not watched.
    if (!bus.interface()->isServiceRegistered(logindService).value()) {
        qCInfo(lcDesktop) << "No logind on the system bus; playback is not stopped before the "
                             "computer sleeps";
        return;
    }
    // The connection ends by itself when this object is destroyed.
    bus.connect(logindService, QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWatch::prepareForSleep(bool sleeping) {
    // true becomes willSleep, false didWake.
    if (sleeping)
        emit willSleep();
    else
        emit didWake();
}

}  // namespace orvanta
