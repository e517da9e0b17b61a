/*
 * Tests the brand mark item and the brand images. A manual clock is injected into each scene, so
 * animation advances only when a test advances it. The count of the clock's pending timers shows
 * whether the item is ticking at all. Drawn capsule heights are read back from the item's mesh
 * node and compared with the geometry functions' capsules. The raster image and the tray icon are
 * checked by sampling pixels and listing sizes.
 */
#include "QuickScene.h"
#include "ViewItemsAccess.h"

#include "ManualClock.h"
#include "app/views/geometry/BrandMarkGeometry.h"
#include "app/views/items/BrandImage.h"
#include "app/views/items/BrandMarkItem.h"

#include <QTest>

#include <cmath>

using namespace orvanta;
using orvanta::test::drawnRects;
using orvanta::test::ManualClock;
using orvanta::test::QuickScene;
using orvanta::test::ViewItemsAccess;

namespace Mark = orvanta::ViewGeometry::BrandMark;

namespace {

// The mesh is rebuilt on each call from the item's current state, so it reflects the latest phase
// without rendering.
QList<double> drawnHeights(BrandMarkItem& mark) {
    QList<double> heights;
    for (const QRectF& rect : drawnRects(*ViewItemsAccess::meshNode(mark)))
        heights << rect.height();
    return heights;
}

QList<double> expectedHeights(double size, std::optional<double> phase) {
    QList<double> heights;
    for (const QRectF& capsule : Mark::capsules(size, phase))
        heights << capsule.height();
    return heights;
}

// A 0.01 tolerance covers the mesh's float vertices and the way the soft edge is read back; a
// differing capsule count fails at once.
bool sameHeights(const QList<double>& drawn, const QList<double>& expected) {
    if (drawn.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < drawn.size(); ++i)
        if (std::abs(drawn[i] - expected[i]) > 0.01)
            return false;
    return true;
}

}  // namespace

class BrandMarkTest : public QObject {
    Q_OBJECT

private:
    ManualClock clock_;

    // The clock is set after the scene is created, so the item's timer is registered with the
    // manual clock rather than a real one.
    std::unique_ptr<QuickScene> scene(const QByteArray& qml) {
        auto shown = std::make_unique<QuickScene>(qml);
        shown->root<BrandMarkItem>().setClock(clock_);
        return shown;
    }

private slots:
    // Any warning at all fails the test, and QML errors arrive as warnings too.
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void stillMarkIsASquareOfFixedCapsules() {
        auto shown = scene("BrandMark { width: 36 }");
        auto& mark = shown->root<BrandMarkItem>();
        // The height follows the width, making the mark square.
        QCOMPARE(mark.height(), 36.0);
        shown->render();
        QVERIFY(sameHeights(drawnHeights(mark), expectedHeights(36, std::nullopt)));
        QCOMPARE(clock_.pendingTimers(), 0);
    }

    void animatedMarkBreathesWithTheClock() {
        auto shown = scene("BrandMark { width: 36; animated: true }");
        auto& mark = shown->root<BrandMarkItem>();
        // An animated mark keeps exactly one timer pending while it is visible.
        QCOMPARE(clock_.pendingTimers(), 1);
        for (int frame = 0; frame < 3; ++frame) {
            clock_.advance(BrandMarkItem::frameInterval);
            // After each frame interval, the drawn heights must match the phase at the clock's
            // current wall time.
            const double phase = Mark::phaseAt(clock_.wallNow());
            QVERIFY2(sameHeights(drawnHeights(mark), expectedHeights(36, phase)),
                     qPrintable(QString("frame %1").arg(frame)));
        }
        // Between two frames nothing moves.
        const QList<double> shownHeights = drawnHeights(mark);
        // Half an interval fires no timer, so the heights must stay exactly as they were.
        clock_.advance(BrandMarkItem::frameInterval / 2);
        QCOMPARE(drawnHeights(mark), shownHeights);
        // Stopped, it is still again.
        mark.setAnimated(false);
        QVERIFY(sameHeights(drawnHeights(mark), expectedHeights(36, std::nullopt)));
        QCOMPARE(clock_.pendingTimers(), 0);
    }

    // Each row is a mark that should not tick, either from the start or after a change. The last
    // column says whether its heights must equal the still shape.
    void markStaysStill_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<std::function<void(QuickScene&)>>("change");
        // Out of sight it keeps whatever it showed last, unseen.
        QTest::addColumn<bool>("inItsRestingShape");
        const auto nothing = [](QuickScene&) {};
        QTest::newRow("not animated") << QByteArray("BrandMark { width: 18 }")
                                      << std::function<void(QuickScene&)>(nothing) << true;
        QTest::newRow("reduced motion")
            << QByteArray("BrandMark { width: 18; animated: true; reduceMotion: true }")
            << std::function<void(QuickScene&)>(nothing) << true;
        QTest::newRow("reduced motion later")
            << QByteArray("BrandMark { width: 18; animated: true }")
            << std::function([](QuickScene& s) { s.root().setProperty("reduceMotion", true); })
            << true;
        QTest::newRow("hidden") << QByteArray("BrandMark { width: 18; animated: true }")
                                << std::function([](QuickScene& s) { s.root().setVisible(false); })
                                << false;
        QTest::newRow("window hidden")
            << QByteArray("BrandMark { width: 18; animated: true }")
            << std::function([](QuickScene& s) { s.window().hide(); }) << false;
    }

    void markStaysStill() {
        QFETCH(QByteArray, qml);
        QFETCH(std::function<void(QuickScene&)>, change);
        auto shown = scene(qml);
        change(*shown);
        // The timer must be gone once the change applies, and advancing the clock afterwards must
        // change nothing.
        QCOMPARE(clock_.pendingTimers(), 0);
        const QList<double> shownHeights = drawnHeights(shown->root<BrandMarkItem>());
        QFETCH(bool, inItsRestingShape);
        if (inItsRestingShape)
            QVERIFY(sameHeights(shownHeights, expectedHeights(18, std::nullopt)));
        clock_.advance(1.0);
        QCOMPARE(drawnHeights(shown->root<BrandMarkItem>()), shownHeights);
    }

    void brandImage_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 22, 32, 64})
            QTest::addRow("%d px", size) << size;
    }

    // The image is converted to ARGB32 so alpha and colour can be read the same way whatever
    // format the renderer returns.
    void brandImage() {
        QFETCH(int, size);
        const QImage image = renderBrandImage(size).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        // Transparent around the mark and between its capsules.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
        const auto capsules = Mark::capsules(size);
        // This samples the point midway between capsules 1 and 2, at mid-height, which must stay
        // transparent.
        const int gap = int((capsules[1].right() + capsules[2].left()) / 2);
        QCOMPARE(qAlpha(image.pixel(gap, size / 2)), 0);
        // The middle capsule spans the height, light at the top and deeper
        // blue at the bottom.
        const int middle = int(capsules[2].center().x());
        // Rows size / 8 in from the top and bottom fall inside the tallest capsule, away from its
        // rounded ends.
        const QColor top = QColor::fromRgba(image.pixel(middle, size / 8));
        const QColor bottom = QColor::fromRgba(image.pixel(middle, size - 1 - size / 8));
        QVERIFY2(top.alpha() > 150 && bottom.alpha() > 150,
                 qPrintable(QString("%1 %2").arg(top.alpha()).arg(bottom.alpha())));
        QVERIFY(top.blue() > 230 && bottom.blue() > 230);
        QVERIFY(top.green() > bottom.green() + 20);
        QVERIFY(top.red() > bottom.red() + 20);
    }

    void trayIconHasEverySizeAtBothDensities() {
        const QIcon icon = trayBrandIcon();
        const QList<QSize> sizes = icon.availableSizes();
        // The list includes 32, 44, 48 and 64 so that each of 16, 22, 24 and 32 also has a
        // double-density pixmap.
        for (const int pixels : {16, 22, 24, 32, 44, 48, 64})
            QVERIFY2(sizes.contains(QSize(pixels, pixels)), qPrintable(QString::number(pixels)));
        for (const int size : {16, 22, 24, 32}) {
            QCOMPARE(icon.pixmap(QSize(size, size), 1.0).size(), QSize(size, size));
            const QPixmap dense = icon.pixmap(QSize(size, size), 2.0);
            QCOMPARE(dense.size(), QSize(2 * size, 2 * size));
            QCOMPARE(dense.devicePixelRatio(), 2.0);
        }
    }
};

// Runs with a full application, because the scenes need a window and the icon needs pixmaps.
QTEST_MAIN(BrandMarkTest)
#include "test_brand_mark.moc"
