#pragma once

#include <QIcon>
#include <QImage>

namespace orvanta {

// The still brand mark on a transparent square `pixelSize` pixels wide,
// smoothed at its edges; for places that take pictures rather than items.
QImage renderBrandImage(int pixelSize);

// The tray's icon: the still mark at the sizes panels ask for (16, 22, 24
// and 32 pixels), each also at twice the density for high-resolution screens.
QIcon trayBrandIcon();

}  // namespace orvanta
