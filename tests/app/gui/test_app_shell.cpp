/*
 * Runs the application shell in-process over the model harness's fakes and checks its window
 * switching and its tray tooltip text. The first test drives the shell's own show calls and a
 * raise request sent through the fake media session. The second builds only the model and computes
 * the tooltip from it with the shell's static helper, moving the harness's manual clock.
 */
#include "WindowHarness.h"
#include "app/gui/OrvantaRadioApp.h"
#include "app/views/ViewsSetup.h"

#include <QQuickWindow>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

// The shell around the windows over stand-in services: opening the main
// window or the mini player closes the other; MPRIS Raise brings the main
// window back.
class AppShellTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareOffscreenViews(); }

    void theMainWindowAndTheMiniPlayerTakeTurns() {
        ModelHarness h;
        // A later start with one stored personal station, so the first-start stations are not
        // added.
        h.markSeeded();
        h.storePersonal({alpha});
        // The app shares the harness's preferences and fakes, so `h.session` is set once the app
        // has built its model.
        OrvantaRadioApp app(h.preferences, h.services());
        QVERIFY(app.start(false));
        QVERIFY(app.mainWindow()->isVisible());
        QVERIFY(!app.miniWindow()->isVisible());

        app.showMiniPlayer();
        QVERIFY(app.miniWindow()->isVisible());
        QVERIFY(!app.mainWindow()->isVisible());

        app.showMainWindow();
        QVERIFY(app.mainWindow()->isVisible());
        QVERIFY(!app.miniWindow()->isVisible());

        app.showMiniPlayer();
        // QTRY_VERIFY polls, so the raise may be handled on a later turn of the event loop.
        emit h.session->raiseRequested();
        QTRY_VERIFY(app.mainWindow()->isVisible());
        QVERIFY(!app.miniWindow()->isVisible());

        QVERIFY(!app.trayWindow()->isVisible());
        // Each call flips the tray player's visibility.
        app.toggleTrayPlayer();
        QVERIFY(app.trayWindow()->isVisible());
        app.toggleTrayPlayer();
        QVERIFY(!app.trayWindow()->isVisible());
    }

    void theTrayTooltipTellsTheSongAndTheSleepTimer() {
        ModelHarness h;
        h.markSeeded();
        h.storePersonal({alpha});
        RadioModel& m = h.make();
        // Before anything plays, the tooltip is the program name alone.
        QCOMPARE(OrvantaRadioApp::trayToolTip(m), QStringLiteral("Orvanta Radio"));
        m.togglePlayback();
        h.engine->report(EngineEvent::playing(), h.c().state().generation);
        // Only the song part after " - " is shown.
        h.engine->report(EngineEvent::metadata(StreamSongFields{"Артист - Пісня", {}, {}}),
                         h.c().state().generation);
        // A 15-minute sleep timer with 90 seconds gone leaves 15:00 − 1:30 = 13:30.
        m.sleepTimer()->start(15);
        h.clock.advance(90.0);
        QCOMPARE(OrvantaRadioApp::trayToolTip(m),
                 QStringLiteral("Orvanta Radio\nПісня\nСон через 13:30"));
    }
};

QTEST_MAIN(AppShellTest)
#include "test_app_shell.moc"
