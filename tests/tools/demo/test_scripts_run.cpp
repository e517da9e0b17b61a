#include "DemoSession.h"

#include <QElapsedTimer>

using namespace orvanta::test;

// The README's command, `scripts/run`, in this checkout (CI's is a fresh
// clone), under Xvfb as a desktop would run it: within 15 seconds it plays
// the demo with sound at the null sink; killed, it leaves nothing behind.
// The demo's music is made beforehand, as after a first start.
class ScriptsRunTest : public QObject {
    Q_OBJECT

private slots:
    void theReadmeCommandPlaysTheDemo() {
        DemoSession session;
        QVERIFY(session.start());
        QVERIFY(session.prepareMedia());
        QProcessEnvironment environment = session.environment;
        environment.remove("QT_QPA_PLATFORM");
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        run.start("xvfb-run", {"-a", "-s", "-screen 0 1600x1000x24",
                               qEnvironmentVariable("ORVANTA_SOURCE_DIR") + "/scripts/run"});
        QVERIFY(run.waitForStarted());
        // Playing as the desktop sees it, and sound at the sink, both within
        // 15 seconds of the command.
        const bool playing =
            QTest::qWaitFor([&] { return session.isPlayingWithTitleAndCover(); }, 15000);
        if (!playing)
            qWarning("%s", run.readAll().constData());
        QVERIFY(playing);
        qInfo("playing with a title and a cover after %lld ms", clock.elapsed());
        int peak = 0;
        while (peak <= 500 && clock.elapsed() < 15000)
            peak = session.pulse.peakOfMonitor(0.5);
        qInfo("sound at the null sink (loudest sample %d) after %lld ms", peak, clock.elapsed());
        QVERIFY(peak > 500);

        const qint64 program = session.programProcessId();
        QVERIFY(program > 0);
        QCOMPARE(::kill(static_cast<pid_t>(program), SIGKILL), 0);
        QVERIFY(run.waitForFinished(20000));
        QVERIFY2(QTest::qWaitFor([&] { return session.leftovers().isEmpty(); }, 5000),
                 qPrintable(session.leftovers().join('\n')));
    }
};

QTEST_GUILESS_MAIN(ScriptsRunTest)
#include "test_scripts_run.moc"
