#pragma once

#include "platform/Clock.h"
#include "spectrum/AudioSpectrumBuffer.h"
#include "spectrum/SpectrumLevels.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// Where a spectrum view takes its bars from: the levels to show at a moment
// of one clock. Made in C++ and handed to the views; QML only passes it on.
class SpectrumSource final : public QObject {
    Q_OBJECT

public:
    // The levels to draw at `now` (a reading of the source's clock), or none
    // while there is nothing fresh to show.
    using FrameReader = std::function<std::optional<SpectrumLevels>(double now)>;

    SpectrumSource(Clock& clock, FrameReader readFrame, QObject* parent = nullptr);
    // The engine's shared levels; `clock` must be the clock that stamps them.
    SpectrumSource(std::shared_ptr<AudioSpectrumBuffer> buffer, Clock& clock,
                   QObject* parent = nullptr);

    Clock& clock() const { return clock_; }
    std::optional<SpectrumLevels> frameAt(double now) const { return readFrame_(now); }

private:
    Clock& clock_;
    FrameReader readFrame_;
};

}  // namespace orvanta
