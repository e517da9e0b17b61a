/*
 * Shows the tray player and the mini player from WindowHarness in offscreen windows and drives
 * them with real mouse input and model calls. Each test seeds the harness, stores any personal
 * stations, calls make, shows one window from ViewsSetup and finds items by object name. Every
 * test ends by requiring that the harness collected no warnings.
 */
#include "WindowHarness.h"

#include <QColor>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Ids are n + 100 zero-padded to twelve digits, so n = 0 gives 000000000100; the name and address
// are numbered by n.
QList<PersonalStation> stationsNumbered(int count) {
    QList<PersonalStation> stations;
    for (int n = 0; n < count; ++n) {
        stations.append(personal(u"%1"_s.arg(n + 100, 12, 10, QLatin1Char('0')),
                                 u"Станція %1"_s.arg(n), u"https://s%1.example/live"_s.arg(n)));
    }
    return stations;
}

}  // namespace

// The mini player and the tray's player through real input, offscreen.
class CompactPlayersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareOffscreenViews(); }

    void theTrayListGrowsToFiveRowsThenScrolls_data() {
        QTest::addColumn<int>("stations");
        QTest::addColumn<double>("height");
        // Three stations fit; eight pass five rows, so the list stops growing and its content runs
        // past its height.
        QTest::newRow("three") << 3 << 138.0;
        QTest::newRow("eight") << 8 << 230.0;
    }
    void theTrayListGrowsToFiveRowsThenScrolls() {
        QFETCH(int, stations);
        QFETCH(double, height);
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal(stationsNumbered(stations));
        w.h.make();
        QVERIFY(w.showWindow(ViewsSetup::trayPlayer()));
        QQuickItem* list = w.find(u"trayStations"_s);
        QVERIFY(list);
        QCOMPARE(list->height(), height);
        // Content taller than the list appears only with more than five stations.
        QCOMPARE(list->property("contentHeight").toDouble() > list->height(), stations > 5);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // Rows here play on click, and a drag does not reorder them.
    void trayRowsPlayButDoNotReorder() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha, beta});
        w.h.make();
        QVERIFY(w.showWindow(ViewsSetup::trayPlayer()));
        QQuickItem* first = w.find(u"station:"_s + alpha.stationId());
        QQuickItem* second = w.find(u"station:"_s + beta.stationId());
        QVERIFY(first && second);
        // A click plays the station it lands on.
        w.click(second);
        QCOMPARE(w.h.c().station()->id, beta.stationId());

        const QStringList order = w.h.m().personalOrder();
        const QPoint start = w.centreOf(first);
        // Press on the first row, move 20 points down, then onto the second row and release there;
        // the order and the row's dragging flag must stay unchanged.
        QTest::mousePress(w.window, Qt::LeftButton, {}, start);
        QTest::mouseMove(w.window, start + QPoint(0, 20));
        QTest::mouseMove(w.window, w.centreOf(second) + QPoint(0, 10));
        QTest::mouseRelease(w.window, Qt::LeftButton, {}, w.centreOf(second) + QPoint(0, 10));
        QCOMPARE(w.h.m().personalOrder(), order);
        QVERIFY(!first->property("dragging").toBool());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // Editing or deleting from the tray happens in the main window, which
    // comes forward.
    void anEditFromTheTrayBringsTheMainWindow() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha});
        w.h.make();
        QVERIFY(w.showWindow(ViewsSetup::trayPlayer()));
        QCOMPARE(w.find(u"trayStation"_s)->property("text").toString(), u"Альфа"_s);
        // Station ids are passed as upper-case UUIDs without braces; each editor or deletion
        // request raises the main window's shown count.
        w.h.m().editStation(alpha.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(w.shell.mainWindowShown, 1);
        w.h.m().setShowsEditor(false);
        w.h.m().requestDeletionOf(alpha.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(w.shell.mainWindowShown, 2);
        w.h.m().cancelDeletion();
        // Cancelling the deletion does not bring the main window again.
        QCOMPARE(w.shell.mainWindowShown, 2);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    void withoutAStationTheTrayNamesNone() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.make();
        QVERIFY(w.showWindow(ViewsSetup::trayPlayer()));
        // With no station stored, the tray's station label is empty.
        QCOMPARE(w.find(u"trayStation"_s)->property("text").toString(), QString());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // The status line: station (or the brand), a bullet that turns red on
    // air, and the status.
    void theMiniPlayersStatusLine() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.make();
        QVERIFY(w.showWindow(ViewsSetup::miniPlayer()));
        // The mini player opens at a fixed size.
        QCOMPARE(w.window->size(), QSize(485, 211));
        QQuickItem* status = w.find(u"miniStatus"_s);
        QVERIFY(status);
        QStringList texts;
        for (QQuickItem* part : status->childItems())
            texts.append(part->property("text").toString());
        QCOMPARE(texts, (QStringList{u"Orvanta Radio"_s, u"•"_s, u"Готовий до ефіру"_s}));
        // Colours are compared by name, at eight bits per channel, so float rounding does not
        // matter.
        const QColor idle = w.find(u"miniBullet"_s)->property("color").value<QColor>();
        QCOMPARE(idle.name(), QColor::fromRgbF(0.62f, 0.69f, 0.79f).name());

        // A second harness with a station, to see the bullet while playing.
        WindowHarness playing;
        playing.h.markSeeded();
        playing.h.storePersonal({alpha});
        playing.h.make();
        QVERIFY(playing.showWindow(ViewsSetup::miniPlayer()));
        playing.h.m().togglePlayback();
        // The playing report carries the controller's current generation; settle then lets the
        // view catch up.
        playing.h.engine->report(EngineEvent::playing(), playing.h.c().state().generation);
        WindowHarness::settle();
        const QColor live = playing.find(u"miniBullet"_s)->property("color").value<QColor>();
        // On air the bullet's red channel dominates.
        QVERIFY(live.red() > 200 && live.green() < 100);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }
};

QTEST_MAIN(CompactPlayersTest)
#include "test_compact_players.moc"
