#pragma once

// An image source for the picture store whose answers the test gives:
// every request waits until answered, and each is recorded with its refresh
// flag and whether it was cancelled.

#include "platform/Cancellation.h"
#include "platform/Failure.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QUrl>

#include <memory>
#include <vector>

namespace orvanta::test {

// A small real PNG of one colour.
inline QByteArray pngOf(QColor colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class FakeImages {
public:
    struct Request {
        QUrl address;
        bool refresh = false;
        Completion<Outcome<QByteArray>> completion;
        CancelRegistration registration;
        bool cancelled = false;
    };

    // The store's image source over this fake.
    auto source() {
        return [this](QUrl address, bool refresh, CancelToken token) {
            auto request = std::make_shared<Request>();
            request->address = address;
            request->refresh = refresh;
            std::weak_ptr<Request> weak = request;
            request->registration = token.onCancel([weak] {
                if (auto cancelled = weak.lock()) {
                    cancelled->cancelled = true;
                    cancelled->completion.complete(Cancelled{});
                }
            });
            requests.push_back(request);
            if (answerAtOnce)
                request->completion.complete(*answerAtOnce);
            return request->completion.task();
        };
    }

    // Answers the oldest open request for `address`; false when none is open.
    bool answer(const QUrl& address, Outcome<QByteArray> outcome) {
        for (auto& request : requests) {
            if (request->address == address && !request->completion.isDone()) {
                request->completion.complete(std::move(outcome));
                return true;
            }
        }
        return false;
    }
    int count(const QUrl& address) const {
        int n = 0;
        for (const auto& request : requests)
            n += request->address == address ? 1 : 0;
        return n;
    }

    std::vector<std::shared_ptr<Request>> requests;
    // When set, every request is answered with it at once.
    std::optional<Outcome<QByteArray>> answerAtOnce;
};

inline Failure imageMissing() {
    return Failure::url(UrlError::resourceUnavailable);
}

}  // namespace orvanta::test
