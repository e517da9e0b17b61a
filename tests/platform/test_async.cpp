/*
 * Tests the coroutine runtime: Task results and callbacks, CancelSource and its tokens, Lifetime
 * ties and guards, and timers. Almost all timing runs on a ManualClock, so a sleep resumes only
 * when advance() passes its deadline. Owner models an object whose coroutines are tied to its
 * Lifetime, and Trace records their steps outside the owner so they can be read after it is
 * destroyed. The last test checks that the system clock's sleep completes on the real event loop.
 */
#include "ManualClock.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/Task.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

using namespace orvanta;
using orvanta::test::ManualClock;

namespace {

// Any sleep result that is not a success, cancellation included, is passed on as this task's
// outcome instead of the answer.
Task<Outcome<int>> sleepThenAnswer(Clock& clock, double seconds, CancelToken token, int answer) {
    auto slept = co_await clock.sleep(seconds, token);
    if (!slept)
        co_return slept.propagate<int>();
    co_return answer;
}

// The sleeps run one after the other, 1 s then 2 s, so the sum 20 + 22 = 42 arrives at t = 3 s.
Task<Outcome<int>> sumOfTwoSleeps(Clock& clock, CancelToken token) {
    auto first = co_await sleepThenAnswer(clock, 1, token, 20);
    if (!first)
        co_return first.propagate<int>();
    auto second = co_await sleepThenAnswer(clock, 2, token, 22);
    if (!second)
        co_return second.propagate<int>();
    co_return *first + *second;
}

// Counts what a tied coroutine did, from outside its owner, so that the test
// never reads a destroyed owner.
struct Trace {
    int resumed = 0;
    int localsDestroyed = 0;
};

struct Local {
    Trace* trace;
    // Counts frame destruction, so tests can see that a coroutine's locals are destroyed exactly
    // once, even when it ends cancelled.
    ~Local() { ++trace->localsDestroyed; }
};

// An owner of coroutines, as a window model or a coordinator would be.
class Owner {
public:
    explicit Owner(Clock& clock) : clock_(clock) {}
    // Ending the lifetime here is what cancels the lifetime token and stops tied coroutines once
    // the owner goes away.
    ~Owner() { lifetime_.end(); }

    // Two sleeps that ignore the owner's cancellation: only the tie stops them.
    Task<Outcome<int>> countSleeps(Trace* trace) {
        co_await tieTo(lifetime_);
        Local local{trace};
        for (int i = 0; i < 2; ++i) {
            // No token is passed, so the sleep itself runs to its deadline. After the owner ends,
            // the tie must stop the coroutine before ++steps_ touches the destroyed owner.
            co_await clock_.sleep(1);
            ++trace->resumed;
            ++steps_;
        }
        co_return steps_;
    }

    // A sleep cancelled by the owner's end: the coroutine must not go on to
    // handle the cancellation as if the owner were still there.
    Task<Done> sleepOnLifetime(Trace* trace) {
        co_await tieTo(lifetime_);
        // Here the token cancels when the owner ends. The tie must notice the ended owner before
        // the code below runs on a destroyed owner.
        co_await clock_.sleep(10, lifetime_.token());
        ++trace->resumed;
        ++steps_;
        co_return Done{};
    }

    // Ends its own owner, then awaits a task that is already done.
    Task<Outcome<int>> endThenAwait(Trace* trace, Task<Outcome<int>> done) {
        co_await tieTo(lifetime_);
        lifetime_.end();
        co_await done;
        ++trace->resumed;
        co_return 0;
    }

    Lifetime& lifetime() { return lifetime_; }

private:
    Clock& clock_;
    int steps_ = 0;
    Lifetime lifetime_;
};

Task<Outcome<int>> answerAtOnce(int answer) {
    co_return answer;
}

}  // namespace

class AsyncTest : public QObject {
    Q_OBJECT

private slots:
    void sleepsResumeInOrderOnManualTime() {
        ManualClock clock;
        auto task = sumOfTwoSleeps(clock, {});
        QVERIFY(!task.isDone());
        // 2.9 s falls inside the second sleep, which ends at 3.0 s.
        clock.advance(2.9);
        QVERIFY(!task.isDone());
        clock.advance(0.1);
        QVERIFY(task.isDone());
        QCOMPARE(task.result().value(), 42);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void cancellationIsItsOwnOutcomeAndStopsTheTimer() {
        ManualClock clock;
        CancelSource source;
        auto task = sumOfTwoSleeps(clock, source.token());
        // At 1.5 s the first sleep is done and the second one is pending, so the cancel lands
        // mid-sleep and must also remove that timer.
        clock.advance(1.5);
        source.cancel();
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
        QVERIFY(!task.result().failed());
        QCOMPARE(clock.pendingTimers(), 0);
        // An already cancelled token never starts the sleep.
        auto late = sleepThenAnswer(clock, 1, source.token(), 1);
        QVERIFY(late.isDone() && late.result().cancelled());
    }

    void everyWaiterAndCallbackGetsTheResult() {
        ManualClock clock;
        auto shared = sleepThenAnswer(clock, 1, {}, 7);
        // Awaiting the same task from two coroutines and a callback must give each one the one
        // result, 7.
        auto waiter = [](Task<Outcome<int>> task) -> Task<Outcome<int>> {
            auto value = co_await task;
            co_return *value + 1;
        };
        auto a = waiter(shared);
        auto b = waiter(shared);
        int seen = 0;
        QObject context;
        shared.then(&context, [&](const Outcome<int>& value) { seen = *value; });
        clock.advance(1);
        QCOMPARE(a.result().value(), 8);
        QCOMPARE(b.result().value(), 8);
        QCOMPARE(seen, 7);
    }

    void callbackIsSkippedWhenItsContextIsGone() {
        ManualClock clock;
        auto task = sleepThenAnswer(clock, 1, {}, 1);
        bool called = false;
        {
            // The context is destroyed before the task completes, so its callback must be skipped.
            QObject context;
            task.then(&context, [&](const Outcome<int>&) { called = true; });
        }
        clock.advance(1);
        QVERIFY(task.isDone());
        QVERIFY(!called);
    }

    void tiedCoroutineRunsToItsEndWhileItsOwnerLives() {
        ManualClock clock;
        Trace trace;
        Owner owner(clock);
        auto task = owner.countSleeps(&trace);
        clock.advance(2);
        QVERIFY(task.isDone());
        QCOMPARE(task.result().value(), 2);
        QCOMPARE(trace.resumed, 2);
        QCOMPARE(trace.localsDestroyed, 1);
    }

    void tiedCoroutineEndsCancelledOnceItsOwnerIsGone() {
        ManualClock clock;
        Trace trace;
        auto owner = std::make_unique<Owner>(clock);
        auto task = owner->countSleeps(&trace);
        clock.advance(1);
        QCOMPARE(trace.resumed, 1);
        // The owner goes while the second sleep is pending. The task finishes only when that sleep
        // fires at 2 s, then ends cancelled without resuming the body.
        owner.reset();
        QVERIFY(!task.isDone());
        clock.advance(1);
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
        QCOMPARE(trace.resumed, 1);
        QCOMPARE(trace.localsDestroyed, 1);
    }

    void ownersEndIsSeenBeforeItsTokenCancels() {
        ManualClock clock;
        Trace trace;
        auto owner = std::make_unique<Owner>(clock);
        auto task = owner->sleepOnLifetime(&trace);
        // Ending the lifetime cancels the sleep at once, so the task is done without advancing the
        // clock and no timer is left.
        owner.reset();
        QVERIFY(task.isDone());
        QCOMPARE(trace.resumed, 0);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void awaitingADoneTaskAfterTheEndDoesNotContinue() {
        ManualClock clock;
        Trace trace;
        Owner owner(clock);
        // The awaited task is already complete, yet the coroutine must still end cancelled because
        // its owner ended first.
        auto task = owner.endThenAwait(&trace, answerAtOnce(1));
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
        QCOMPARE(trace.resumed, 0);
    }

    void guardsAndCallbacksStopWithTheLifetime() {
        ManualClock clock;
        auto lifetime = std::make_unique<Lifetime>();
        int guarded = 0;
        // guard wraps the lambda so that it runs only while the lifetime exists; call(3) after the
        // reset is dropped.
        auto call = lifetime->guard([&](int add) { guarded += add; });
        call(2);
        auto task = sleepThenAnswer(clock, 1, {}, 1);
        bool called = false;
        task.then(*lifetime, [&](const Outcome<int>&) { called = true; });
        bool endedWhenCancelled = false;
        // The watch is captured before the reset. The cancel callback finds it no longer alive, so
        // the lifetime counts as ended before its token cancels.
        auto registration = lifetime->token().onCancel(
            [&, watch = lifetime->watch()] { endedWhenCancelled = !watch.isAlive(); });
        lifetime.reset();
        call(3);
        clock.advance(1);
        QCOMPARE(guarded, 2);
        QVERIFY(!called);
        QVERIFY(endedWhenCancelled);
    }

    void completingOnAnotherThreadIsFatal() {
        // Completing from another thread must abort, so the attempt runs in a forked child. The
        // parent checks that the child died by SIGABRT rather than reaching _exit(0).
        const pid_t child = fork();
        if (child == 0) {
            // The child dies as it should, without the test's crash reporter.
            std::signal(SIGABRT, SIG_DFL);
            // Silences Qt's message output in the child so the expected abort leaves no noise in
            // the test log.
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
            Completion<Outcome<int>> completion;
            std::thread([&] { completion.complete(1); }).join();
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
    }

    void linkedSourceFollowsItsParent() {
        CancelSource parent;
        auto child = CancelSource::linkedTo(parent.token());
        int calls = 0;
        auto registration = child.token().onCancel([&] { ++calls; });
        parent.cancel();
        QVERIFY(child.isCancelled());
        // A second cancel on the already cancelled child must not run the callback again.
        child.cancel();
        QCOMPARE(calls, 1);
    }

    void cancellingMayDestroyTheSource() {
        ManualClock clock;
        auto source = std::make_unique<CancelSource>();
        auto task = sleepThenAnswer(clock, 5, source->token(), 1);
        // With no context object the callback always runs. It destroys the source from inside
        // cancel(), which must cope with that.
        task.then(nullptr, [&](const Outcome<int>&) { source.reset(); });
        source->cancel();
        QVERIFY(!source);
        QVERIFY(task.result().cancelled());
    }

    void repeatingTimerTicksUntilStopped() {
        ManualClock clock;
        int ticks = 0;
        RepeatingTimer timer(clock, 1.0, [&] { ++ticks; });
        timer.start();
        // 3.5 s of manual time gives ticks at 1, 2 and 3 s; after stop no further tick arrives.
        clock.advance(3.5);
        QCOMPARE(ticks, 3);
        timer.stop();
        clock.advance(5);
        QCOMPARE(ticks, 3);
    }

    void systemClockSleepsOnTheEventLoop() {
        // Real time: the sleep needs the event loop, which QTRY keeps turning for up to 2 s.
        auto task = Clock::system().sleep(0.01);
        QTRY_VERIFY_WITH_TIMEOUT(task.isDone(), 2000);
        QVERIFY(task.result().ok());
    }
};

QTEST_GUILESS_MAIN(AsyncTest)
#include "test_async.moc"
