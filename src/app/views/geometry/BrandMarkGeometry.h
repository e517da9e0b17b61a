#pragma once

#include "app/views/geometry/SrgbColour.h"

#include <QDateTime>
#include <QRectF>

#include <array>
#include <optional>

namespace orvanta::ViewGeometry {

// The brand mark: five capsules in a row, like the bars of a spectrum,
// tallest in the middle. While it plays, each capsule breathes about its own
// centre, one after the other.
namespace BrandMark {

inline constexpr int capsuleCount = 5;
// Capsule heights as shares of the mark's edge, left to right.
inline constexpr std::array<double, capsuleCount> heightShares{0.38, 0.72, 1.0, 0.72, 0.38};
inline constexpr double capsuleWidthShare = 0.11;
inline constexpr double gapShare = 0.09;

// Each capsule runs from this colour at its top to `bottomColour` at its
// bottom.
inline constexpr SrgbColour topColour{0.37, 0.79, 1.0};
inline constexpr SrgbColour bottomColour{0.04, 0.52, 1.0};

// The capsules of a mark `size` points square, centred in it; still without
// a phase, breathing at `phase` (radians) otherwise.
std::array<QRectF, capsuleCount> capsules(double size, std::optional<double> phase = {});

// The breathing phase at `time`: three radians a second, counted from the
// start of 2001 (UTC) so that every mark on screen breathes in step.
double phaseAt(const QDateTime& time);

// The colour of a capsule at height `y`.
SrgbColour colourAt(double y, const QRectF& capsule);

}  // namespace BrandMark

}  // namespace orvanta::ViewGeometry
