#include "app/model/PictureStore.h"

#include "artwork/BackgroundWork.h"
#include "platform/Failure.h"

#include <QBuffer>
#include <QImageReader>

namespace orvanta {

namespace {

// Large enough for the biggest artwork the windows draw.
constexpr int fallbackSize = 512;

QImage fallbackPicture() {
    QImageReader reader(QStringLiteral(":/orvanta/pictures/StationFallback.svg"));
    reader.setScaledSize(QSize(fallbackSize, fallbackSize));
    QImage image = reader.read();
    if (image.isNull()) {
        // Without the resource a plain dark square still keeps the layout.
        image = QImage(fallbackSize, fallbackSize, QImage::Format_RGB32);
        image.fill(QColor(0x1c, 0x1f, 0x2b));
    }
    return image;
}

Outcome<QImage> decodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return Failure::url(UrlError::cannotDecodeContentData, reader.errorString());
    return image;
}

}  // namespace

PictureStore::PictureStore(ImageLoad load, QObject* parent)
    : QObject(parent), load_(std::move(load)), fallback_(fallbackPicture()) {
    decoder_.setMaxThreadCount(1);
}

PictureStore::~PictureStore() {
    lifetime_.end();
    for (Pending& pending : pending_)
        pending.cancel.cancel();
    decoder_.waitForDone();
}

std::optional<QImage> PictureStore::picture(const std::optional<QUrl>& address) const {
    if (!address)
        return std::nullopt;
    const auto found = images_.constFind(*address);
    if (found == images_.constEnd())
        return std::nullopt;
    return *found;
}

void PictureStore::load(const std::optional<QUrl>& address, qint64 revision) {
    if (!address || address->isEmpty())
        return;
    const QUrl url = *address;
    const auto loaded = revisions_.constFind(url);
    if (loaded != revisions_.constEnd() && *loaded == revision)
        return;
    if (auto running = pending_.find(url); running != pending_.end()) {
        if (running->revision == revision)
            return;
        // A newer refresh wins; the older load's answer is dropped.
        CancelSource older = running->cancel;
        pending_.erase(running);
        older.cancel();
    }
    const quint64 serial = ++nextSerial_;
    Pending entry;
    entry.revision = revision;
    entry.serial = serial;
    const CancelToken token = entry.cancel.token();
    pending_.insert(url, entry);
    // The load may end before it returns (a picture already in memory), so
    // the task is filed only if its entry is still the one it belongs to.
    Task<Done> task = fetch(url, revision, serial, token);
    if (auto running = pending_.find(url); running != pending_.end() && running->serial == serial)
        running->task = std::move(task);
}

Task<Done> PictureStore::reloadAll(QList<QUrl> addresses, qint64 revision) {
    co_await tieTo(lifetime_);
    for (const QUrl& address : addresses)
        load(address, revision);
    for (const QUrl& address : addresses) {
        const auto running = pending_.constFind(address);
        if (running == pending_.constEnd())
            continue;
        Task<Done> task = running->task;
        co_await task;
    }
    co_return Done{};
}

Task<Done> PictureStore::fetch(QUrl address, qint64 revision, quint64 serial, CancelToken token) {
    co_await tieTo(lifetime_);
    // A revision above 0 means the listener asked for a refresh: cached
    // bytes are not trusted then.
    Task<Outcome<QByteArray>> loading = load_(address, revision > 0, token);
    const Outcome<QByteArray> bytes = co_await loading;
    std::optional<QImage> image;
    if (bytes) {
        Task<Outcome<QImage>> decoding = runInBackground<QImage>(
            decoder_, this, [data = *bytes] { return decodePicture(data); }, token);
        const Outcome<QImage> decoded = co_await decoding;
        if (decoded)
            image = *decoded;
    }
    const auto running = pending_.find(address);
    if (running == pending_.end() || running->serial != serial)
        co_return Done{};
    pending_.erase(running);
    // A failed load keeps the picture already shown.
    if (image)
        store(address, *image, revision);
    co_return Done{};
}

void PictureStore::store(const QUrl& address, const QImage& image, qint64 revision) {
    if (!images_.contains(address)) {
        while (insertionOrder_.size() >= capacity) {
            const QUrl oldest = insertionOrder_.takeFirst();
            images_.remove(oldest);
            revisions_.remove(oldest);
        }
        insertionOrder_.append(address);
    }
    images_.insert(address, image);
    revisions_.insert(address, revision);
    ++version_;
    emit changed();
}

}  // namespace orvanta
