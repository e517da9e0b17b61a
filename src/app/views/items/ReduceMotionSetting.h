#pragma once

namespace orvanta {

// Whether the desktop asks for less motion: GNOME's "enable-animations"
// (org.gnome.desktop.interface) switched off. False where that setting does
// not exist. Reads the local settings store only, so it returns at once.
bool reduceMotionSetting();

}  // namespace orvanta
