/*
 * Starts the built program twice against one private session bus and temporary home. It uses
 * playerctl to learn when the first instance is on MPRIS. It then checks that the second instance
 * exits with code 0 while the first keeps running. Last, it sends an MPRIS Quit with dbus-send and
 * expects the first instance to exit normally with code 0.
 */
#include "PrivateDbus.h"
#include "ProgramEnvironment.h"
#include "TemporaryHome.h"

#include <QProcess>
#include <QTest>

using namespace orvanta::test;

// The windowed program as a process: it starts, offers itself over MPRIS,
// and a second start in the same session brings the first forward and ends.
class OrvantaRadioTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondStartRaisesTheFirstAndEnds() {
        TemporaryHome home;
        PrivateDbus bus;
        QVERIFY(bus.start());
        const QProcessEnvironment environment =
            programEnvironment(bus, "offscreen", home.filePath("runtime"));

        QProcess first;
        first.setProcessEnvironment(environment);
        // With the channels merged, the failure message below shows both standard output and
        // standard error.
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(PROGRAM_PATH), {});
        QVERIFY(first.waitForStarted());
        // playerctl exits 0 only once it finds the player named orvantaradio on the private bus;
        // it runs again on each poll.
        const auto listed = [&] {
            QProcess status;
            status.setProcessEnvironment(environment);
            status.start("playerctl", {"--player=orvantaradio", "status"});
            status.waitForFinished(5000);
            return status.exitCode() == 0;
        };
        // Polls for up to 20 seconds; on failure it prints what the first instance has written.
        QVERIFY2(QTest::qWaitFor(listed, 20000), first.readAll().constData());

        QProcess second;
        second.setProcessEnvironment(environment);
        // The same environment gives the same session bus and runtime folder, so the second
        // instance finds the first.
        second.start(QStringLiteral(PROGRAM_PATH), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The second instance has ended without taking the first one down.
        QCOMPARE(first.state(), QProcess::Running);

        // MPRIS Quit ends the first one cleanly.
        QProcess quit;
        quit.setProcessEnvironment(environment);
        quit.start("dbus-send",
                   {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.orvantaradio",
                    "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"});
        // With --print-reply, dbus-send waits for the Quit call's reply before it ends.
        QVERIFY(quit.waitForFinished(10000));
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(OrvantaRadioTest)
#include "test_orvanta_radio.moc"
