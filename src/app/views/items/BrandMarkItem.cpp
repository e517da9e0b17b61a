/*
 * A Qt Quick item that draws the brand mark, either as one vertex-coloured geometry node or as a
 * painted picture where the renderer takes no geometry. The ShownFrameTimer calls takeFrame, which
 * sets phase_ from the timer's clock and asks for a repaint; updatePaintNode then builds the
 * capsules at that phase. setAnimated and setReduceMotion both pass through updateFrames, which
 * tells the timer whether ticks are wanted and clears the phase once it stops, so the mark settles
 * still.
 */
#include "app/views/items/BrandMarkItem.h"

#include "app/views/geometry/BrandMarkGeometry.h"
#include "app/views/items/BrandImage.h"
#include "app/views/items/PaintedNode.h"
#include "app/views/items/RoundedRectMesh.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>

namespace orvanta {

namespace Mark = ViewGeometry::BrandMark;

BrandMarkItem::BrandMarkItem(QQuickItem* parent)
    : QQuickItem(parent), frames_(*this, [this] { takeFrame(); }) {
    setFlag(ItemHasContents);
    frames_.setInterval(frameInterval);
}

BrandMarkItem::~BrandMarkItem() = default;

void BrandMarkItem::setAnimated(bool animated) {
    if (animated_ == animated)
        return;
    animated_ = animated;
    updateFrames();
    emit animatedChanged();
}

void BrandMarkItem::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce)
        return;
    reduceMotion_ = reduce;
    updateFrames();
    emit reduceMotionChanged();
}

void BrandMarkItem::updateFrames() {
    frames_.setWanted(animated_ && !reduceMotion_);
    // The phase is cleared whenever ticks are not running, including while the item is hidden. The
    // next first tick sets a fresh phase at once.
    if (!frames_.isRunning() && phase_) {
        phase_.reset();
        update();
    }
}

void BrandMarkItem::takeFrame() {
    phase_ = Mark::phaseAt(frames_.clock().wallNow());
    update();
}

void BrandMarkItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Keeps the implicit height equal to the width, so that by default the item is square.
    if (newGeometry.width() != oldGeometry.width())
        setImplicitHeight(newGeometry.width());
    // Any size change needs a redraw, because the capsules scale with the width.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* BrandMarkItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (!PaintedNode::drawsGeometry(*window()))
        return PaintedNode::update(*this, old, markArea(), [this](QPainter& painter) {
            painter.translate(markArea().topLeft());
            paintBrandMark(painter, width(), phase_);
        });
    return meshNode(static_cast<QSGGeometryNode*>(old));
}

QRectF BrandMarkItem::markArea() const {
    return QRectF(0, (height() - width()) / 2.0, width(), width());
}

QSGGeometryNode* BrandMarkItem::meshNode(QSGGeometryNode* node) {
    if (!node) {
        node = new QSGGeometryNode;
        // The geometry is sized once for all capsules, and later passes only rewrite its vertices.
        node->setGeometry(RoundedRectMesh::makeGeometry(Mark::capsuleCount).release());
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // The soft edge is one device pixel wide: at a ratio of 2 that is 0.5 points.
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const double edge = width();
    const QPointF origin = markArea().topLeft();
    const auto capsules = Mark::capsules(edge, phase_);
    for (int i = 0; i < Mark::capsuleCount; ++i) {
        // The capsules are computed from (0, 0) and moved into markArea, which centres the mark
        // vertically.
        const QRectF capsule = capsules[std::size_t(i)].translated(origin);
        RoundedRectMesh::write(
            *node->geometry(), i, capsule, std::min(capsule.width(), capsule.height()) / 2.0,
            1.0 / dpr, [capsule](QPointF point) { return Mark::colourAt(point.y(), capsule); });
    }
    // Without this mark the renderer keeps the previous vertices.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

}  // namespace orvanta
