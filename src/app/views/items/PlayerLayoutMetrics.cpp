/*
 * Holds the player layout for QML and recomputes it only when the area size actually changes.
 */
#include "app/views/items/PlayerLayoutMetrics.h"

namespace orvanta {

PlayerLayoutMetrics::PlayerLayoutMetrics(QObject* parent)
    : QObject(parent), layout_(ViewGeometry::playerLayout(areaSize_)) {}

void PlayerLayoutMetrics::setAreaSize(QSizeF size) {
    if (size == areaSize_)
        return;
    areaSize_ = size;
    layout_ = ViewGeometry::playerLayout(size);
    emit layoutChanged();
}

}  // namespace orvanta
