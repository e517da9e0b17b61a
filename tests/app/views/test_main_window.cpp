/*
 * Exercises the main window through real mouse and key events over the model. Each test seeds
 * stored stations, makes the model, shows the window, acts on it, then checks the controller's
 * state, the engine's play log, the shell's counters or item properties. Rows are addressed by
 * objectNames built from a station's id. The stored order and deletion requests use the id as an
 * uppercase UUID without braces. Data-driven rows cover station counts of zero, one and two, and
 * any logged warning fails a test.
 */
#include "WindowHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// The station's UUID in upper case without braces, the form personalOrder() returns and
// requestDeletionOf() takes.
QString key(const PersonalStation& station) {
    return station.id.toString(QUuid::WithoutBraces).toUpper();
}

// The objectName a station row carries: "station:" followed by stationId().
QString rowName(const PersonalStation& station) {
    return u"station:"_s + station.stationId();
}

// Only direct children that have a valid text property and are visible are collected, so entries
// without text or hidden ones are skipped. A null content item gives an empty list.
QStringList menuTexts(QQuickItem* menuContent) {
    QStringList texts;
    if (!menuContent)
        return texts;
    for (QQuickItem* item : menuContent->childItems()) {
        const QVariant text = item->property("text");
        if (text.isValid() && item->isVisible())
            texts.append(text.toString());
    }
    return texts;
}

}  // namespace

// The main window through real mouse and key events, over the model on
// stand-ins; any warning while loading or using it fails the test.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareOffscreenViews(); }

    // A single click makes beta current and starts exactly one play, with beta's URL.
    void clickingARowPlaysIt() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha, beta});
        w.h.make();
        QVERIFY(w.show());
        QQuickItem* row = w.find(rowName(beta));
        QVERIFY(row);
        w.click(row);
        QCOMPARE(w.h.c().station()->id, beta.stationId());
        QCOMPARE(w.h.engine->plays.size(), 1);
        QCOMPARE(w.h.engine->plays[0].url, beta.url.text());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // 2.9 points of movement is still a click; 3 points starts a drag, and
    // the drop on the lower half of another row puts the station after it.
    void aClickAndADragAreToldApartAtThreePoints() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha, beta, gammaStation});
        w.h.make();
        QVERIFY(w.show());
        QQuickItem* first = w.find(rowName(alpha));
        QQuickItem* last = w.find(rowName(gammaStation));
        QVERIFY(first && last);

        // The first gesture moves by (2, 2), which is sqrt(8) ≈ 2.83 points and under the
        // threshold. It counts as a click on alpha, so one play is logged.
        const QPoint start = w.centreOf(first);
        QTest::mousePress(w.window, Qt::LeftButton, {}, start);
        QTest::mouseMove(w.window, start + QPoint(2, 2));  // 2.83 points away
        QTest::mouseRelease(w.window, Qt::LeftButton, {}, start + QPoint(2, 2));
        QCOMPARE(w.h.c().station()->id, alpha.stationId());
        QCOMPARE(w.h.engine->plays.size(), 1);

        // The point at 75% of the last row's height lies below its midline, which selects the
        // "after" side.
        const QPoint lowerHalf =
            last->mapToScene(QPointF(last->width() / 2, last->height() * 0.75)).toPoint();
        QTest::mousePress(w.window, Qt::LeftButton, {}, start);
        // A move of exactly 3 points already marks the pressed row as dragging.
        QTest::mouseMove(w.window, start + QPoint(0, 3));
        QVERIFY(first->property("dragging").toBool());
        QTest::mouseMove(w.window, lowerHalf);
        // A second move over the target row comes before dropSide is read.
        QTest::mouseMove(w.window, lowerHalf + QPoint(0, 1));
        QCOMPARE(last->property("dropSide").toString(), u"after"_s);
        QTest::mouseRelease(w.window, Qt::LeftButton, {}, lowerHalf + QPoint(0, 1));
        // Alpha, beta, gamma with alpha dropped after gamma gives beta, gamma, alpha.
        QCOMPARE(w.h.m().personalOrder(), (QStringList{key(beta), key(gammaStation), key(alpha)}));
        // A drag is no click: nothing else started playing.
        QCOMPARE(w.h.engine->plays.size(), 1);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    void theContextMenuOffersEditDeleteAndCopyInOrder() {
        WindowHarness w;
        w.h.markSeeded();
        const PersonalStation worship =
            personal(u"000000000009"_s, u"Хвала"_s, onCatalog(u"/worship.mp3"_s));
        w.h.storePersonal({alpha, worship});
        w.h.make();
        QVERIFY(w.show());
        QQuickItem* row = w.find(rowName(worship));
        QVERIFY(row);
        // A right click opens the row's "stationMenu" child.
        w.click(row, Qt::RightButton);
        WindowHarness::settle();
        QObject* menu = row->findChild<QObject*>(u"stationMenu"_s);
        QVERIFY(menu);
        QVERIFY(menu->property("visible").toBool());
        // The entries sit two levels down: the menu's contentItem, then that item's contentItem. A
        // missing first level yields nullptr, and with it an empty list.
        QQuickItem* content = menu->property("contentItem").value<QQuickItem*>();
        QQuickItem* items =
            content ? content->property("contentItem").value<QQuickItem*>() : nullptr;
        QCOMPARE(menuTexts(items), (QStringList{u"Редагувати…"_s, u"Видалити…"_s,
                                                u"Копіювати посилання на потік"_s}));
        // Copying gives the address without ".mp3".
        QMetaObject::invokeMethod(row, "perform", Q_ARG(QVariant, u"copy"_s));
        QCOMPARE(QGuiApplication::clipboard()->text(), onCatalog(u"/worship"_s));
        QMetaObject::invokeMethod(row, "perform", Q_ARG(QVariant, u"delete"_s));
        // Deleting only marks the station as pending; it stays stored until confirmed.
        QCOMPARE(w.h.m().pendingDeletion(), worship);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    void deletionIsConfirmedFirst() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha, beta});
        w.h.make();
        QVERIFY(w.show());
        // The request shows the confirmation. Confirming removes alpha and clears the pending
        // deletion; cancelling later keeps beta and also clears it.
        w.h.m().requestDeletionOf(key(alpha));
        WindowHarness::settle();
        QQuickItem* confirm = w.find(u"confirmDeletion"_s);
        QVERIFY(confirm && confirm->isVisible());
        w.click(confirm);
        WindowHarness::settle();
        QCOMPARE(w.h.c().personalStations(), QList<PersonalStation>{beta});
        QVERIFY(!w.h.m().pendingDeletion());

        w.h.m().requestDeletionOf(key(beta));
        WindowHarness::settle();
        w.click(w.find(u"cancelDeletion"_s));
        WindowHarness::settle();
        QCOMPARE(w.h.c().personalStations(), QList<PersonalStation>{beta});
        QVERIFY(!w.h.m().pendingDeletion());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // The volume starts at 0.5. Ctrl+Up gives 0.6, and two Ctrl+Down presses give 0.4, compared
    // fuzzily because repeated steps of 0.1 are not exact in doubles.
    void shortcutsDriveThePlayer() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha, beta});
        w.h.preferences.setNumber(RadioModel::volumeKey, 0.5);
        w.h.make();
        QVERIFY(w.show());

        // Space starts playback here, and the second Space below pauses it.
        w.key(Qt::Key_Space);
        QVERIFY(w.h.c().state().wantsPlayback);
        w.key(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(w.h.c().station()->id, beta.stationId());
        w.key(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(w.h.c().station()->id, alpha.stationId());
        w.key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(w.h.m().volume(), 0.6);
        w.key(Qt::Key_Down, Qt::ControlModifier);
        w.key(Qt::Key_Down, Qt::ControlModifier);
        QVERIFY(qFuzzyCompare(w.h.m().volume(), 0.4));
        w.key(Qt::Key_Space);
        QCOMPARE(w.h.c().state().phase, PlaybackPhase::paused);
        // Ctrl+Q and Ctrl+0 are only counted by the shell; the window stays open for the rest of
        // the test.
        w.key(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(w.shell.quits, 1);
        w.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w.shell.mainWindowShown, 1);

        // Ctrl+N opens the editor; Space then types into its field.
        w.key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(w.h.m().showsEditor());
        WindowHarness::settle();
        // Keys are sent through toLatin1, so only Latin text can be typed this way. The space in
        // "Jazz FM" must land in the field, which the unchanged paused phase confirms.
        for (const QChar c : u"Jazz FM"_s)
            QTest::keyClick(w.window, c.toLatin1());
        QCOMPARE(w.h.m().editor()->name(), u"Jazz FM"_s);
        QCOMPARE(w.h.c().state().phase, PlaybackPhase::paused);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // No stations disables both play and stepping; one station allows play only; two allow both.
    void controlsFollowWhatCanBePlayed_data() {
        QTest::addColumn<QList<PersonalStation>>("stations");
        QTest::addColumn<bool>("canPlay");
        QTest::addColumn<bool>("canStep");
        QTest::newRow("none") << QList<PersonalStation>{} << false << false;
        QTest::newRow("one") << QList<PersonalStation>{alpha} << true << false;
        QTest::newRow("two") << QList<PersonalStation>{alpha, beta} << true << true;
    }
    void controlsFollowWhatCanBePlayed() {
        QFETCH(QList<PersonalStation>, stations);
        QFETCH(bool, canPlay);
        QFETCH(bool, canStep);
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal(stations);
        w.h.make();
        QVERIFY(w.show());
        QCOMPARE(w.find(u"macPlayPause"_s)->isEnabled(), canPlay);
        QCOMPARE(w.find(u"previousStation"_s)->isEnabled(), canStep);
        QCOMPARE(w.find(u"nextStation"_s)->isEnabled(), canStep);
        // The empty-list placeholder is visible only when no stations are stored.
        QCOMPARE(w.find(u"emptyPersonal"_s)->isVisible(), stations.isEmpty());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    void theQualityLineAndTheSpokenVolume() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha});
        // 0.555 is spoken as 55 percent, so the half percent does not round up.
        w.h.preferences.setNumber(RadioModel::volumeKey, 0.555);
        w.h.make();
        QVERIFY(w.show());
        // The quality line shows this label while nothing is playing.
        QCOMPARE(w.find(u"quality"_s)->property("text").toString(), u"Онлайн-радіо"_s);
        QCOMPARE(w.find(u"volumeSlider"_s)->property("spokenValue").toString(), u"55 відсотків"_s);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    void aFailedStationOffersARetry() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha});
        w.h.make();
        QVERIFY(w.show());
        QQuickItem* retry = w.find(u"retryButton"_s);
        // The retry button exists from the start but is hidden until playback fails.
        QVERIFY(retry && !retry->isVisible());
        w.h.m().togglePlayback();
        // The failure is reported with the current generation and sets the phase to failed.
        w.h.engine->report(EngineEvent::failed(EngineFailure{true, u"Потік недоступний"_s, {}}),
                           w.h.c().state().generation);
        QCOMPARE(w.h.c().state().phase, PlaybackPhase::failed);
        WindowHarness::settle();
        QVERIFY(retry->isVisible());
        w.click(retry);
        // Retrying starts a second play after the failed first one.
        QCOMPARE(w.h.engine->plays.size(), 2);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
