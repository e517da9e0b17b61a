/*
 * Drives the sleep-timer submenu, the two listening options and the recently played popover with
 * synthetic clicks and keys on an offscreen window. Each test seeds the harness, makes the model,
 * shows the window, and then checks both the model and what the window shows. Engine events are
 * reported with the controller's current generation. Menu bar entries and submenu entries are
 * found by walking the scene from its topmost item and matching visible text. Any warning logged
 * along the way fails the test.
 */
#include "WindowHarness.h"

#include <QGuiApplication>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Depth-first search over childItems for a QQuickMenuBarItem whose text equals `text`. It returns
// the first match in child order, or nullptr when nothing matches or `item` is null. Hidden items
// are searched too, unlike withText below.
QQuickItem* menuBarEntry(QQuickItem* item, const QString& text) {
    if (!item)
        return nullptr;
    if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = menuBarEntry(child, text))
            return found;
    }
    return nullptr;
}

// Opens "Відтворення" by a click on the menu bar.
void openPlaybackMenu(WindowHarness& w) {
    // The climb from the content item to its topmost ancestor lets the search cover the whole
    // scene, not just the content item's subtree.
    QQuickItem* root = w.window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    QQuickItem* entry = menuBarEntry(root, u"Відтворення"_s);
    // A failed QVERIFY here returns only from this helper; the calling test goes on, but the
    // failure is recorded.
    QVERIFY(entry);
    w.click(entry);
    // The pause lets the menu open before callers look up its entries.
    WindowHarness::settle(100);
}

// Clicks the visible menu item named `name`.
void clickItem(WindowHarness& w, const QString& name) {
    QQuickItem* item = w.find(name);
    // A hidden item fails as well, so an entry of a menu that is not open is never clicked; the
    // name is printed on failure.
    QVERIFY2(item && item->isVisible(), qPrintable(name));
    w.click(item);
    WindowHarness::settle(100);
}

// The visible item that shows `text` (a submenu's entry has no name of its
// own).
QQuickItem* withText(QQuickItem* item, const QString& text) {
    // Invisible branches are pruned, so entries of closed menus never match.
    if (!item || !item->isVisible())
        return nullptr;
    if (item->inherits("QQuickMenuItem") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = withText(child, text))
            return found;
    }
    return nullptr;
}

void playTitle(WindowHarness& w, const QString& streamTitle) {
    // The stream title goes into the first field of StreamSongFields and the other two stay empty.
    w.h.engine->report(EngineEvent::metadata(StreamSongFields{streamTitle, {}, {}}),
                       w.h.c().state().generation);
}

}  // namespace

// The sleep timer, the listening options and the recently played popover
// through real clicks; any warning fails the test.
class ListeningViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareOffscreenViews(); }

    // The chip stays hidden until a span is chosen. It then shows the remaining time, which
    // follows the harness clock.
    void theSleepTimerIsChosenFromTheMenuAndCountsDownInTheWindow() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha});
        w.h.make();
        QVERIFY(w.show());
        // Playback is started and confirmed as playing before the timer is chosen.
        w.h.m().togglePlayback();
        w.h.engine->report(EngineEvent::playing(), w.h.c().state().generation);
        QQuickItem* chip = w.find(u"sleepTimerChip"_s);
        // Before any timer is set, the chip exists but is not visible.
        QVERIFY(chip && !chip->isVisible());

        openPlaybackMenu(w);
        QQuickItem* root = w.window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        // The submenu entry is looked up by its text, since it has no objectName; `root` is kept
        // for the second lookup below.
        QQuickItem* submenu = withText(root, u"Таймер сну"_s);
        QVERIFY(submenu);
        w.click(submenu);
        WindowHarness::settle(100);
        clickItem(w, u"sleepTimer30"_s);
        QVERIFY(w.h.m().sleepTimer()->isActive());
        QCOMPARE(w.h.m().sleepTimer()->minutes(), 30);
        QVERIFY(chip->isVisible());
        QCOMPARE(w.find(u"sleepTimerRemaining"_s)->property("text").toString(),
                 u"Сон через 30:00"_s);
        // 61 seconds off 30:00 leaves 28:59, so the label follows the harness clock, not wall
        // time.
        w.h.clock.advance(61.0);
        QCOMPARE(w.find(u"sleepTimerRemaining"_s)->property("text").toString(),
                 u"Сон через 28:59"_s);

        // The chosen span is ticked; "Вимкнути" ends the timer.
        openPlaybackMenu(w);
        // The menu was reopened above, so the submenu entry must be clicked again to show the
        // spans.
        w.click(withText(root, u"Таймер сну"_s));
        WindowHarness::settle(100);
        QVERIFY(w.find(u"sleepTimer30"_s)->property("ticked").toBool());
        QVERIFY(!w.find(u"sleepTimer15"_s)->property("ticked").toBool());
        clickItem(w, u"sleepTimerOff"_s);
        QVERIFY(!w.h.m().sleepTimer()->isActive());
        QVERIFY(!chip->isVisible());
        // Any warning logged while using the window fails the test.
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // The defaults are song notifications off and resume after sleep on. Each click flips one
    // option, and the ticks read back on the next opening.
    void theListeningOptionsAreTickedMenuEntries() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.make();
        QVERIFY(w.show());
        openPlaybackMenu(w);
        QQuickItem* notify = w.find(u"notifySongsItem"_s);
        QQuickItem* resume = w.find(u"resumeAfterSleepItem"_s);
        QVERIFY(notify && resume);
        QCOMPARE(notify->property("ticked").toBool(), false);
        QCOMPARE(resume->property("ticked").toBool(), true);
        clickItem(w, u"notifySongsItem"_s);
        QVERIFY(w.h.m().listening()->notifiesSongs());
        // Choosing an entry closes the menu, so it is opened again before the next entry is
        // clicked.
        openPlaybackMenu(w);
        clickItem(w, u"resumeAfterSleepItem"_s);
        QVERIFY(!w.h.m().listening()->resumesAfterSleep());
        openPlaybackMenu(w);
        QCOMPARE(w.find(u"notifySongsItem"_s)->property("ticked").toBool(), true);
        QCOMPARE(w.find(u"resumeAfterSleepItem"_s)->property("ticked").toBool(), false);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // Two stream titles give two popover rows, newest first. The copy button puts "artist — title"
    // on the clipboard, and only a row whose artwork search returned a store URL shows a visible
    // store link.
    void thePopoverListsSongsCopiesThemAndOpensTheirStorePage() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.storePersonal({alpha});
        // The cover search finds the second song in a store.
        w.h.coordinatorOptions.stationArtworkSearch =
            [](RadioTrack track, Station, CancelToken) -> Task<Outcome<std::optional<RadioTrack>>> {
            // The search only matches on the title, so the match for the stream title "Бумбокс -
            // Вахтерам" relies on the model splitting off the artist at " - ". Any other track
            // resolves to an empty optional.
            if (track.title == u"Вахтерам"_s) {
                track.artworkUrl = QUrl(u"https://covers.example/vakhteram.jpg"_s);
                track.storeURL = QUrl(u"https://music.example/track/42"_s);
                co_return std::optional<RadioTrack>(track);
            }
            co_return std::optional<RadioTrack>();
        };
        w.h.make();
        QVERIFY(w.show());

        QQuickItem* button = w.find(u"recentTracksButton"_s);
        QVERIFY(button);
        w.click(button);
        WindowHarness::settle(100);
        // With nothing played yet, the popover shows its empty state; Escape then closes it.
        QQuickItem* empty = w.find(u"recentTracksEmpty"_s);
        QVERIFY(empty && empty->isVisible());
        w.key(Qt::Key_Escape);
        WindowHarness::settle(100);

        w.h.m().togglePlayback();
        w.h.engine->report(EngineEvent::playing(), w.h.c().state().generation);
        playTitle(w, u"Океан Ельзи - Обійми"_s);
        // The clock moves between and after the titles, and the two titles end up as two rows.
        w.h.clock.advance(5.0);
        playTitle(w, u"Бумбокс - Вахтерам"_s);
        w.h.clock.advance(1.0);
        WindowHarness::settle();
        QCOMPARE(w.h.m().recentTracks()->rowCount(), 2);

        w.click(button);
        WindowHarness::settle(200);
        QVERIFY(w.find(u"recentTracksPopup"_s) || w.find(u"recentTracksList"_s));
        // Row 0 is the title reported last.
        QQuickItem* newest = w.find(u"recentTrack0"_s);
        QVERIFY(newest && newest->isVisible());
        QQuickItem* copy = WindowHarness::findIn(newest, u"copyTrack"_s);
        w.click(copy);
        // The copied text joins artist and title with an em dash, not the stream title's hyphen.
        QCOMPARE(w.clipboard.text(), u"Бумбокс — Вахтерам"_s);
        // After copying, the button's label changes to the confirmation text.
        QCOMPARE(copy->property("text").toString(), u"Скопійовано"_s);
        QQuickItem* store = WindowHarness::findIn(newest, u"storeLink"_s);
        QVERIFY(store && store->isVisible());
        w.click(store);
        // The click hands exactly the found store URL to the shell.
        QCOMPARE(w.shell.openedLinks, QList<QUrl>{QUrl(u"https://music.example/track/42"_s)});

        // The older song has no store page.
        QQuickItem* older = w.find(u"recentTrack1"_s);
        QVERIFY(older);
        // The older row still has a store link item, but it is hidden because its search found
        // nothing.
        QVERIFY(!WindowHarness::findIn(older, u"storeLink"_s)->isVisible());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }
};

QTEST_MAIN(ListeningViewsTest)
#include "test_listening_views.moc"
