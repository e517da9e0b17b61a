/*
 * Declares the size-to-measures object for QML: its two writable sizes feed every derived measure,
 * and one changed signal notifies all of them, since a change in either size may alter any
 * measure. titleMinimumScale does not depend on the size.
 */
#pragma once

#include <QObject>

namespace orvanta {

// The player area's measures for QML: set the area's size, read the sizes
// of its parts (see ViewGeometry::playerLayout).
class PlayerAreaLayout final : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal areaWidth READ areaWidth WRITE setAreaWidth NOTIFY changed)
    Q_PROPERTY(qreal areaHeight READ areaHeight WRITE setAreaHeight NOTIFY changed)
    Q_PROPERTY(qreal spacing READ spacing NOTIFY changed)
    Q_PROPERTY(qreal padding READ padding NOTIFY changed)
    Q_PROPERTY(qreal artworkEdge READ artworkEdge NOTIFY changed)
    Q_PROPERTY(qreal titleSize READ titleSize NOTIFY changed)
    Q_PROPERTY(qreal titleMinimumScale READ titleMinimumScale CONSTANT)
    Q_PROPERTY(qreal subtitleSize READ subtitleSize NOTIFY changed)

public:
    using QObject::QObject;

    qreal areaWidth() const { return width_; }
    void setAreaWidth(qreal width);
    qreal areaHeight() const { return height_; }
    void setAreaHeight(qreal height);
    qreal spacing() const;
    qreal padding() const;
    qreal artworkEdge() const;
    qreal titleSize() const;
    qreal titleMinimumScale() const;
    qreal subtitleSize() const;

signals:
    // Emitted when either size changes; it is the notify signal of every property except
    // titleMinimumScale.
    void changed();

private:
    // Both sizes start at 0 until QML sets them, so the first measures are computed for an empty
    // area.
    qreal width_ = 0;
    qreal height_ = 0;
};

}  // namespace orvanta
