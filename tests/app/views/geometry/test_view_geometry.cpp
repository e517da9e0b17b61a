/*
 * Checks the pure geometry behind the views: the player's layout for a given area, the brand
 * mark's five capsules with their breathing phase and colour gradient, and the spectrum's bars
 * with their colours. Each case computes an expected number by hand and compares it with what the
 * geometry functions return. No window or scene is involved, so the test runs without an
 * application object.
 */
#include "app/views/geometry/BrandMarkGeometry.h"
#include "app/views/geometry/PlayerLayout.h"
#include "app/views/geometry/SpectrumBarGeometry.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>

using namespace orvanta;
using namespace orvanta::ViewGeometry;

namespace {

// Sizes are compared to a thousandth of a point.
bool near(double actual, double expected) {
    // The tolerance absorbs floating-point rounding in derived sizes such as 0.11 × 18 = 1.98,
    // which need not come out exactly in binary.
    return std::abs(actual - expected) < 1e-3;
}

}  // namespace

class ViewGeometryTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives an area and the layout values expected for it; the row names mark where a
    // size is capped at a maximum, floored at a minimum, or limited by the area's height rather
    // than its width.
    void playerLayoutFollowsTheArea_data() {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<double>("artworkEdge");
        QTest::addColumn<double>("titleFontSize");
        QTest::addColumn<double>("subtitleFontSize");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("padding");
        QTest::newRow("medium") << QSizeF(600, 400) << 258.0 << 34.2 << 15.6 << 27.0 << 28.0;
        QTest::newRow("large, capped")
            << QSizeF(1000, 600) << 420.0 << 52.0 << 23.0 << 45.0 << 45.0;
        QTest::newRow("small, floored")
            << QSizeF(400, 300) << 215.0 << 22.8 << 10.4 << 25.0 << 28.0;
        QTest::newRow("short, height bound")
            << QSizeF(900, 400) << 310.0 << 51.3 << 23.0 << 40.5 << 40.5;
    }

    // Only the artwork edge is compared exactly (QTEST); font sizes, spacing and padding are
    // derived by scaling, so they are compared within a thousandth.
    void playerLayoutFollowsTheArea() {
        QFETCH(QSizeF, area);
        const PlayerLayout layout = playerLayout(area);
        QTEST(layout.artworkEdge, "artworkEdge");
        QFETCH(double, titleFontSize);
        QVERIFY2(near(layout.titleFontSize, titleFontSize),
                 qPrintable(QString::number(layout.titleFontSize)));
        QFETCH(double, subtitleFontSize);
        QVERIFY(near(layout.subtitleFontSize, subtitleFontSize));
        QFETCH(double, spacing);
        QVERIFY(near(layout.spacing, spacing));
        QFETCH(double, padding);
        QVERIFY(near(layout.horizontalPadding, padding));
        // The constant is checked here too, so a change to it fails alongside the layout it
        // belongs to.
        QCOMPARE(PlayerLayout::titleMinimumScale, 0.62);
    }

    // A still mark (no phase) always shows the fixed shares at any size; with a phase, capsule i's
    // share is multiplied by 0.72 + 0.28 · sin(0.9 · i + phase).
    void brandMarkCapsules_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<std::optional<double>>("phase");
        QTest::addColumn<QList<double>>("heightShares");
        const QList<double> still{0.38, 0.72, 1.0, 0.72, 0.38};
        QTest::newRow("still, tray size") << 18.0 << std::optional<double>() << still;
        QTest::newRow("still, large") << 120.0 << std::optional<double>() << still;
        // At -0.9 the second capsule is at the middle of its breath.
        QList<double> breathing;
        // At phase −0.9, capsule 1 gets sin(0) = 0, so its height is 0.72 × 0.72 of the size.
        for (int i = 0; i < 5; ++i)
            breathing << BrandMark::heightShares[std::size_t(i)] *
                             (0.72 + 0.28 * std::sin(0.9 * i - 0.9));
        QTest::newRow("breathing") << 18.0 << std::optional<double>(-0.9) << breathing;
    }

    // Width and gap scale with the size: at 18 points, 1.98 wide with 1.62 gaps, a row of 16.38.
    void brandMarkCapsules() {
        QFETCH(double, size);
        QFETCH(std::optional<double>, phase);
        QFETCH(QList<double>, heightShares);
        const auto capsules = BrandMark::capsules(size, phase);
        const double width = 0.11 * size;
        const double gap = 0.09 * size;
        // The row is centred: equal margins left and right.
        const double rowWidth = capsules.back().right() - capsules.front().left();
        QVERIFY(near(rowWidth, 5 * width + 4 * gap));
        // The left margin equals the right margin: at 18 points, (18 − 16.38) / 2 = 0.81 on each
        // side.
        QVERIFY(near(capsules.front().left(), size - capsules.back().right()));
        for (std::size_t i = 0; i < capsules.size(); ++i) {
            const QRectF& capsule = capsules[i];
            QVERIFY(near(capsule.width(), width));
            if (i > 0)
                QVERIFY(near(capsule.left() - capsules[i - 1].right(), gap));
            QVERIFY2(near(capsule.height(), heightShares[qsizetype(i)] * size),
                     qPrintable(QString("capsule %1").arg(i)));
            // Every capsule is centred vertically, whatever its height or phase.
            QVERIFY(near(capsule.center().y(), size / 2.0));
        }
    }

    void brandMarkAtTraySize() {
        // Omitting the phase gives the still mark.
        const auto capsules = BrandMark::capsules(18.0);
        QVERIFY(near(capsules.back().right() - capsules.front().left(), 16.38));
        QVERIFY(near(capsules.front().left(), 0.81));
        QVERIFY(near(capsules[0].width(), 1.98));
        QVERIFY(near(capsules[1].left() - capsules[0].right(), 1.62));
        QVERIFY(near(BrandMark::capsules(18.0, -0.9)[1].height(), 0.72 * 0.72 * 18.0));
    }

    // The phase grows at 3 radians per second from 2001-01-01 00:00 UTC: 1.5 s gives 4.5, and one
    // day gives 259200.
    void brandMarkPhaseRunsThreeRadiansASecondSince2001() {
        const QDateTime start(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
        QCOMPARE(BrandMark::phaseAt(start), 0.0);
        QVERIFY(near(BrandMark::phaseAt(start.addMSecs(1500)), 4.5));
        QVERIFY(near(BrandMark::phaseAt(start.addDays(1)), 86400.0 * 3.0));
        // The time zone a moment is written in does not change the phase.
        const QDateTime kyiv = start.addSecs(10).toTimeZone(QTimeZone("Europe/Kyiv"));
        QVERIFY(near(BrandMark::phaseAt(kyiv), 30.0));
    }

    // The capsule runs from y 10 to 30; the midpoint y 20 is the average of the end colours, for
    // example green (0.79 + 0.52) / 2 = 0.655.
    void brandMarkGradientRunsTopToBottom() {
        const QRectF capsule(0, 10, 2, 20);
        QCOMPARE(BrandMark::colourAt(10, capsule), (SrgbColour{0.37, 0.79, 1.0}));
        QCOMPARE(BrandMark::colourAt(30, capsule), (SrgbColour{0.04, 0.52, 1.0}));
        const SrgbColour middle = BrandMark::colourAt(20, capsule);
        QVERIFY(near(middle.red, 0.205) && near(middle.green, 0.655) && near(middle.blue, 1.0));
    }

    // A 720-point canvas holds 72 slots of 10 points, so bar n starts at x 10n. A half level on a
    // 100-point canvas gives height 50 and top 50. Levels are clamped: above 1 reaches the top,
    // and zero or NaN falls to the 2-point floor at y 98.
    void spectrumBars_data() {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<int>("bar");
        QTest::addColumn<float>("level");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("cornerRadius");
        // A 720-point canvas gives 10-point slots.
        QTest::newRow("first bar, half up")
            << QSizeF(720, 100) << 0 << 0.5f << QRectF(0, 50, 5.3, 50) << 2.5;
        QTest::newRow("last bar, full")
            << QSizeF(720, 100) << 71 << 1.0f << QRectF(710, 0, 5.3, 100) << 2.5;
        QTest::newRow("silent bar on the floor")
            << QSizeF(720, 100) << 10 << 0.0f << QRectF(100, 98, 5.3, 2) << 1.0;
        QTest::newRow("overshoot held to the top")
            << QSizeF(720, 100) << 3 << 1.7f << QRectF(30, 0, 5.3, 100) << 2.5;
        QTest::newRow("not a number on the floor")
            << QSizeF(720, 100) << 5 << float(std::nanf("")) << QRectF(50, 98, 5.3, 2) << 1.0;
        // On a narrow canvas the bars keep their minimum width.
        QTest::newRow("narrow canvas")
            << QSizeF(144, 40) << 1 << 0.25f << QRectF(2, 30, 2, 10) << 0.5;
    }

    void spectrumBars() {
        QFETCH(QSizeF, canvas);
        QFETCH(int, bar);
        QFETCH(float, level);
        QFETCH(QRectF, rect);
        QFETCH(double, cornerRadius);
        // Every other bar stays at zero, so only the bar under test carries a level.
        SpectrumLevels levels{};
        levels[std::size_t(bar)] = level;
        const auto shown = SpectrumBars::bars(canvas, levels)[std::size_t(bar)];
        // The failure message prints the drawn rectangle, so a mismatch shows the actual numbers.
        QVERIFY2(near(shown.rect.x(), rect.x()) && near(shown.rect.y(), rect.y()) &&
                     near(shown.rect.width(), rect.width()) &&
                     near(shown.rect.height(), rect.height()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(shown.rect.x())
                                .arg(shown.rect.y())
                                .arg(shown.rect.width())
                                .arg(shown.rect.height())));
        QVERIFY(near(shown.cornerRadius, cornerRadius));
    }

    // With no levels at all, every bar gets the 2-point floor on the canvas bottom.
    void spectrumWithoutLevelsRestsOnTheFloor() {
        for (const auto& bar : SpectrumBars::bars(QSizeF(720, 100), std::nullopt)) {
            QCOMPARE(bar.rect.height(), 2.0);
            QCOMPARE(bar.rect.bottom(), 100.0);
        }
    }

    // The colour is interpolated across the canvas width: at x 350 of 700, red is (0.25 + 0.68) /
    // 2 = 0.465 and blue is (1.0 + 0.85) / 2 = 0.925.
    void spectrumGradientSpansTheCanvas() {
        QCOMPARE(SpectrumBars::colourAt(0, 700), (SrgbColour{0.25, 0.34, 1.0}));
        QCOMPARE(SpectrumBars::colourAt(700, 700), (SrgbColour{0.68, 0.32, 0.85}));
        const SrgbColour middle = SpectrumBars::colourAt(350, 700);
        QVERIFY(near(middle.red, 0.465) && near(middle.green, 0.33) && near(middle.blue, 0.925));
        // Beyond the edges the end colours hold.
        QCOMPARE(SpectrumBars::colourAt(-5, 700), SpectrumBars::colourAt(0, 700));
        QCOMPARE(SpectrumBars::colourAt(800, 700), SpectrumBars::colourAt(700, 700));
    }
};

// Uses no application object, since only pure functions are under test.
QTEST_APPLESS_MAIN(ViewGeometryTest)
#include "test_view_geometry.moc"
