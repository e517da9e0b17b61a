#pragma once

#include "spectrum/SpectrumLevels.h"

#include <QByteArray>
#include <QSize>

// The scene the pixel tests draw, with `import Orvanta.Items 1.0` before it,
// on a white window: the spectrum, 720 by 100 points at (20, 20), showing a
// rising ramp of levels, and under it an 80-point brand mark at (20, 140),
// still unless a test sets it breathing.
namespace orvanta::test::ItemsScene {

inline const QByteArray qml =
    "SpectrumView { x: 20; y: 20; width: 720; height: 100; active: true\n"
    "    BrandMark { y: 120; width: 80 } }";
inline constexpr QSize windowSize(760, 240);

// Bar i at i / 71, from silence at the left to full at the right.
inline SpectrumLevels ramp() {
    SpectrumLevels levels;
    for (int i = 0; i < spectrumBarCount; ++i)
        levels[std::size_t(i)] = float(i) / (spectrumBarCount - 1);
    return levels;
}

}  // namespace orvanta::test::ItemsScene
