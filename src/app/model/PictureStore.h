#pragma once

#include "platform/Cancellation.h"
#include "platform/Lifetime.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvanta {

// The decoded pictures the windows show (station pictures, covers, personal
// photos), by address. Missing ones are loaded through the image loader and
// decoded off the main thread; at most `capacity` are kept, the oldest stored
// going first. Each picture remembers the artwork revision it was loaded at,
// so that a refresh (a higher revision) loads everything once more, while a
// failed reload keeps the picture already shown. Main thread only.
class PictureStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 version READ version NOTIFY changed)

public:
    // The picture's bytes; `refresh` asks past any cached copy.
    using ImageLoad = std::function<Task<Outcome<QByteArray>>(QUrl, bool refresh, CancelToken)>;

    static constexpr int capacity = 96;

    explicit PictureStore(ImageLoad load, QObject* parent = nullptr);
    ~PictureStore() override;

    // The picture stored for `address`; never starts a load.
    std::optional<QImage> picture(const std::optional<QUrl>& address) const;
    // The program's own picture for when there is no other.
    const QImage& fallback() const { return fallback_; }
    // Raised by one after every stored picture.
    qint64 version() const { return version_; }
    // Addresses from the oldest stored to the newest.
    const QList<QUrl>& insertionOrder() const { return insertionOrder_; }
    bool isLoading(const QUrl& address) const { return pending_.contains(address); }

    // Starts loading `address` unless it is loaded or loading at `revision`;
    // a load at another revision is cancelled first. None does nothing.
    void load(const std::optional<QUrl>& address, qint64 revision);
    // Loads every address as `load` does, then waits until each of their
    // loads has ended.
    Task<Done> reloadAll(QList<QUrl> addresses, qint64 revision);

signals:
    // After every stored picture.
    void changed();

private:
    struct Pending {
        qint64 revision = 0;
        quint64 serial = 0;  // tells this load from a later one of the address
        CancelSource cancel;
        Task<Done> task;
    };

    Task<Done> fetch(QUrl address, qint64 revision, quint64 serial, CancelToken token);
    void store(const QUrl& address, const QImage& image, qint64 revision);

    ImageLoad load_;
    QImage fallback_;
    QHash<QUrl, QImage> images_;
    QList<QUrl> insertionOrder_;
    QHash<QUrl, qint64> revisions_;
    QHash<QUrl, Pending> pending_;
    quint64 nextSerial_ = 0;
    qint64 version_ = 0;
    // One thread: pictures are decoded one at a time, never on the main thread.
    QThreadPool decoder_;
    Lifetime lifetime_;
};

}  // namespace orvanta
