/*
 * A Qt Quick item that draws the spectrum bars from the levels its source gives it. The setters
 * for source, active and reduced motion each end in updateFrames, which points the frame timer at
 * the source's clock, sets its interval, and asks for ticks only while the view is active and has
 * a source. Each tick runs takeFrame, which stores the current levels and schedules a repaint.
 * updatePaintNode then builds either a vertex-coloured mesh or a painted picture, both laid out by
 * Bars::bars from the item's size and levels_. Emptying levels_ through restOnTheFloor lays the
 * bars out with no levels.
 */
#include "app/views/items/SpectrumView.h"

#include "app/views/geometry/SpectrumBarGeometry.h"
#include "app/views/items/PaintedNode.h"
#include "app/views/items/RoundedRectMesh.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

namespace orvanta {

namespace Bars = ViewGeometry::SpectrumBars;

SpectrumView::SpectrumView(QQuickItem* parent)
    : QQuickItem(parent), frames_(*this, [this] { takeFrame(); }) {
    // Without this flag Qt Quick never calls updatePaintNode and nothing is drawn.
    setFlag(ItemHasContents);
    // A new view has no source and is inactive, so this only sets the interval and leaves the
    // timer unwanted.
    updateFrames();
}

SpectrumView::~SpectrumView() = default;

void SpectrumView::setSource(SpectrumSource* source) {
    if (source_ == source)
        return;
    // Drops the destroyed hook on the old source, so that source's later destruction cannot clear
    // the new one.
    disconnect(sourceGone_);
    // The frame timer runs on the source's clock, which may go with it.
    frames_.setWanted(false);
    source_ = source;
    if (source_)
        sourceGone_ = connect(source_, &QObject::destroyed, this, [this] { setSource(nullptr); });
    // Levels from the previous source are not shown under the new one.
    restOnTheFloor();
    updateFrames();
    emit sourceChanged();
}

void SpectrumView::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    // Only deactivation clears the bars; on activation they stay as they are until the next tick.
    if (!active_)
        restOnTheFloor();
    updateFrames();
    emit activeChanged();
}

void SpectrumView::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce)
        return;
    reduceMotion_ = reduce;
    updateFrames();
    emit reduceMotionChanged();
}

// The clock is set before the timer is wanted, so ticks run on the new source's clock. With no
// source the clock is left unchanged, but active_ && source_ is false, so no ticks are asked for.
void SpectrumView::updateFrames() {
    if (source_)
        frames_.setClock(source_->clock());
    frames_.setInterval(reduceMotion_ ? reducedFrameInterval : frameInterval);
    frames_.setWanted(active_ && source_);
}

void SpectrumView::takeFrame() {
    // Dereferences source_ without a check: ticks come only while the timer is wanted, which
    // updateFrames allows only with a source set.
    levels_ = source_->frameAt(source_->clock().now());
    update();
}

void SpectrumView::restOnTheFloor() {
    // Already empty: no repaint is scheduled.
    if (!levels_)
        return;
    levels_.reset();
    update();
}

void SpectrumView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The bars depend only on size(), so a move alone needs no repaint.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* SpectrumView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Where the window's renderer takes no geometry, the bars are painted with QPainter into a
    // PaintedNode instead of the mesh.
    if (!PaintedNode::drawsGeometry(*window()))
        return PaintedNode::update(*this, old, boundingRect(),
                                   [this](QPainter& painter) { paintBars(painter); });
    return meshNode(static_cast<QSGGeometryNode*>(old));
}

QSGGeometryNode* SpectrumView::meshNode(QSGGeometryNode* node) {
    // On first use the node gets a mesh sized for spectrumBarCount bars. The node owns both
    // geometry and material, so the scene graph deletes them with it.
    if (!node) {
        node = new QSGGeometryNode;
        node->setGeometry(RoundedRectMesh::makeGeometry(spectrumBarCount).release());
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // With no window the ratio falls back to 1.0. 1.0 / dpr is one device pixel in item units, for
    // example 0.5 at a ratio of 2.
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const double canvasWidth = width();
    // Colour depends on x over the whole item width, so the gradient spans all the bars rather
    // than each bar on its own.
    const RoundedRectMesh::Colouring colourAt = [canvasWidth](QPointF point) {
        return Bars::colourAt(point.x(), canvasWidth);
    };
    const auto bars = Bars::bars(size(), levels_);
    // Each bar i is rewritten in place in the same geometry; the vertex buffer is never rebuilt.
    for (int i = 0; i < spectrumBarCount; ++i) {
        const Bars::Bar& bar = bars[std::size_t(i)];
        RoundedRectMesh::write(*node->geometry(), i, bar.rect, bar.cornerRadius, 1.0 / dpr,
                               colourAt);
    }
    // Without this the renderer keeps the previous vertex data.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

void SpectrumView::paintBars(QPainter& painter) const {
    // The one gradient spans the canvas, as the mesh's vertex colours do.
    QLinearGradient gradient(0, 0, width(), 0);
    // These are the same end colours the mesh's colourAt runs between.
    gradient.setColorAt(0, PaintedNode::toQColor(Bars::leftColour));
    gradient.setColorAt(1, PaintedNode::toQColor(Bars::rightColour));
    painter.setBrush(gradient);
    // Same rectangles and radii as the mesh, so both paths draw the same bars.
    for (const Bars::Bar& bar : Bars::bars(size(), levels_))
        painter.drawRoundedRect(bar.rect, bar.cornerRadius, bar.cornerRadius);
}

}  // namespace orvanta
