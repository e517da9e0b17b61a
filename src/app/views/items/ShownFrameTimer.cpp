/*
 * Starts and stops a RepeatingTimer for an item, depending on whether ticks are wanted and the
 * item can be seen. Changes to the item's visibility, its window and that window's visibility all
 * lead to reconsider, which creates the timer when it should run and destroys it when not.
 * Changing the clock or the interval drops the timer so it is rebuilt with the new settings.
 */
#include "app/views/items/ShownFrameTimer.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace orvanta {

ShownFrameTimer::ShownFrameTimer(QQuickItem& item, std::function<void()> onFrame)
    : item_(item), onFrame_(std::move(onFrame)) {
    // `visibleChanged` follows the item's effective visibility, its parents'
    // included.
    connect(&item_, &QQuickItem::visibleChanged, this, &ShownFrameTimer::reconsider);
    connect(&item_, &QQuickItem::windowChanged, this, &ShownFrameTimer::watchWindow);
    // The item may already be in a window, and no windowChanged signal will come for that one.
    watchWindow(item_.window());
}

ShownFrameTimer::~ShownFrameTimer() = default;

void ShownFrameTimer::setClock(Clock& clock) {
    if (clock_ == &clock)
        return;
    clock_ = &clock;
    restart();
}

void ShownFrameTimer::setInterval(double seconds) {
    if (interval_ == seconds)
        return;
    interval_ = seconds;
    restart();
}

void ShownFrameTimer::setWanted(bool wanted) {
    wanted_ = wanted;
    reconsider();
}

bool ShownFrameTimer::isShown() const {
    if (!item_.isVisible() || !window_)
        return false;
    const QWindow::Visibility visibility = window_->visibility();
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

void ShownFrameTimer::watchWindow(QQuickWindow* window) {
    // Drops the previous window's connection, so a window the item has left no longer affects the
    // ticks.
    disconnect(windowVisibility_);
    window_ = window;
    if (window_)
        windowVisibility_ =
            connect(window_, &QWindow::visibilityChanged, this, &ShownFrameTimer::reconsider);
    reconsider();
}

void ShownFrameTimer::reconsider() {
    const bool runs = wanted_ && isShown();
    // Does nothing when already in the right state, so repeated signals never reset a running
    // timer.
    if (runs == isRunning())
        return;
    if (!runs) {
        timer_.reset();
        return;
    }
    timer_ = std::make_unique<RepeatingTimer>(*clock_, interval_, [this] { onFrame_(); });
    timer_->start();
    // The first tick comes at once rather than one interval later.
    onFrame_();
}

void ShownFrameTimer::restart() {
    // Dropping the timer first makes reconsider build a new one with the current clock and
    // interval whenever ticks should run.
    timer_.reset();
    reconsider();
}

}  // namespace orvanta
