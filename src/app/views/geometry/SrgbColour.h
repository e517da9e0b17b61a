#pragma once

namespace orvanta::ViewGeometry {

// A colour as sRGB components 0…1, the form the designs give them in.
struct SrgbColour {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const SrgbColour&, const SrgbColour&) = default;
};

// The colour `share` (0…1) of the way from `from` to `to`.
inline SrgbColour mix(const SrgbColour& from, const SrgbColour& to, double share) {
    // Weighted so that either end gives its colour exactly.
    const double rest = 1.0 - share;
    return {from.red * rest + to.red * share, from.green * rest + to.green * share,
            from.blue * rest + to.blue * share};
}

}  // namespace orvanta::ViewGeometry
