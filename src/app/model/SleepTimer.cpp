/*
 * `SleepCountdown` does the timing arithmetic as pure functions of a `now` in seconds.
 * `SleepTimer` holds one optional countdown and drives it with one pending clock callback at a
 * time. `start` sets the end and schedules the first step; each step reads the clock, applies the
 * gain and reschedules at `nextStep`, until the final step pauses playback and restores full gain.
 * `applyGain` passes only changed values to the `setGain` action.
 */
#include "app/model/SleepTimer.h"

#include "platform/Logging.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// How often the gain moves during the fade: smooth to the ear, few calls.
constexpr double fadeStep = 0.1;

}  // namespace

double SleepCountdown::remaining(double now) const {
    return std::max(0.0, endsAt - now);
}

bool SleepCountdown::isFading(double now) const {
    const double left = remaining(now);
    return left > 0 && left < fadeSeconds;
}

// For example, 5 s left gives share 0.5 and gain 0.25, and 0 s gives 0.
double SleepCountdown::gain(double now) const {
    const double left = remaining(now);
    if (left >= fadeSeconds)
        return 1.0;
    const double share = left / fadeSeconds;
    return share * share;
}

// In the fade, steps come every 0.1 s, and the last one lands on the end: 0.04 s left gives 0.04.
double SleepCountdown::nextStep(double now) const {
    const double left = remaining(now);
    if (left <= 0)
        return 0;
    if (left <= fadeSeconds)
        return std::min(fadeStep, left);
    // The shown text moves when the time left crosses a whole second; the
    // fade begins at its own mark.
    const double toWholeSecond = left - std::ceil(left - 1.0);
    return std::min(toWholeSecond > 0 ? toWholeSecond : 1.0, left - fadeSeconds);
}

QString SleepCountdown::remainingText(double seconds) {
    // Subtracting 1e-9 keeps a value a hair above a whole second from rounding up a full extra
    // second. For example, 900.0 gives 900, which shows as "15:00".
    const qint64 whole = static_cast<qint64>(std::ceil(std::max(0.0, seconds) - 1e-9));
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole / 60) % 60;
    const qint64 rest = whole % 60;
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    }
    // Under an hour the minutes are not padded, so 5 s shows as "0:05".
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

SleepTimer::SleepTimer(Clock& clock, Actions actions, QObject* parent)
    : QObject(parent), clock_(clock), actions_(std::move(actions)) {}

SleepTimer::~SleepTimer() = default;

QString SleepTimer::remainingText() const {
    return shownText_;
}

std::optional<double> SleepTimer::remaining() const {
    if (!countdown_)
        return std::nullopt;
    return countdown_->remaining(clock_.now());
}

void SleepTimer::start(int minutes) {
    if (minutes <= 0) {
        cancel();
        return;
    }
    // Full gain comes first, so a restart during the fade brings the volume back.
    applyGain(1.0);
    countdown_ = SleepCountdown{clock_.now() + minutes * 60.0};
    const bool changed = minutes_ != minutes;
    minutes_ = minutes;
    qCInfo(lcApp) << "Sleep timer set for" << minutes << "minutes";
    shownText_ = SleepCountdown::remainingText(countdown_->remaining(clock_.now()));
    schedule();
    // `minutes_` is 0 while off, so a start from off always signals. A restart with the same span
    // only updates the text.
    if (changed)
        emit activeChanged();
    emit remainingChanged();
}

void SleepTimer::cancel() {
    if (!countdown_)
        return;
    pending_.reset();
    countdown_.reset();
    minutes_ = 0;
    applyGain(1.0);
    shownText_.clear();
    qCInfo(lcApp) << "Sleep timer off";
    emit activeChanged();
    emit remainingChanged();
}

void SleepTimer::schedule() {
    pending_ = clock_.schedule(countdown_->nextStep(clock_.now()), [this] { step(); });
}

void SleepTimer::step() {
    // A step arriving after a cancel does nothing.
    if (!countdown_)
        return;
    const double now = clock_.now();
    const QString text = SleepCountdown::remainingText(countdown_->remaining(now));
    // State is cleared and the gain set to 0 before `finish`, and full gain returns only after the
    // pause.
    if (countdown_->isOver(now)) {
        // Paused first and loud again after, so the end is silent.
        pending_.reset();
        countdown_.reset();
        minutes_ = 0;
        applyGain(0.0);
        qCInfo(lcApp) << "Sleep timer ended; pausing";
        if (actions_.finish)
            actions_.finish();
        applyGain(1.0);
        shownText_.clear();
        emit activeChanged();
        emit remainingChanged();
        return;
    }
    // During the fade, steps come ten times a second, but the text, and with it
    // `remainingChanged`, moves once a second.
    applyGain(countdown_->gain(now));
    schedule();
    if (text != shownText_) {
        shownText_ = text;
        emit remainingChanged();
    }
}

void SleepTimer::applyGain(double gain) {
    // Before the fade each step applies 1.0 again; this exact comparison keeps those repeats from
    // reaching `setGain`.
    if (gain == appliedGain_)
        return;
    appliedGain_ = gain;
    if (actions_.setGain)
        actions_.setGain(gain);
}

}  // namespace orvanta
