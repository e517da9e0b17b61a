#pragma once

namespace orvanta {

// Makes the items known to QML as `import Orvanta.Items 1.0`: SpectrumView,
// BrandMark, PlayerLayout, and SpectrumSource (made in C++ only). Call before
// loading any QML that imports them; calling again does nothing.
void registerViewItems();

}  // namespace orvanta
