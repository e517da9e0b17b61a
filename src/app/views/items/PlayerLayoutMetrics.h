/*
 * Exposes playerLayout to QML as read-only measures derived from one writable areaSize. Every
 * changing measure shares layoutChanged, which setAreaSize emits once per real change, so bindings
 * re-evaluate together. titleMinimumScale is constant.
 */
#pragma once

#include "app/views/geometry/PlayerLayout.h"

#include <QObject>
#include <QSizeF>

namespace orvanta {

// The player area's layout for QML: set `areaSize`, read the measures.
class PlayerLayoutMetrics : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY layoutChanged)
    Q_PROPERTY(double spacing READ spacing NOTIFY layoutChanged)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding NOTIFY layoutChanged)
    Q_PROPERTY(double artworkEdge READ artworkEdge NOTIFY layoutChanged)
    Q_PROPERTY(double titleFontSize READ titleFontSize NOTIFY layoutChanged)
    Q_PROPERTY(double titleMinimumScale READ titleMinimumScale CONSTANT)
    Q_PROPERTY(double subtitleFontSize READ subtitleFontSize NOTIFY layoutChanged)

public:
    explicit PlayerLayoutMetrics(QObject* parent = nullptr);

    QSizeF areaSize() const { return areaSize_; }
    void setAreaSize(QSizeF size);
    double spacing() const { return layout_.spacing; }
    double horizontalPadding() const { return layout_.horizontalPadding; }
    double artworkEdge() const { return layout_.artworkEdge; }
    double titleFontSize() const { return layout_.titleFontSize; }
    double titleMinimumScale() const { return ViewGeometry::PlayerLayout::titleMinimumScale; }
    double subtitleFontSize() const { return layout_.subtitleFontSize; }

signals:
    // One signal for areaSize and every measure, because all of them change together.
    void layoutChanged();

private:
    // Must be declared before layout_, because the constructor computes layout_ from it.
    QSizeF areaSize_;
    // Written only by the constructor and setAreaSize, always from areaSize_.
    ViewGeometry::PlayerLayout layout_;
};

}  // namespace orvanta
