#pragma once

#include "platform/Clock.h"
#include "platform/HttpFetch.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <limits>

namespace orvanta::test {

// An HttpFetch that answers from a script on a (manual) clock, for unit
// tests of the outside-service clients: each request is recorded with the
// time it was sent, and answered after the script's delay (never, for a
// stalled server, unless cancelled).
class ScriptedFetch {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        double delay = 0.0;  // seconds; infinity: the server stalls
        QUrl finalUrl;       // empty: the request's address
        HttpHeaders headers;
        std::optional<Failure> failure;  // a transport failure instead of an answer
    };
    static Reply reply(QByteArray body, int status = 200, double delay = 0.0) {
        Reply result;
        result.body = std::move(body);
        result.status = status;
        result.delay = delay;
        return result;
    }
    struct Sent {
        QUrl url;
        double at = 0;
        HttpRequest request;
    };
    using Script = std::function<Reply(const HttpRequest&)>;

    ScriptedFetch(Clock& clock, Script script) : clock_(clock), script_(std::move(script)) {}

    HttpFetch fetch() {
        return [this](HttpRequest request, qint64 maxBytes, CancelToken token) {
            return answer(std::move(request), maxBytes, std::move(token));
        };
    }
    const QList<Sent>& sent() const { return sent_; }
    QList<QUrl> urls() const {
        QList<QUrl> result;
        for (const Sent& one : sent_)
            result.append(one.url);
        return result;
    }
    int count(const QString& pathPrefix) const {
        int result = 0;
        for (const Sent& one : sent_)
            result += one.url.path().startsWith(pathPrefix) ? 1 : 0;
        return result;
    }

    static constexpr double stall = std::numeric_limits<double>::infinity();

private:
    Task<Outcome<HttpBody>> answer(HttpRequest request, qint64 maxBytes, CancelToken token) {
        sent_.append(Sent{request.url, clock_.now(), request});
        const Reply reply = script_(request);
        if (reply.delay > 0) {
            const double delay = reply.delay == stall ? 1e9 : reply.delay;
            Task<Outcome<Done>> waiting = clock_.sleep(delay, token);
            const Outcome<Done> waited = co_await waiting;
            if (!waited)
                co_return waited.propagate<HttpBody>();
        }
        if (token.isCancelled())
            co_return Cancelled{};
        if (reply.failure)
            co_return *reply.failure;
        if (reply.body.size() > maxBytes)
            co_return Failure::url(UrlError::dataLengthExceedsMaximum);
        HttpBody body;
        body.response.isHTTP = true;
        body.response.status = reply.status;
        body.response.headers = reply.headers;
        body.response.finalUrl = reply.finalUrl.isEmpty() ? request.url : reply.finalUrl;
        body.data = reply.body;
        co_return body;
    }

    Clock& clock_;
    Script script_;
    QList<Sent> sent_;
};

}  // namespace orvanta::test
