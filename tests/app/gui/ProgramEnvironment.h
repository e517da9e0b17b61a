#pragma once

// The windowed program's environment for a test that runs it as a process:
// the private session bus (and no system bus), the test's own home (a
// TemporaryHome has put its folders in this process's environment already),
// a catalog and image host on a closed loopback port, so nothing leaves the
// machine, and a sink that plays nowhere.

#include "PrivateDbus.h"

#include <QProcessEnvironment>

namespace orvanta::test {

inline QProcessEnvironment programEnvironment(const PrivateDbus& bus, const QString& platform,
                                              const QString& runtimeFolder) {
    QProcessEnvironment environment = bus.clientEnvironment();
    environment.insert("QT_QPA_PLATFORM", platform);
    environment.remove("QT_QPA_PLATFORMTHEME");
    environment.insert("QT_QUICK_BACKEND", "software");
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
    environment.insert("ORVANTA_CATALOG_URL", "https://127.0.0.1:9");
    environment.insert("ORVANTA_IMAGE_URL", "https://127.0.0.1:9");
    environment.insert("ORVANTA_AUDIO_SINK", "fakesink");
    environment.insert("QT_LOGGING_RULES", "com.orvanta.radio.App.info=true");
    return environment;
}

}  // namespace orvanta::test
