#pragma once

#include <QString>

namespace orvanta::demo {

// The demo's own music and pictures, made on first use into `folder` (the
// cache folder) and reused afterwards: per programme a looping recording
// ("<id>.mp3" or "<id>.aac"), a station picture under "images/radio/" and a
// cover per track under "covers/". Returns false, having said why on
// standard error, when ffmpeg cannot make a recording.
bool prepareDemoMedia(const QString& folder);

}  // namespace orvanta::demo
