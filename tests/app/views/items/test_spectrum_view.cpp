/*
 * Drives SpectrumView inside a QuickScene from a SpectrumSource on a ManualClock, so frame timing
 * is stepped by hand. init builds a fresh source whose reader counts each call in reads_ and
 * answers with levels_, which is a ramp unless a test clears it. Tests then advance the clock,
 * toggle activity, visibility or the source, and read the bar rectangles back from the view's
 * single mesh node. A bar two points high is the floor, where bars rest when inactive, without
 * fresh levels or without a source.
 */
#include "QuickScene.h"
#include "ViewItemsAccess.h"

#include "ManualClock.h"
#include "app/views/items/SpectrumView.h"
#include "spectrum/AudioSpectrumBuffer.h"

#include <QTest>

#include <cmath>

using namespace orvanta;
using orvanta::test::drawnRects;
using orvanta::test::ManualClock;
using orvanta::test::QuickScene;
using orvanta::test::ViewItemsAccess;

namespace {

// 720 points wide: ten-point slots.
const QByteArray spectrumQml = "SpectrumView { width: 720; height: 100; active: true }";

// Levels rise evenly from 0 for the first bar to 1 for the last.
SpectrumLevels rampLevels() {
    SpectrumLevels levels;
    for (int i = 0; i < spectrumBarCount; ++i)
        levels[std::size_t(i)] = float(i) / (spectrumBarCount - 1);
    return levels;
}

QList<double> drawnHeights(SpectrumView& view) {
    QList<double> heights;
    for (const QRectF& rect : drawnRects(*ViewItemsAccess::meshNode(view)))
        heights << rect.height();
    return heights;
}

// True when every drawn bar is two points high within 0.01, the height a bar keeps at level zero.
bool allOnTheFloor(SpectrumView& view) {
    const QList<double> heights = drawnHeights(view);
    return std::all_of(heights.begin(), heights.end(),
                       [](double height) { return std::abs(height - 2.0) < 0.01; });
}

}  // namespace

class SpectrumViewTest : public QObject {
    Q_OBJECT

private:
    ManualClock clock_;
    // Counts calls to the source's reader; the frame-rate and visibility tests compare it across
    // clock steps.
    int reads_ = 0;
    // What the reader answers; empty means no fresh levels.
    std::optional<SpectrumLevels> levels_;
    // Held by pointer so a test can destroy the source while the view still refers to it, or swap
    // in another kind.
    std::unique_ptr<SpectrumSource> source_;

    std::unique_ptr<QuickScene> scene(const QByteArray& qml = spectrumQml) {
        return std::make_unique<QuickScene>(
            qml, QVariantMap{{"source", QVariant::fromValue(source_.get())}});
    }

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(".*"));
        reads_ = 0;
        levels_ = rampLevels();
        source_ = std::make_unique<SpectrumSource>(clock_, [this](double now) {
            // The view asks at readings of the source's own clock.
            if (now != clock_.now())
                qFatal("frame asked for at %f, not at the clock's %f", now, clock_.now());
            ++reads_;
            return levels_;
        });
    }

    void oneNodeHoldsAllBarsFollowingTheLevels() {
        auto shown = scene();
        auto& view = shown->root<SpectrumView>();
        shown->render();
        const auto node = ViewItemsAccess::meshNode(view);
        // All bars live in one node's geometry, with no child node per bar.
        QCOMPARE(node->childCount(), 0);
        const QList<QRectF> bars = drawnRects(*node);
        QCOMPARE(bars.size(), spectrumBarCount);
        for (int i = 0; i < spectrumBarCount; ++i) {
            // Height is the level scaled to the 100-point view with a two-point floor: the first
            // ramp bar, level 0, is 2 high, the last, level 1, is 100.
            const double expected = std::max(100.0 * (*levels_)[std::size_t(i)], 2.0);
            QVERIFY2(std::abs(bars[i].height() - expected) < 0.01,
                     qPrintable(QString("bar %1 is %2 high").arg(i).arg(bars[i].height())));
            QVERIFY(std::abs(bars[i].bottom() - 100.0) < 0.01);
            // Each bar starts at its ten-point slot, so bar 3 starts at 10 * 3 = 30.
            QVERIFY(std::abs(bars[i].left() - 10.0 * i) < 0.01);
        }
        // The gradient runs from blue at the left to violet at the right.
        const auto* vertices = node->geometry()->vertexDataAsColoredPoint2D();
        const auto& first = vertices[0];
        QVERIFY(std::abs(first.r - 64) <= 1 && std::abs(first.g - 87) <= 1 && first.b == 255);
        // Steps over the vertices of all earlier bars to reach the first vertex of the last bar.
        const auto& last = vertices[(spectrumBarCount - 1) * RoundedRectMesh::verticesPerRect];
        QVERIFY(std::abs(last.r - 173) <= 2 && std::abs(last.b - 217) <= 2);
    }

    void framesComeAtMostTwentyFourTimesASecond_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<int>("framesPerSecond");
        QTest::newRow("full motion") << false << 24;
        QTest::newRow("reduced motion") << true << 1;
    }

    void framesComeAtMostTwentyFourTimesASecond() {
        QFETCH(bool, reduceMotion);
        QFETCH(int, framesPerSecond);
        auto shown = scene();
        shown->root<SpectrumView>().setReduceMotion(reduceMotion);
        reads_ = 0;
        // Full motion gives 24 reads per second and reduced motion gives 1; the second step
        // doubles the count.
        clock_.advance(1.0);
        QCOMPARE(reads_, framesPerSecond);
        clock_.advance(1.0);
        QCOMPARE(reads_, 2 * framesPerSecond);
    }

    void inactiveViewStopsAndRestsOnTheFloor() {
        auto shown = scene();
        auto& view = shown->root<SpectrumView>();
        clock_.advance(0.5);
        QVERIFY(!allOnTheFloor(view));
        view.setActive(false);
        shown->render();
        QVERIFY(allOnTheFloor(view));
        // No timer stays queued while inactive, so five further seconds bring no read.
        QCOMPARE(clock_.pendingTimers(), 0);
        const int before = reads_;
        clock_.advance(5.0);
        QCOMPARE(reads_, before);
        // Playing again shows the levels at once.
        view.setActive(true);
        // Becoming active again reads once immediately rather than waiting for the next tick.
        QCOMPARE(reads_, before + 1);
        QVERIFY(!allOnTheFloor(view));
    }

    void noFramesWhileOutOfSight_data() {
        QTest::addColumn<std::function<void(QuickScene&)>>("hide");
        QTest::addColumn<std::function<void(QuickScene&)>>("show");
        QTest::newRow("view hidden")
            << std::function([](QuickScene& s) { s.root().setVisible(false); })
            << std::function([](QuickScene& s) { s.root().setVisible(true); });
        QTest::newRow("window hidden") << std::function([](QuickScene& s) { s.window().hide(); })
                                       << std::function([](QuickScene& s) { s.window().show(); });
        QTest::newRow("window minimised")
            << std::function([](QuickScene& s) { s.window().showMinimized(); })
            << std::function([](QuickScene& s) { s.window().showNormal(); });
    }

    void noFramesWhileOutOfSight() {
        QFETCH(std::function<void(QuickScene&)>, hide);
        QFETCH(std::function<void(QuickScene&)>, show);
        auto shown = scene();
        hide(*shown);
        QCOMPARE(clock_.pendingTimers(), 0);
        const int before = reads_;
        clock_.advance(3.0);
        QCOMPARE(reads_, before);
        show(*shown);
        // Showing again reads once immediately, then one second at 24 frames gives before + 25.
        QCOMPARE(reads_, before + 1);
        clock_.advance(1.0);
        QCOMPARE(reads_, before + 25);
    }

    void silentWithoutFreshLevels() {
        // The reader now answers with no levels; the view keeps asking but draws only the floor.
        levels_.reset();
        auto shown = scene();
        clock_.advance(0.5);
        QVERIFY(reads_ > 0);
        QVERIFY(allOnTheFloor(shown->root<SpectrumView>()));
    }

    void sourceGoingAwayStopsTheFrames() {
        auto shown = scene();
        source_.reset();
        // Destroying the source clears the view's source, leaves no timer and drops the bars to
        // the floor.
        QCOMPARE(shown->root<SpectrumView>().source(), nullptr);
        QCOMPARE(clock_.pendingTimers(), 0);
        QVERIFY(allOnTheFloor(shown->root<SpectrumView>()));
    }

    void drawsTheEngineBuffer() {
        auto buffer = std::make_shared<AudioSpectrumBuffer>(clock_);
        source_ = std::make_unique<SpectrumSource>(buffer, clock_);
        auto shown = scene();
        auto& view = shown->root<SpectrumView>();
        SpectrumLevels loud;
        loud.fill(1.0f);
        // The analysis publishes every tenth of a second, the view takes
        // its frames in between.
        for (int i = 0; i < 5; ++i) {
            // Full levels are published every tenth of a second for half a second; only the first
            // bar is checked, and only against 90.
            buffer->publish(loud);
            clock_.advance(0.1);
        }
        const QList<double> heights = drawnHeights(view);
        QVERIFY2(heights[0] > 90.0, qPrintable(QString::number(heights[0])));
        // Once the analysis falls silent the levels go stale, and the bars
        // drop to the floor.
        clock_.advance(1.0);
        QVERIFY(allOnTheFloor(view));
    }
};

QTEST_MAIN(SpectrumViewTest)
#include "test_spectrum_view.moc"
