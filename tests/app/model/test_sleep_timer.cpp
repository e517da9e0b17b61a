/*
 * Tests the sleep timer. SleepCountdown is plain arithmetic over a total length: it gives the
 * remaining-time text, a gain that falls along a square in the last ten seconds, and the length of
 * the next tick. SleepTimer runs such a countdown on a ManualClock. It calls a gain action as the
 * fade proceeds and a finish action at the end, and emits activeChanged and remainingChanged. It
 * restores full gain when it ends, is cancelled or is restarted.
 */
#include "ManualClock.h"
#include "app/model/SleepTimer.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

class SleepTimerTest : public QObject {
    Q_OBJECT

    struct Recorder {
        // Every gain passed to the first action, in call order.
        QList<double> gains;
        // How many times the finish action ran.
        int finishes = 0;
        // The gain in force when playback was asked to pause.
        std::optional<double> gainAtFinish;
        // Both callbacks capture this, so the Recorder must outlive any timer it is given to.
        SleepTimer::Actions actions() {
            return {[this](double gain) { gains.append(gain); },
                    [this] {
                        ++finishes;
                        // If no gain was ever set, full volume 1.0 was still in force at the
                        // finish.
                        gainAtFinish = gains.isEmpty() ? 1.0 : gains.last();
                    }};
        }
    };

private slots:
    void remainingText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Whole seconds are shown as m:ss.
        QTest::newRow("a fresh quarter hour") << 900.0 << u"15:00"_s;
        // Fractions round up: 899.2 seconds shows as 15:00.
        QTest::newRow("part of a second rounds up") << 899.2 << u"15:00"_s;
        QTest::newRow("one second gone") << 899.0 << u"14:59"_s;
        // From an hour up, the text is h:mm:ss.
        QTest::newRow("an hour and a half") << 5400.0 << u"1:30:00"_s;
        QTest::newRow("under an hour") << 3599.0 << u"59:59"_s;
        // The last fraction of a second still shows as 0:01, because of the rounding up.
        QTest::newRow("the last second") << 0.4 << u"0:01"_s;
        QTest::newRow("over") << 0.0 << u"0:00"_s;
        // Zero or a negative time shows as 0:00.
        QTest::newRow("past the end") << -3.0 << u"0:00"_s;
    }
    void remainingText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(SleepCountdown::remainingText(seconds), text);
    }

    void theFadeFallsAlongTheSquareInTheLastTenSeconds() {
        // A 100-second countdown: the fade starts at 90 s, and the gain is (remaining / 10)². At
        // 95 s that is 0.5² = 0.25, and at 99 s it is 0.1² = 0.01.
        const SleepCountdown countdown{100.0};
        QCOMPARE(countdown.gain(50.0), 1.0);
        QCOMPARE(countdown.gain(90.0), 1.0);
        QVERIFY(!countdown.isFading(90.0));
        // At exactly 90 s the fade has not begun; just after 90 s it has.
        QVERIFY(countdown.isFading(90.5));
        QCOMPARE(countdown.gain(95.0), 0.25);
        QCOMPARE(countdown.gain(99.0), 0.01);
        QCOMPARE(countdown.gain(100.0), 0.0);
        // Past the end the gain stays at 0.
        QCOMPARE(countdown.gain(120.0), 0.0);
        QVERIFY(countdown.isOver(100.0));
        // Steps: to the next whole second while counting, never past the
        // fade's start, and a tenth of a second while fading.
        QCOMPARE(countdown.nextStep(50.25), 0.75);
        // From 89.5 s the step stops at the fade's start, 90 s.
        QCOMPARE(countdown.nextStep(89.5), 0.5);
        QCOMPARE(countdown.nextStep(95.0), 0.1);
        // The last fading step is shortened so that it lands exactly on the end.
        QCOMPARE(countdown.nextStep(99.95), 100.0 - 99.95);
    }

    void aTimerCountsDownFadesPausesAndRestoresTheVolume() {
        ManualClock clock;
        Recorder recorder;
        SleepTimer timer(clock, recorder.actions());
        QSignalSpy active(&timer, &SleepTimer::activeChanged);
        QSignalSpy remaining(&timer, &SleepTimer::remainingChanged);
        timer.start(15);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.minutes(), 15);
        QCOMPARE(timer.remainingText(), u"15:00"_s);
        QCOMPARE(active.count(), 1);

        clock.advance(1.0);
        QCOMPARE(timer.remainingText(), u"14:59"_s);
        clock.advance(60.0);
        QCOMPARE(timer.remainingText(), u"13:59"_s);
        // One announcement per shown second, no more.
        QCOMPARE(remaining.count(), 1 + 61);
        QVERIFY(recorder.gains.isEmpty());

        // Advances to 5 s before the end: 61 + 834 = 895 of 900 seconds. The gain there is 0.5² =
        // 0.25.
        clock.advance(900.0 - 61.0 - 5.0);
        QCOMPARE(timer.remainingText(), u"0:05"_s);
        QVERIFY(!recorder.gains.isEmpty());
        QVERIFY(std::abs(recorder.gains.last() - 0.25) < 1e-6);
        // The volume only ever falls during the fade.
        for (qsizetype i = 1; i < recorder.gains.size(); ++i)
            QVERIFY(recorder.gains[i] < recorder.gains[i - 1]);
        QCOMPARE(recorder.finishes, 0);

        clock.advance(5.0);
        QCOMPARE(recorder.finishes, 1);
        // Gain 0 was applied before the finish action ran. Full gain 1.0 was restored after it, as
        // the last recorded gain shows.
        QCOMPARE(recorder.gainAtFinish, 0.0);
        QCOMPARE(recorder.gains.last(), 1.0);
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.minutes(), 0);
        QCOMPARE(timer.remainingText(), QString());
        QCOMPARE(active.count(), 2);
        // No timer is left waiting on the clock once the countdown ends.
        QCOMPARE(clock.pendingTimers(), 0);

        // A further hour passes without a second finish.
        clock.advance(3600.0);
        QCOMPARE(recorder.finishes, 1);
    }

    void switchingOffDuringTheFadeRestoresTheVolumeAtOnce() {
        ManualClock clock;
        Recorder recorder;
        SleepTimer timer(clock, recorder.actions());
        timer.start(30);
        // At 3 s left the gain is 0.3² = 0.09.
        clock.advance(30 * 60.0 - 3.0);
        QVERIFY(recorder.gains.last() < 0.1);
        // Cancelling during the fade restores gain 1.0 at once, leaves no timers, and prevents any
        // later finish.
        timer.cancel();
        QCOMPARE(recorder.gains.last(), 1.0);
        QVERIFY(!timer.isActive());
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(60.0);
        QCOMPARE(recorder.finishes, 0);
    }

    void startingAgainReplacesTheRunningTimer() {
        ManualClock clock;
        Recorder recorder;
        SleepTimer timer(clock, recorder.actions());
        timer.start(15);
        // At 2 s left the fade is under way when a new start replaces the countdown.
        clock.advance(15 * 60.0 - 2.0);
        timer.start(60);
        // Loud again, and counting from the new choice.
        QCOMPARE(recorder.gains.last(), 1.0);
        QCOMPARE(timer.remainingText(), u"1:00:00"_s);
        // The replacement runs its full sixty minutes: there is no finish after 59 minutes, and
        // one after 60.
        clock.advance(59 * 60.0);
        QCOMPARE(recorder.finishes, 0);
        clock.advance(60.0);
        QCOMPARE(recorder.finishes, 1);

        // Starting with zero minutes leaves the timer inactive.
        timer.start(0);
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(SleepTimerTest)
#include "test_sleep_timer.moc"
