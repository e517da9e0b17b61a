#include "ItemsScene.h"
#include "ItemsShot.h"
#include "QuickScene.h"

#include "ManualClock.h"
#include "app/views/geometry/BrandMarkGeometry.h"
#include "app/views/items/BrandMarkItem.h"
#include "app/views/items/SpectrumView.h"

#include <QSGRendererInterface>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace Mark = orvanta::ViewGeometry::BrandMark;

// The spectrum and the brand mark as pixels through Qt Quick's software
// renderer, which leaves out geometry nodes: there the items show pictures
// they paint, which must look as the geometry does through OpenGL
// (test_items_on_screen). Run at single and at double pixel density.
class ItemsInSoftwareTest : public QObject {
    Q_OBJECT

private:
    ManualClock clock_;
    SpectrumSource source_{clock_, [](double) { return std::optional(ItemsScene::ramp()); }};

    std::unique_ptr<QuickScene> scene() {
        auto shown = std::make_unique<QuickScene>(
            ItemsScene::qml, QVariantMap{{"source", QVariant::fromValue(&source_)}});
        shown->window().setColor(Qt::white);
        shown->window().resize(ItemsScene::windowSize);
        return shown;
    }

    static ItemsShot shoot(QuickScene& scene) {
        QImage shot = scene.window().grabWindow();
        // The software renderer's grab has the window's pixels but leaves
        // their density unset.
        shot.setDevicePixelRatio(scene.window().effectiveDevicePixelRatio());
        return ItemsShot(shot);
    }

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void drawnBySoftware() {
        auto shown = scene();
        QCOMPARE(shoot(*shown).sizeInPoints(), ItemsScene::windowSize);
        QCOMPARE(shown->window().rendererInterface()->graphicsApi(),
                 QSGRendererInterface::Software);
    }

    void spectrumBarsStandAtTheirLevels() {
        auto shown = scene();
        shoot(*shown).checkSpectrumBars(ItemsScene::ramp());
    }

    void spectrumGradientRunsBlueToViolet() {
        auto shown = scene();
        shoot(*shown).checkSpectrumGradient();
    }

    void brandMarkShowsFiveCapsules() {
        auto shown = scene();
        shoot(*shown).checkBrandMark(std::nullopt);
    }

    void picturesFollowTheFrames() {
        auto shown = scene();
        shoot(*shown).checkSpectrumBars(ItemsScene::ramp());
        shown->root<SpectrumView>().setActive(false);
        auto& mark = *shown->root().findChild<BrandMarkItem*>();
        mark.setClock(clock_);
        mark.setAnimated(true);
        for (int frame = 0; frame < 3; ++frame) {
            const ItemsShot shot = shoot(*shown);
            shot.checkSpectrumBars(std::nullopt);
            shot.checkBrandMark(Mark::phaseAt(clock_.wallNow()));
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QString("in frame %1").arg(frame)));
            clock_.advance(BrandMarkItem::frameInterval);
        }
    }
};

QTEST_MAIN(ItemsInSoftwareTest)
#include "test_items_in_software.moc"
