#pragma once

#include "app/views/items/ShownFrameTimer.h"
#include "platform/Clock.h"

#include <QQuickItem>

#include <optional>

class QSGGeometryNode;

namespace orvanta {

namespace test {
struct ViewItemsAccess;
}

// The brand mark, as wide as the item and square (the implicit height
// follows the width), centred vertically. Still, unless animated: then its
// capsules breathe at most 24 times a second while it is on screen. Reduced
// motion keeps it still. One geometry node draws it, or one painted picture
// where the renderer takes no geometry.
class BrandMarkItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool animated READ isAnimated WRITE setAnimated NOTIFY animatedChanged)
    Q_PROPERTY(
        bool reduceMotion READ reducesMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    static constexpr double frameInterval = 1.0 / 24.0;

    explicit BrandMarkItem(QQuickItem* parent = nullptr);
    ~BrandMarkItem() override;

    bool isAnimated() const { return animated_; }
    void setAnimated(bool animated);
    bool reducesMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    // The clock the breathing follows; the system clock unless set.
    void setClock(Clock& clock) { frames_.setClock(clock); }

signals:
    void animatedChanged();
    void reduceMotionChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    friend struct test::ViewItemsAccess;

    void takeFrame();
    void updateFrames();
    // The mark's square, centred vertically in the item.
    QRectF markArea() const;
    QSGGeometryNode* meshNode(QSGGeometryNode* node);

    bool animated_ = false;
    bool reduceMotion_ = false;
    // None while still.
    std::optional<double> phase_;
    ShownFrameTimer frames_;
};

}  // namespace orvanta
