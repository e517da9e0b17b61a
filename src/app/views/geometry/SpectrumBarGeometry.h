#pragma once

#include "app/views/geometry/SrgbColour.h"
#include "spectrum/SpectrumLevels.h"

#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

namespace orvanta::ViewGeometry {

// The spectrum's bars on a canvas: one slot per bar across the full width,
// each bar standing on the bottom edge.
namespace SpectrumBars {

// A bar never shrinks below this, in points, so that silence still shows
// a row of bars.
inline constexpr double floorHeight = 2.0;
inline constexpr double minimumWidth = 2.0;

// The gradient across the canvas, left edge to right edge.
inline constexpr SrgbColour leftColour{0.25, 0.34, 1.0};
inline constexpr SrgbColour rightColour{0.68, 0.32, 0.85};

struct Bar {
    QRectF rect;
    // Never more than half the bar's narrower side, so a bar on the floor
    // stays a rounded bar rather than turning inside out.
    double cornerRadius = 0;
};

// The bars for `levels` (0…1; out-of-range values are held to it); without
// levels every bar rests on the floor.
std::array<Bar, spectrumBarCount> bars(QSizeF canvas, const std::optional<SpectrumLevels>& levels);

// The gradient's colour at `x` on a canvas `width` wide.
SrgbColour colourAt(double x, double width);

}  // namespace SpectrumBars

}  // namespace orvanta::ViewGeometry
