/*
 * Each setter stores its input and calls storeChanged(), which works out the picture to show and
 * schedules a repaint only when its cache key differs from the last one drawn. paint() draws that
 * picture scaled to cover the item and clipped to a rounded rectangle. A directly given image
 * takes precedence over the store.
 */
#include "app/views/RoundedPicture.h"

#include "app/model/PictureStore.h"

#include <QPainter>
#include <QPainterPath>

namespace orvanta {

RoundedPicture::RoundedPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RoundedPicture::setPictures(PictureStore* pictures) {
    if (pictures == pictures_)
        return;
    // Dropping every connection from the old store stops its changes from reaching this item.
    if (pictures_)
        disconnect(pictures_, nullptr, this, nullptr);
    pictures_ = pictures;
    if (pictures_)
        connect(pictures_, &PictureStore::changed, this, &RoundedPicture::storeChanged);
    storeChanged();
    emit picturesChanged();
}

void RoundedPicture::setAddress(const QUrl& address) {
    if (address == address_)
        return;
    address_ = address;
    storeChanged();
    emit addressChanged();
}

void RoundedPicture::setImage(const QImage& image) {
    // Images are compared by cache key, so setting a copy of the current image does nothing.
    if (image.cacheKey() == image_.cacheKey())
        return;
    image_ = image;
    storeChanged();
    emit imageChanged();
}

void RoundedPicture::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, radius_))
        return;
    radius_ = radius;
    update();
    emit radiusChanged();
}

QImage RoundedPicture::shownPicture() const {
    if (!image_.isNull())
        return image_;
    if (!pictures_)
        return {};
    // An empty address is passed to the store as no address at all.
    const std::optional<QUrl> address =
        address_.isEmpty() ? std::nullopt : std::optional<QUrl>(address_);
    // When the store has no picture for the address, its fallback is shown.
    return pictures_->picture(address).value_or(pictures_->fallback());
}

// The store changes for every picture it stores; this one redraws only when
// its own picture is another one.
void RoundedPicture::storeChanged() {
    const qint64 key = shownPicture().cacheKey();
    if (key == shownKey_)
        return;
    shownKey_ = key;
    update();
}

void RoundedPicture::paint(QPainter* painter) {
    const QImage picture = shownPicture();
    if (picture.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF frame(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(frame, radius_, radius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    // Fill the frame, cropping the longer side around the centre.
    const QSizeF scaled =
        QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    // For a 200×100 picture in an 80×80 frame, scaled is 160×80 and the target starts at x = -40,
    // so 40 pixels are cut from each side.
    const QRectF target((frame.width() - scaled.width()) / 2,
                        (frame.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter->drawImage(target, picture);
}

}  // namespace orvanta
