#pragma once

#include <QString>

// Where desktop clients find the player on the session bus.
namespace orvanta::mpris {

inline const QString busName = QStringLiteral("org.mpris.MediaPlayer2.orvantaradio");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

}  // namespace orvanta::mpris
