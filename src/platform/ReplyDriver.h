#pragma once

#include "platform/Clock.h"
#include "platform/Failure.h"
#include "platform/HttpTypes.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>

#include <functional>
#include <optional>

namespace orvanta {

// Drives one QNetworkReply: follows redirects, enforces the idle and whole
// transfer time-outs, remembers TLS errors, and reports the response head,
// readable data and the end through callbacks. Cancelling silences it.
// Both time-outs run on `clock`, so that a manual clock can make them fall due
// without waiting; its timers must run on the thread that drives the reply.
class ReplyDriver : public QObject {
    Q_OBJECT

public:
    ReplyDriver(QNetworkReply* reply, Clock& clock, double idleTimeout,
                std::optional<double> resourceTimeout);
    ~ReplyDriver() override;

    std::function<void(const HttpResponse&)> onHead;
    std::function<void()> onReadable;
    // None on success (any HTTP status counts as success).
    std::function<void(const std::optional<Failure>&)> onFinished;

    QNetworkReply* reply() const { return reply_; }
    bool headReceived() const { return head_.has_value(); }
    const HttpResponse& response() const { return *head_; }
    bool isFinished() const { return finished_; }
    const std::optional<Failure>& finalFailure() const { return failure_; }
    // Stops the transfer; no callback runs after this.
    void cancel();

private:
    void handleMetaData();
    void handleReadyRead();
    void handleFinished();
    void restartIdleTimer();
    void idleTimerFired();
    void timeOut();
    void stopTimers();
    Failure transportFailure() const;
    HttpResponse buildResponse() const;

    QPointer<QNetworkReply> reply_;
    Clock& clock_;
    double idleTimeout_;
    // Progress only moves this deadline; the one pending timer checks it
    // when it fires, instead of a timer being replaced for every piece.
    double idleDeadline_ = 0;
    TimerHandle idleTimer_;
    TimerHandle resourceTimer_;
    std::optional<HttpResponse> head_;
    QList<QSslError> sslErrors_;
    std::optional<Failure> failure_;
    bool timedOut_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
};

}  // namespace orvanta
