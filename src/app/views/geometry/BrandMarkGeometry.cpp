/*
 * Computes the brand mark's capsule rectangles, its breathing phase and its vertical gradient.
 * phaseAt turns a time into the phase that capsules uses to scale each height, and colourAt reads
 * the gradient inside one of those rectangles.
 */
#include "app/views/geometry/BrandMarkGeometry.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace orvanta::ViewGeometry::BrandMark {

std::array<QRectF, capsuleCount> capsules(double size, std::optional<double> phase) {
    const double width = capsuleWidthShare * size;
    const double gap = gapShare * size;
    // With size 100, each capsule is 11 wide with gaps of 9, so the row is 5 × 11 + 4 × 9 = 91
    // wide and starts at (100 − 91) / 2 = 4.5.
    const double rowWidth = capsuleCount * width + (capsuleCount - 1) * gap;
    const double left = (size - rowWidth) / 2.0;
    std::array<QRectF, capsuleCount> result;
    for (int i = 0; i < capsuleCount; ++i) {
        // The scale swings between 0.44 and 1.0. Each capsule is offset by 0.9 radians, so they
        // peak one after another from left to right.
        const double scale = phase ? 0.72 + 0.28 * std::sin(0.9 * i + *phase) : 1.0;
        const double height = size * heightShares[std::size_t(i)] * scale;
        result[std::size_t(i)] =
            QRectF(left + i * (width + gap), (size - height) / 2.0, width, height);
    }
    return result;
}

double phaseAt(const QDateTime& time) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.msecsTo(time)) / 1000.0 * 3.0;
}

SrgbColour colourAt(double y, const QRectF& capsule) {
    // A capsule of zero height gives the top colour rather than dividing by zero.
    const double share =
        capsule.height() > 0 ? std::clamp((y - capsule.top()) / capsule.height(), 0.0, 1.0) : 0.0;
    return mix(topColour, bottomColour, share);
}

}  // namespace orvanta::ViewGeometry::BrandMark
