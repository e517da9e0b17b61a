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
        h.markSeeded();
        h.storePersonal({alpha});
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
        emit h.session->raiseRequested();
        QTRY_VERIFY(app.mainWindow()->isVisible());
        QVERIFY(!app.miniWindow()->isVisible());

        QVERIFY(!app.trayWindow()->isVisible());
        app.toggleTrayPlayer();
        QVERIFY(app.trayWindow()->isVisible());
        app.toggleTrayPlayer();
        QVERIFY(!app.trayWindow()->isVisible());
    }
};

QTEST_MAIN(AppShellTest)
#include "test_app_shell.moc"
