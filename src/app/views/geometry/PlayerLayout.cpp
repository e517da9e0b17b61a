#include "app/views/geometry/PlayerLayout.h"

#include <algorithm>

namespace orvanta::ViewGeometry {

PlayerLayout playerLayout(QSizeF size) {
    const double width = size.width();
    const double height = size.height();
    PlayerLayout layout;
    layout.spacing = std::max(0.045 * width, 25.0);
    layout.horizontalPadding = std::max(0.045 * width, 28.0);
    // The artwork leaves room below it for the controls, and stays large
    // enough to recognise even in the smallest window.
    layout.artworkEdge = std::clamp(std::min(height - 90.0, 0.43 * width), 215.0, 420.0);
    layout.titleFontSize = std::min(0.057 * width, 52.0);
    layout.subtitleFontSize = std::min(0.026 * width, 23.0);
    return layout;
}

}  // namespace orvanta::ViewGeometry
