/*
 * Defines the desktop category; messages below info are off by default.
 */
#include "app/system/DesktopLogging.h"

Q_LOGGING_CATEGORY(lcDesktop, "com.orvanta.radio.Desktop", QtInfoMsg)
