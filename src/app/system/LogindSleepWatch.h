#pragma once

#include "app/system/MediaSession.h"

#include <QDBusConnection>

namespace orvanta {

// Learns from logind on the system bus when the computer is about to sleep
// and when it woke (its PrepareForSleep signal), so that playback can stop
// before the network goes away under it and come back after. Without a
// system bus or logind on it, it never tells.
class LogindSleepWatch final : public SleepWatch {
    Q_OBJECT

public:
    explicit LogindSleepWatch(QDBusConnection bus, QObject* parent = nullptr);

private slots:
    // logind says true before sleeping and false after waking.
    void prepareForSleep(bool sleeping);
};

}  // namespace orvanta
