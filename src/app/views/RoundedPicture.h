#pragma once

#include "app/model/PictureStore.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QVariant>

namespace orvanta {

// A picture filling its frame (cropped, not squeezed), clipped to a rounded
// rectangle: station pictures and covers from the picture store by address,
// or a picture given directly (the editor's preview). Without either it
// shows the store's fallback picture. Drawn with QPainter, so it looks the
// same on every scene-graph backend, and redrawn only when its picture
// changes.
class RoundedPicture : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(
        orvanta::PictureStore* pictures READ pictures WRITE setPictures NOTIFY picturesChanged)
    Q_PROPERTY(QUrl address READ address WRITE setAddress NOTIFY addressChanged)
    // A picture given directly; anything else (undefined, null) is none.
    Q_PROPERTY(QVariant image READ imageValue WRITE setImageValue NOTIFY imageChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RoundedPicture(QQuickItem* parent = nullptr);

    PictureStore* pictures() const { return pictures_; }
    void setPictures(PictureStore* pictures);
    QUrl address() const { return address_; }
    void setAddress(const QUrl& address);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QVariant imageValue() const { return image_.isNull() ? QVariant() : QVariant(image_); }
    void setImageValue(const QVariant& value) { setImage(value.value<QImage>()); }
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

    // The picture drawn now.
    QImage shownPicture() const;

    void paint(QPainter* painter) override;

signals:
    void picturesChanged();
    void addressChanged();
    void imageChanged();
    void radiusChanged();

private:
    void storeChanged();

    QPointer<PictureStore> pictures_;
    QUrl address_;
    QImage image_;
    qreal radius_ = 0;
    qint64 shownKey_ = 0;
};

}  // namespace orvanta
