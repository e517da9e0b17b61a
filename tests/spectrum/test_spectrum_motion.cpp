/*
 * Checks how spectrum bars move from frame to frame. FrontendSpectrumMotion is driven directly,
 * one step per call, and its public heights and returned levels are compared with worked numbers.
 * AudioSpectrumBuffer is driven through a ManualClock, so each test fixes the times at which
 * publish and displayFrame run. The buffer tests replay the same levels through a separate
 * FrontendSpectrumMotion to get the frame displayFrame should return, which relies on a fresh
 * motion starting where a fresh or reset buffer starts. Further cases cover going stale, switching
 * analysis off, resetting motion, contention on the buffer's lock and unusable display times.
 */
#include "ManualClock.h"
#include "SpectrumBufferAccess.h"
#include "spectrum/AudioSpectrumBuffer.h"
#include "spectrum/FrontendSpectrumMotion.h"

#include <QTest>

#include <limits>

using namespace orvanta;
using orvanta::test::ManualClock;

namespace {

// Heights run from this floor to floor + 91 = 96, the span that levelForHeight divides by.
constexpr float floorHeight = 5.0f;
constexpr double frame = 1.0 / 60.0;
using Frame = std::optional<SpectrumLevels>;

// Inverse of the height mapping the rows assume: level 0 is height 5 and level 1 is height 96, so
// height 52 gives 47/91 ≈ 0.5165.
float levelForHeight(float height) {
    return (height - floorHeight) / 91.0f;
}

// Every bar gets the same level, so every bar takes the same step and one expected height checks
// them all.
SpectrumLevels filled(float level) {
    SpectrumLevels levels;
    levels.fill(level);
    return levels;
}

}  // namespace

class SpectrumMotionTest : public QObject {
    Q_OBJECT

private slots:
    // A rise covers 92% of the gap, so 48.5 toward 52 adds 0.92·3.5 = 3.22. A fall covers 32% of
    // the gap but at least 0.65: 90 toward 50 drops 12.8, while 52 toward 50 drops 0.65 because
    // 0.32·2 = 0.64. Silence moves 68% of the way to the floor, so 96 drops 61.88 to 34.12. A gap
    // of 2 above is too small to rise, so the bar sinks 0.65 instead.
    void step_data() {
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("next");
        QTest::newRow("floor to top rises 92% at once") << 5.0f << 1.0f << 5.0f + 0.92f * 91.0f;
        QTest::newRow("target 3.5 above rises") << 48.5f << levelForHeight(52.0f) << 51.72f;
        QTest::newRow("target 2 above sinks") << 50.0f << levelForHeight(52.0f) << 49.35f;
        QTest::newRow("far above target falls by 32% of the gap")
            << 90.0f << levelForHeight(50.0f) << 77.2f;
        QTest::newRow("near target falls at least 0.65")
            << 52.0f << levelForHeight(50.0f) << 51.35f;
        QTest::newRow("a small fall stops at the target")
            << 50.3f << levelForHeight(50.0f) << 50.0f;
        QTest::newRow("silence drops 68% towards the floor") << 96.0f << 0.0f << 34.12f;
        QTest::newRow("a level of 0.012 counts as silence") << 96.0f << 0.012f << 34.12f;
        // Level 0.013 targets 6.183, so the ordinary 32% fall applies: 96 - 0.32·89.817 ≈ 67.26,
        // far above the silent 34.12.
        QTest::newRow("just above silence falls slowly")
            << 96.0f << 0.013f << 96.0f - 0.32f * (91.0f - 0.013f * 91.0f);
        // Level 0.02 targets 6.82, too close above to rise, so the 0.65 sink is clamped at 5.
        // Level 3 targets far above 96, so the rise is clamped at 96.
        QTest::newRow("never below the floor") << 5.0f << 0.02f << 5.0f;
        QTest::newRow("never above the top") << 90.0f << 3.0f << 96.0f;
        // Negative and NaN levels both take the silence rule: 50 + 0.68·(5 - 50) = 19.4.
        QTest::newRow("negative level is silence")
            << 50.0f << -1.0f << 50.0f + 0.68f * (5.0f - 50.0f);
        QTest::newRow("NaN level is silence")
            << 50.0f << std::numeric_limits<float>::quiet_NaN() << 50.0f + 0.68f * (5.0f - 50.0f);
    }

    // heights is set directly so the step starts from the row's height. The returned levels must
    // equal levelForHeight of the new heights, which ties step's result to the stored heights.
    void step() {
        QFETCH(float, height);
        QFETCH(float, level);
        QFETCH(float, next);
        FrontendSpectrumMotion motion;
        motion.heights.fill(height);
        const auto shown = motion.step(filled(level));
        for (int bar = 0; bar < spectrumBarCount; ++bar) {
            QVERIFY2(std::abs(motion.heights[std::size_t(bar)] - next) < 1e-3f,
                     qPrintable(QString::number(motion.heights[std::size_t(bar)])));
            QVERIFY(std::abs(shown[std::size_t(bar)] - levelForHeight(next)) < 1e-5f);
        }
    }

    // From 50 with target 52, gaps of 2, 2.65 and 3.30 each sink 0.65, giving 49.35, 48.70 and
    // 48.05. The gap of 3.95 then lets the fourth step rise 92% of it.
    void slightlyHigherTargetSinksUntilTheGapAllowsARise() {
        FrontendSpectrumMotion motion;
        motion.heights.fill(50.0f);
        const SpectrumLevels target = filled(levelForHeight(52.0f));
        motion.step(target);
        motion.step(target);
        motion.step(target);
        QVERIFY(std::abs(motion.heights[0] - 48.05f) < 1e-3f);  // gap 3.95
        motion.step(target);
        QVERIFY(std::abs(motion.heights[0] - (48.05f + 0.92f * 3.95f)) < 1e-3f);
    }

    // step accepts a span shorter than the bar count. Bars 0 and 1 rise toward level 1, while bar
    // 2 onward has no entry and takes the silence fall to 19.4.
    void barsBeyondShortLevelsAreSilent() {
        FrontendSpectrumMotion motion;
        motion.heights.fill(50.0f);
        const float levels[] = {1.0f, 1.0f};
        motion.step(levels);
        QVERIFY(motion.heights[1] > 50.0f);
        QVERIFY(std::abs(motion.heights[2] - (50.0f + 0.68f * (5.0f - 50.0f))) < 1e-3f);
    }

    // expected is advanced once for each step the buffer should have taken by each display time,
    // starting with one step on the first display after a publish.
    void freshLevelsMoveOneStepPerSixtiethOfASecond() {
        ManualClock clock;
        AudioSpectrumBuffer buffer(clock);
        QVERIFY(!buffer.displayFrame(clock.now()));  // nothing published yet

        buffer.publish(filled(1.0f));
        FrontendSpectrumMotion expected;
        QCOMPARE(buffer.displayFrame(clock.now()), Frame(expected.step(filled(1.0f))));
        QCOMPARE(buffer.displayFrame(clock.now() + frame), Frame(expected.step(filled(1.0f))));
        // 1.4 frames round to one step, 1.6 to two.
        QCOMPARE(buffer.displayFrame(clock.now() + 2.4 * frame),
                 Frame(expected.step(filled(1.0f))));
        // Between 2.4 and 4.0 frames two steps are due: one is taken here and the other inside the
        // comparison below.
        expected.step(filled(1.0f));
        QCOMPARE(buffer.displayFrame(clock.now() + 4.0 * frame),
                 Frame(expected.step(filled(1.0f))));
    }

    // A second passes without a display, yet displayFrame takes only 12 steps rather than the 60
    // frames that elapsed. expected starts fresh, which relies on the earlier silent frame leaving
    // the heights where a fresh motion starts.
    void lateFrameCatchesUpAtMostTwelveSteps() {
        ManualClock clock;
        AudioSpectrumBuffer buffer(clock);
        buffer.publish(filled(0.0f));
        QVERIFY(buffer.displayFrame(clock.now()));
        clock.advance(1.0);
        const SpectrumLevels levels = filled(0.7f);
        buffer.publish(levels);

        FrontendSpectrumMotion expected;
        SpectrumLevels shown{};
        for (int i = 0; i < 12; ++i)
            shown = expected.step(levels);
        QCOMPARE(buffer.displayFrame(clock.now()), Frame(shown));
    }

    // Frames are shown 0.39 s after the publish but not at 0.41 s. After a later publish the frame
    // equals the very first one, so the motion starts over instead of continuing from the earlier
    // heights.
    void stalePublishingEmptiesTheFrameAndRestartsFromTheFloor() {
        ManualClock clock;
        AudioSpectrumBuffer buffer(clock);
        buffer.publish(filled(1.0f));
        const auto first = buffer.displayFrame(clock.now());
        QVERIFY(first);
        QVERIFY(buffer.displayFrame(clock.now() + 0.39));
        QVERIFY(!buffer.displayFrame(clock.now() + 0.41));

        clock.advance(5.0);
        buffer.publish(filled(1.0f));
        QCOMPARE(buffer.displayFrame(clock.now()), first);
    }

    // Analysis starts active. Switching it off empties the frame and ignores publishes while off,
    // and switching it on again restarts the motion, so the next frame matches the first.
    void switchingAnalysisOffResetsAndDropsPublishes() {
        ManualClock clock;
        AudioSpectrumBuffer buffer(clock);
        QVERIFY(buffer.isAnalysisActive());
        buffer.publish(filled(1.0f));
        const auto first = buffer.displayFrame(clock.now());

        buffer.setAnalysisActive(false);
        QVERIFY(!buffer.isAnalysisActive());
        QVERIFY(!buffer.displayFrame(clock.now()));
        buffer.publish(filled(1.0f));
        QVERIFY(!buffer.displayFrame(clock.now()));

        buffer.setAnalysisActive(true);
        QVERIFY(buffer.isAnalysisActive());
        buffer.publish(filled(1.0f));
        QCOMPARE(buffer.displayFrame(clock.now()), first);
    }

    // resetMotion leaves analysis on, but displayFrame returns nothing until a publish, which then
    // yields the same frame as the first publish.
    void resetMotionKeepsLevelsButWaitsForTheNextPublish() {
        ManualClock clock;
        AudioSpectrumBuffer buffer(clock);
        buffer.publish(filled(1.0f));
        const auto first = buffer.displayFrame(clock.now());
        buffer.displayFrame(clock.now() + frame);

        buffer.resetMotion();
        QVERIFY(buffer.isAnalysisActive());
        QVERIFY(!buffer.displayFrame(clock.now() + 2 * frame));
        buffer.publish(filled(1.0f));
        QCOMPARE(buffer.displayFrame(clock.now()), first);
    }

    // returnsWhileLockIsHeld runs the lambda while the buffer's lock is taken and must report that
    // it returned, so these audio-side calls give up rather than block.
    void audioSideNeverWaitsForAHeldLock() {
        ManualClock clock;
        AudioSpectrumBuffer buffer(clock);
        bool active = true;
        QVERIFY(test::returnsWhileLockIsHeld(buffer, [&] { active = buffer.isAnalysisActive(); }));
        QVERIFY(!active);  // busy reads as inactive
        QVERIFY(test::returnsWhileLockIsHeld(buffer, [&] { buffer.publish(filled(1.0f)); }));
        QVERIFY(!buffer.displayFrame(clock.now()));  // the contended publish was lost
        buffer.publish(filled(1.0f));
        QVERIFY(buffer.displayFrame(clock.now()));
    }

    // A NaN or negative infinite time yields no frame, while the same buffer still yields one at
    // the clock's current time, so the publish itself was kept.
    void unusableTimesShowNothing() {
        ManualClock clock;
        AudioSpectrumBuffer buffer(clock);
        buffer.publish(filled(1.0f));
        QVERIFY(!buffer.displayFrame(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!buffer.displayFrame(-std::numeric_limits<double>::infinity()));
        QVERIFY(buffer.displayFrame(clock.now()));
    }
};

QTEST_GUILESS_MAIN(SpectrumMotionTest)
#include "test_spectrum_motion.moc"
