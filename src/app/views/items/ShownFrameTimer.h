#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace orvanta {

// The frame ticks of an animated item: they run while the item wants them
// and can be seen (the item visible, its window shown and not minimised),
// at most once per interval, and stop as soon as either changes. The first
// tick comes at once, so an item that appears never shows a stale frame.
class ShownFrameTimer final : public QObject {
    Q_OBJECT

public:
    ShownFrameTimer(QQuickItem& item, std::function<void()> onFrame);
    ~ShownFrameTimer() override;

    // The clock the ticks run on; the system clock unless set.
    void setClock(Clock& clock);
    Clock& clock() const { return *clock_; }
    void setInterval(double seconds);
    void setWanted(bool wanted);
    bool isRunning() const { return timer_ != nullptr; }

private:
    bool isShown() const;
    void watchWindow(QQuickWindow* window);
    void reconsider();
    void restart();

    QQuickItem& item_;
    std::function<void()> onFrame_;
    Clock* clock_ = &Clock::system();
    double interval_ = 1.0;
    bool wanted_ = false;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowVisibility_;
    std::unique_ptr<RepeatingTimer> timer_;
};

}  // namespace orvanta
