/*
 * Defines the views' logging category; debug messages are off by default.
 */
#include "app/views/items/ViewLogging.h"

Q_LOGGING_CATEGORY(lcViews, "com.orvanta.radio.Views", QtInfoMsg)
