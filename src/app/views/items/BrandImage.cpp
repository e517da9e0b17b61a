/*
 * Paints the brand mark with QPainter, giving each capsule a top-to-bottom gradient from the
 * shared geometry. renderBrandImage rasterises the still mark into a transparent square, and
 * trayBrandIcon gathers those pictures at several sizes into one icon.
 */
#include "app/views/items/BrandImage.h"

#include "app/views/geometry/BrandMarkGeometry.h"
#include "app/views/items/PaintedNode.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace orvanta {

namespace Mark = ViewGeometry::BrandMark;

void paintBrandMark(QPainter& painter, double size, std::optional<double> phase) {
    painter.setPen(Qt::NoPen);
    for (const QRectF& capsule : Mark::capsules(size, phase)) {
        QLinearGradient gradient(capsule.topLeft(), capsule.bottomLeft());
        gradient.setColorAt(0, PaintedNode::toQColor(Mark::topColour));
        gradient.setColorAt(1, PaintedNode::toQColor(Mark::bottomColour));
        painter.setBrush(gradient);
        // Half the narrower side makes both ends full semicircles.
        const double radius = std::min(capsule.width(), capsule.height()) / 2.0;
        painter.drawRoundedRect(capsule, radius, radius);
    }
}

QImage renderBrandImage(int pixelSize) {
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to leave everything outside the
    // capsules transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBrandMark(painter, pixelSize);
    return image;
}

QIcon trayBrandIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32}) {
        icon.addPixmap(QPixmap::fromImage(renderBrandImage(size)));
        QImage dense = renderBrandImage(2 * size);
        // The ratio of 2 gives this image the same logical size as the plain one, so QIcon can
        // pick it for high-density screens.
        dense.setDevicePixelRatio(2.0);
        icon.addPixmap(QPixmap::fromImage(dense));
    }
    return icon;
}

}  // namespace orvanta
