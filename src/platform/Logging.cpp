/*
 * Defines the declared log categories; each shows info messages and above unless logging rules say
 * otherwise.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcPlayback, "com.orvanta.radio.Playback", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCloudStations, "com.orvanta.radio.CloudStations", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNetwork, "com.orvanta.radio.Network", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "com.orvanta.radio.App", QtInfoMsg)
