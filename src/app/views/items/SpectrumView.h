#pragma once

#include "app/views/items/ShownFrameTimer.h"
#include "app/views/items/SpectrumSource.h"
#include "spectrum/SpectrumLevels.h"

#include <QQuickItem>

#include <optional>

class QPainter;
class QSGGeometryNode;

namespace orvanta {

namespace test {
struct ViewItemsAccess;
}

// The live spectrum: 72 bars across the item, coloured by a gradient from
// left to right, drawn as one geometry node (or one painted picture where the
// renderer takes no geometry). While active (playing) and on screen it takes
// a frame from its source at most 24 times a second, or once a second when
// motion is reduced; otherwise it draws nothing new, and when inactive its
// bars rest on the floor.
class SpectrumView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(orvanta::SpectrumSource* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(
        bool reduceMotion READ reducesMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    static constexpr double frameInterval = 1.0 / 24.0;
    static constexpr double reducedFrameInterval = 1.0;

    explicit SpectrumView(QQuickItem* parent = nullptr);
    ~SpectrumView() override;

    SpectrumSource* source() const { return source_; }
    void setSource(SpectrumSource* source);
    bool isActive() const { return active_; }
    void setActive(bool active);
    bool reducesMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);

signals:
    void sourceChanged();
    void activeChanged();
    void reduceMotionChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    friend struct test::ViewItemsAccess;

    void takeFrame();
    void restOnTheFloor();
    void updateFrames();
    QSGGeometryNode* meshNode(QSGGeometryNode* node);
    void paintBars(QPainter& painter) const;

    // Not a QPointer: that reads null already while `destroyed` is sent,
    // and the view must still see the change then.
    SpectrumSource* source_ = nullptr;
    QMetaObject::Connection sourceGone_;
    bool active_ = false;
    bool reduceMotion_ = false;
    std::optional<SpectrumLevels> levels_;
    ShownFrameTimer frames_;
};

}  // namespace orvanta
