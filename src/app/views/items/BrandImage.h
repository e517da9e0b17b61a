#pragma once

#include <QIcon>
#include <QImage>

#include <optional>

class QPainter;

namespace orvanta {

// Paints the brand mark `size` points square from the painter's origin, with
// its render hints: still without a phase, breathing at `phase` otherwise.
// Where no geometry nodes are drawn, the brand mark item shows this.
void paintBrandMark(QPainter& painter, double size, std::optional<double> phase = {});

// The still brand mark on a transparent square `pixelSize` pixels wide,
// smoothed at its edges; for places that take pictures rather than items.
QImage renderBrandImage(int pixelSize);

// The tray's icon: the still mark at the sizes panels ask for (16, 22, 24
// and 32 pixels), each also at twice the density for high-resolution screens.
QIcon trayBrandIcon();

}  // namespace orvanta
