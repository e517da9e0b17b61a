/*
 * Keeps the player area's size and derives each measure on demand by running
 * ViewGeometry::playerLayout on the current width and height. Nothing is cached, so every getter
 * recomputes the whole layout from both sizes.
 */
#include "app/views/PlayerAreaLayout.h"

#include "app/views/geometry/PlayerLayout.h"

namespace orvanta {

namespace {

ViewGeometry::PlayerLayout layoutOf(qreal width, qreal height) {
    return ViewGeometry::playerLayout(QSizeF(width, height));
}

}  // namespace

void PlayerAreaLayout::setAreaWidth(qreal width) {
    // qFuzzyCompare treats nearly equal values as equal, so tiny resize jitter emits no changed().
    if (qFuzzyCompare(width, width_))
        return;
    width_ = width;
    emit changed();
}

void PlayerAreaLayout::setAreaHeight(qreal height) {
    if (qFuzzyCompare(height, height_))
        return;
    height_ = height;
    // A single changed() signal covers every measure, so QML rereads all of them.
    emit changed();
}

qreal PlayerAreaLayout::spacing() const {
    return layoutOf(width_, height_).spacing;
}

qreal PlayerAreaLayout::padding() const {
    return layoutOf(width_, height_).horizontalPadding;
}

qreal PlayerAreaLayout::artworkEdge() const {
    return layoutOf(width_, height_).artworkEdge;
}

qreal PlayerAreaLayout::titleSize() const {
    return layoutOf(width_, height_).titleFontSize;
}

qreal PlayerAreaLayout::titleMinimumScale() const {
    return ViewGeometry::PlayerLayout::titleMinimumScale;
}

qreal PlayerAreaLayout::subtitleSize() const {
    return layoutOf(width_, height_).subtitleFontSize;
}

}  // namespace orvanta
