#pragma once

#include <QSizeF>

namespace orvanta::ViewGeometry {

// The measures of the player area (artwork, title, subtitle and controls),
// which grow with the window up to the sizes that still read well.
struct PlayerLayout {
    // Text may shrink to this share of its font size before it is cut short.
    static constexpr double titleMinimumScale = 0.62;

    double spacing = 0;
    double horizontalPadding = 0;
    double artworkEdge = 0;
    double titleFontSize = 0;
    double subtitleFontSize = 0;
};

// The layout for an area of `size` points.
PlayerLayout playerLayout(QSizeF size);

}  // namespace orvanta::ViewGeometry
