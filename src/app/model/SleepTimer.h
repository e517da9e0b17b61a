#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// The arithmetic of one sleep timer: when it ends, how much is left, and how
// loud playback is in its last seconds. Instants are seconds on a monotonic
// clock. The fade takes the last `fadeSeconds` of the span, so the pause
// falls exactly when the chosen time is up.
struct SleepCountdown {
    static constexpr double fadeSeconds = 10.0;

    double endsAt = 0;

    double remaining(double now) const;
    bool isOver(double now) const { return remaining(now) <= 0; }
    bool isFading(double now) const;
    // The share of the listener's volume to play at: 1 before the fade, then
    // falling along (1 − progress)² to 0 at the end. The square makes the
    // fall sound even to the ear instead of lingering loud and then dropping.
    double gain(double now) const;
    // Seconds from `now` to the next moment the shown time or the gain moves.
    double nextStep(double now) const;

    // "14:59", "1:29:59"; whole seconds rounded up, so a fresh 15-minute
    // timer reads "15:00" and "0:00" means over.
    static QString remainingText(double seconds);
};

// The sleep timer the listener starts from the menu: it counts down on the
// program's clock, fades the volume out over the last ten seconds, then asks
// for a pause and the listener's volume back. Starting again replaces the
// running timer; switching it off during the fade restores the volume at
// once. Main thread only.
class SleepTimer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY activeChanged)
    // The span chosen, in minutes; 0 while off.
    Q_PROPERTY(int minutes READ minutes NOTIFY activeChanged)
    // The time left as "14:59"; empty while off.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY remainingChanged)

public:
    // `setGain` scales the output (1 is the listener's volume); `finish`
    // pauses playback. Both are called on the main thread from the timer.
    struct Actions {
        std::function<void(double gain)> setGain;
        std::function<void()> finish;
    };

    // The spans the menu offers, in minutes.
    static constexpr int choices[] = {15, 30, 60, 90};

    SleepTimer(Clock& clock, Actions actions, QObject* parent = nullptr);
    ~SleepTimer() override;

    bool isActive() const { return countdown_.has_value(); }
    int minutes() const { return minutes_; }
    QString remainingText() const;
    // Seconds left; none while off.
    std::optional<double> remaining() const;

    // Starts (or restarts) the timer for `minutes`; 0 or less switches it off.
    Q_INVOKABLE void start(int minutes);
    // Switches the timer off; a fade in progress is undone.
    Q_INVOKABLE void cancel();

signals:
    void activeChanged();
    void remainingChanged();

private:
    void step();
    void schedule();
    void applyGain(double gain);

    Clock& clock_;
    Actions actions_;
    std::optional<SleepCountdown> countdown_;
    int minutes_ = 0;
    double appliedGain_ = 1.0;
    QString shownText_;
    TimerHandle pending_;
};

}  // namespace orvanta
