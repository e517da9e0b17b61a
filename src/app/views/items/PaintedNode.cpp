#include "app/views/items/PaintedNode.h"

#include "app/views/items/ViewLogging.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>

namespace orvanta::PaintedNode {

bool drawsGeometry(const QQuickWindow& window) {
    // Only the renderer over Qt's graphics abstraction (OpenGL, Vulkan and
    // the like) takes custom geometry; the software and OpenVG ones do not.
    const QSGRendererInterface* renderer = window.rendererInterface();
    return renderer && QSGRendererInterface::isApiRhiBased(renderer->graphicsApi());
}

QSGNode* update(QQuickItem& item, QSGNode* old, const QRectF& area, const Painting& paint) {
    auto* node = static_cast<QSGImageNode*>(old);
    QQuickWindow& window = *item.window();
    const double dpr = window.effectiveDevicePixelRatio();
    // Whole device pixels, so that each pixel of the picture covers one on
    // screen, even where the area's edges fall between them.
    const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
    if (pixels.isEmpty()) {
        // Deleting a node takes it out of the scene as well.
        delete node;
        return nullptr;
    }
    QImage picture(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.translate(-pixels.topLeft());
        painter.scale(dpr, dpr);
        paint(painter);
    }
    if (!node) {
        qCDebug(lcViews) << item.metaObject()->className()
                         << "shown as a painted picture: the renderer takes no geometry";
        node = window.createImageNode();
        // Each new texture then replaces and frees the one before.
        node->setOwnsTexture(true);
        // Sharp when drawn pixel for pixel, smooth when the item is scaled.
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window.createTextureFromImage(picture));
    node->setSourceRect(QRectF(QPointF(), QSizeF(pixels.size())));
    node->setRect(QRectF(QPointF(pixels.topLeft()) / dpr, QSizeF(pixels.size()) / dpr));
    return node;
}

QColor toQColor(const ViewGeometry::SrgbColour& colour) {
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue));
}

}  // namespace orvanta::PaintedNode
