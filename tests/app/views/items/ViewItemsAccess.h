#pragma once

#include "app/views/items/RoundedRectMesh.h"

#include <QList>
#include <QRectF>
#include <QSGGeometryNode>
#include <QtGlobal>

#include <algorithm>
#include <memory>

namespace orvanta::test {

// The geometry node an item would hand a renderer that draws geometry now
// (the tests' software renderer is shown a picture instead), for tests to
// look at what it draws.
struct ViewItemsAccess {
    template <typename Item>
    static std::unique_ptr<QSGGeometryNode> meshNode(Item& item) {
        return std::unique_ptr<QSGGeometryNode>(item.meshNode(nullptr));
    }
};

// The rectangles drawn in `node`, each read back as the outline midway
// through its soft edge.
inline QList<QRectF> drawnRects(const QSGGeometryNode& node) {
    const QSGGeometry& geometry = *node.geometry();
    const auto* vertices = geometry.vertexDataAsColoredPoint2D();
    QList<QRectF> rects;
    for (int first = 0; first < geometry.vertexCount(); first += RoundedRectMesh::verticesPerRect) {
        auto bounds = [&](int from) {
            float left = vertices[from].x, right = left, top = vertices[from].y, bottom = top;
            for (int i = from; i < from + RoundedRectMesh::outlinePoints; ++i) {
                left = std::min(left, vertices[i].x);
                right = std::max(right, vertices[i].x);
                top = std::min(top, vertices[i].y);
                bottom = std::max(bottom, vertices[i].y);
            }
            return QRectF(QPointF(left, top), QPointF(right, bottom));
        };
        const QRectF inner = bounds(first);
        const QRectF outer = bounds(first + RoundedRectMesh::outlinePoints);
        rects << QRectF(
            QPointF((inner.left() + outer.left()) / 2, (inner.top() + outer.top()) / 2),
            QPointF((inner.right() + outer.right()) / 2, (inner.bottom() + outer.bottom()) / 2));
    }
    return rects;
}

}  // namespace orvanta::test
