#pragma once

#include "app/views/geometry/BrandMarkGeometry.h"
#include "spectrum/SpectrumLevels.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvanta::test {

// A shot of the pixel tests' scene (ItemsScene.h), read in points whatever
// its pixel density, and what every renderer must show in it. The checks
// record their failures in the running test function.
class ItemsShot {
public:
    explicit ItemsShot(const QImage& shot)
        : image_(shot.convertToFormat(QImage::Format_RGB32)), dpr_(shot.devicePixelRatio()) {}

    QSize sizeInPoints() const { return (QSizeF(image_.size()) / dpr_).toSize(); }
    QColor at(double x, double y) const { return image_.pixelColor(int(x * dpr_), int(y * dpr_)); }
    // Nothing drawn there: the white window shows through.
    bool isBlank(double x, double y) const { return at(x, y) == QColor(Qt::white); }
    bool isNear(double x, double y, QColor expected, int tolerance = 12) const {
        const QColor actual = at(x, y);
        return std::abs(actual.red() - expected.red()) <= tolerance &&
               std::abs(actual.green() - expected.green()) <= tolerance &&
               std::abs(actual.blue() - expected.blue()) <= tolerance;
    }

    // The spectrum's bars stand at `levels`, or rest on the floor without.
    void checkSpectrumBars(const std::optional<SpectrumLevels>& levels) const {
        // The view sits at (20, 20), 720 by 100: bar i covers x 20 + 10 i to
        // 25.3 + 10 i and reaches 100 times its level (at least 2) up from
        // y 120.
        for (const int bar : {0, 10, 35, 60, 71}) {
            const QString name = QString::number(bar);
            const int middle = 20 + 10 * bar + 2;
            const double level = levels ? (*levels)[std::size_t(bar)] : 0.0;
            const double height = std::max(100.0 * level, 2.0);
            const int top = int(std::ceil(120 - height));
            QVERIFY2(!isBlank(middle, 119), qPrintable("foot of bar " + name));
            if (height > 6) {
                QVERIFY2(!isBlank(middle, top + 3), qPrintable("top of bar " + name));
            }
            QVERIFY2(isBlank(middle, top - 2), qPrintable("above bar " + name));
            // The gap after each bar stays empty.
            QVERIFY2(isBlank(20 + 10 * bar + 8, 119), qPrintable("gap after bar " + name));
        }
    }

    // Of a ramp: the colours at each end, rounded from the sRGB values of
    // the design.
    void checkSpectrumGradient() const {
        QVERIFY(isNear(22, 118, QColor(65, 88, 255)));
        QVERIFY(isNear(732, 60, QColor(172, 82, 217)));
    }

    // The brand mark's five capsules, still without a phase.
    void checkBrandMark(std::optional<double> phase) const {
        // An 80-point mark at (20, 140): capsules 8.8 wide with 7.2 gaps,
        // starting 4.4 in, centred at mid-height y 180.
        namespace Mark = ViewGeometry::BrandMark;
        const auto capsules = Mark::capsules(80, phase);
        for (int i = 0; i < Mark::capsuleCount; ++i) {
            const QString name = QString::number(i);
            const QRectF capsule = capsules[std::size_t(i)].translated(20, 140);
            const double middle = capsule.center().x();
            QVERIFY2(!isBlank(middle, capsule.top() + 3), qPrintable("top of capsule " + name));
            QVERIFY2(!isBlank(middle, 180), qPrintable("capsule " + name));
            QVERIFY2(!isBlank(middle, capsule.bottom() - 3),
                     qPrintable("bottom of capsule " + name));
            QVERIFY2(isBlank(middle, capsule.top() - 2), qPrintable("above capsule " + name));
            QVERIFY2(isBlank(middle, capsule.bottom() + 2), qPrintable("below capsule " + name));
            QVERIFY2(isBlank(capsule.right() + 3.6, 180), qPrintable("gap after " + name));
        }
        // The middle capsule, the tallest, is light at the top and deeper
        // blue at the bottom.
        const QRectF middle = capsules[2].translated(20, 140);
        const QColor top = at(middle.center().x(), middle.top() + 6);
        const QColor bottom = at(middle.center().x(), middle.bottom() - 6);
        QVERIFY2(top.green() > bottom.green() + 30,
                 qPrintable(QString("%1 over %2").arg(top.name(), bottom.name())));
        QVERIFY(top.blue() > 230 && bottom.blue() > 230);
    }

private:
    QImage image_;
    double dpr_;
};

}  // namespace orvanta::test
