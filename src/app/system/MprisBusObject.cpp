/*
 * Turns MPRIS calls from desktop clients into the session's command signals. Each method only
 * emits the matching MediaSession signal and returns, and nothing here changes state; the session
 * republishes once the model has acted. A volume a client writes is checked first: NaN is dropped,
 * and any other value is clamped into 0 to 1, so 1.5 becomes 1.0.
 */
#include "app/system/MprisBusObject.h"

#include "MprisPlayerAdaptor.h"
#include "MprisRootAdaptor.h"
#include "app/system/MediaSession.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

MprisBusObject::MprisBusObject(MediaSession& session) : session_(session) {
    // The adaptors are children of this object and live as long as it does.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

QString MprisBusObject::identity() const {
    return QStringLiteral("Orvanta Radio");
}

QString MprisBusObject::desktopEntry() const {
    return QStringLiteral("orvanta-radio");
}

void MprisBusObject::Raise() {
    emit session_.raiseRequested();
}

void MprisBusObject::Quit() {
    emit session_.quitRequested();
}

void MprisBusObject::Next() {
    emit session_.nextRequested();
}

void MprisBusObject::Previous() {
    emit session_.previousRequested();
}

void MprisBusObject::Pause() {
    emit session_.pauseRequested();
}

void MprisBusObject::PlayPause() {
    emit session_.playPauseRequested();
}

void MprisBusObject::Stop() {
    emit session_.stopRequested();
}

void MprisBusObject::Play() {
    emit session_.playRequested();
}

void MprisBusObject::requestVolume(double volume) {
    if (std::isnan(volume))
        return;
    emit session_.volumeRequested(std::clamp(volume, 0.0, 1.0));
}

}  // namespace orvanta
