// The "Retry-After" header over arbitrary text: whatever it yields is a
// finite, non-negative number of seconds; a delay given as a number does not
// depend on the time of asking, and one given as a date shrinks as that time
// moves on.

#include "engine/StreamResponseError.h"

#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QDateTime now(QDate(2026, 12, 12), QTime(22, 0), QTimeZone::utc());
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<double> delay = orvanta::parseRetryAfter(text, now);
    const std::optional<double> later = orvanta::parseRetryAfter(text, now.addSecs(10));
    if (delay.has_value() != later.has_value())
        std::abort();
    if (!delay)
        return 0;
    if (!std::isfinite(*delay) || *delay < 0 || !std::isfinite(*later) || *later < 0)
        std::abort();
    const bool unchanged = *later == *delay;
    const bool shrunk = std::abs(*later - std::max(0.0, *delay - 10)) < 1e-6;
    if (!unchanged && !shrunk)
        std::abort();
    return 0;
}
