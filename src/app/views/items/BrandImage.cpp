#include "app/views/items/BrandImage.h"

#include "app/views/geometry/BrandMarkGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace orvanta {

namespace Mark = ViewGeometry::BrandMark;

namespace {

QColor toColor(const ViewGeometry::SrgbColour& colour) {
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue));
}

}  // namespace

QImage renderBrandImage(int pixelSize) {
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const QRectF& capsule : Mark::capsules(pixelSize)) {
        QLinearGradient gradient(capsule.topLeft(), capsule.bottomLeft());
        gradient.setColorAt(0, toColor(Mark::topColour));
        gradient.setColorAt(1, toColor(Mark::bottomColour));
        painter.setBrush(gradient);
        const double radius = std::min(capsule.width(), capsule.height()) / 2.0;
        painter.drawRoundedRect(capsule, radius, radius);
    }
    return image;
}

QIcon trayBrandIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32}) {
        icon.addPixmap(QPixmap::fromImage(renderBrandImage(size)));
        QImage dense = renderBrandImage(2 * size);
        dense.setDevicePixelRatio(2.0);
        icon.addPixmap(QPixmap::fromImage(dense));
    }
    return icon;
}

}  // namespace orvanta
