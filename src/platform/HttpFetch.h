#pragma once

#include "platform/Cancellation.h"
#include "platform/HttpSession.h"
#include "platform/HttpTypes.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <initializer_list>
#include <utility>

namespace orvanta {

// One bounded GET, as the outside-service clients send it: the whole body or
// a failure (more than `maxBytes` fails with dataLengthExceedsMaximum). The
// program sends through an HttpSession; unit tests answer from a script.
using HttpFetch =
    std::function<Task<Outcome<HttpBody>>(HttpRequest request, qint64 maxBytes, CancelToken)>;

// Fetches through `session`, which must outlive the function.
inline HttpFetch fetchThrough(HttpSession& session) {
    return [&session](HttpRequest request, qint64 maxBytes, CancelToken token) {
        return session.fetch(std::move(request), maxBytes, std::move(token));
    };
}

// `base` with the query items in this order, every name and value
// percent-encoded whole (so "&", "=" and "+" inside a value stay data).
inline QUrl withQuery(QUrl base, std::initializer_list<std::pair<QString, QString>> items) {
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    base.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
    return base;
}

}  // namespace orvanta
