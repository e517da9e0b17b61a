/*
 * Pairs a frame reader with the clock its times follow. The buffer constructor passes on a reader
 * that holds a share of the buffer and asks it for the display frame.
 */
#include "app/views/items/SpectrumSource.h"

namespace orvanta {

SpectrumSource::SpectrumSource(Clock& clock, FrameReader readFrame, QObject* parent)
    : QObject(parent), clock_(clock), readFrame_(std::move(readFrame)) {}

SpectrumSource::SpectrumSource(std::shared_ptr<AudioSpectrumBuffer> buffer, Clock& clock,
                               QObject* parent)
    : SpectrumSource(
          clock, [buffer = std::move(buffer)](double now) { return buffer->displayFrame(now); },
          parent) {}

}  // namespace orvanta
