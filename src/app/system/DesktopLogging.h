#pragma once

#include <QLoggingCategory>

// What the desktop session and the sleep watch report, under
// "com.orvanta.radio.Desktop".
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
