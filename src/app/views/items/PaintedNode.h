#pragma once

#include "app/views/geometry/SrgbColour.h"

#include <QColor>

#include <functional>

class QPainter;
class QQuickItem;
class QQuickWindow;
class QRectF;
class QSGNode;

// Items that draw their own geometry nodes are seen only through a graphics
// API: Qt Quick's software renderer (machines without OpenGL, screenshots
// under Xvfb) leaves such nodes out without a word. There an item paints its
// shapes into a picture instead and shows that in one image node, repainted
// only when the item asks for an update, so its frame limits hold unchanged.
namespace orvanta::PaintedNode {

// Whether `window`'s renderer draws custom geometry nodes.
bool drawsGeometry(const QQuickWindow& window);

// Paints in the item's own coordinates (points), antialiased, with no pen.
using Painting = std::function<void(QPainter& painter)>;

// `old` (a node made here before, or none) showing what `paint` draws within
// `area` (in the item's coordinates) at the item's window's pixel density;
// none while the area is empty.
QSGNode* update(QQuickItem& item, QSGNode* old, const QRectF& area, const Painting& paint);

// A colour of the designs as a painter takes it.
QColor toQColor(const ViewGeometry::SrgbColour& colour);

}  // namespace orvanta::PaintedNode
