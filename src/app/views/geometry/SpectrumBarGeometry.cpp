/*
 * Lays out one bar per level, each in an equal slot starting at the left edge and standing on the
 * bottom. colourAt gives the horizontal gradient that spans the bars.
 */
#include "app/views/geometry/SpectrumBarGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvanta::ViewGeometry::SpectrumBars {

std::array<Bar, spectrumBarCount> bars(QSizeF canvas, const std::optional<SpectrumLevels>& levels) {
    const double slot = canvas.width() / spectrumBarCount;
    const double width = std::max(0.53 * slot, minimumWidth);
    std::array<Bar, spectrumBarCount> result;
    for (std::size_t i = 0; i < result.size(); ++i) {
        double level = levels ? double((*levels)[i]) : 0.0;
        // A NaN or infinite level rests on the floor, like silence.
        level = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
        const double height = std::max(level * canvas.height(), floorHeight);
        const QRectF rect(double(i) * slot, canvas.height() - height, width, height);
        // With a slot of 20 and a bar at floor height 2, the width is 10.6 and the radius is
        // min(5, 5.3, 1) = 1.
        result[i] = {rect, std::min({0.25 * slot, width / 2.0, height / 2.0})};
    }
    return result;
}

SrgbColour colourAt(double x, double width) {
    const double share = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return mix(leftColour, rightColour, share);
}

}  // namespace orvanta::ViewGeometry::SpectrumBars
