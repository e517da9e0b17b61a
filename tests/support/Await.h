#pragma once

#include "platform/Failure.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>

namespace orvanta::test {

// Runs the event loop until `task` is done (for tests against real servers).
// Returns false when it is not done within `timeoutMs`.
template <typename T>
bool waitFor(const Task<T>& task, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!task.isDone() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return task.isDone();
}

// The outcome of `task` once it is done. A task still running after
// `timeoutMs` gives an "unknown" failure that no code under test reports, so
// the assertions on the outcome fail and say why.
template <typename T>
Outcome<T> waitForOutcome(const Task<Outcome<T>>& task, int timeoutMs = 15000) {
    if (!waitFor(task, timeoutMs))
        return Failure::url(UrlError::unknown, QStringLiteral("the test gave up waiting"));
    return task.result();
}

}  // namespace orvanta::test
