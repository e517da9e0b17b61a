/*
 * Drives the station panel's directory search with real keys and clicks over a ScriptedFetch that
 * answers on the harness clock. The script answers the per-station url path with an empty object
 * and a search named down with a 503. Any other search gets two stations, one on HTTPS and one on
 * plain HTTP. Tests open the panel with Ctrl+N, type into the search field and advance the clock
 * past the 0.3 second quiet time before a search goes out. They then read the panel's items by
 * object name.
 */
#include "ScriptedFetch.h"
#include "WindowHarness.h"
#include "app/model/StationEditor.h"

#include <QTest>
#include <QUrlQuery>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Two results: the first streams over HTTPS and has an icon, the second streams over plain HTTP
// and has none.
const QByteArray answer =
    "[{\"stationuuid\":\"96062a7b-0601-11e8-ae97-52543be04c81\",\"name\":\"Jazz Radio\","
    "\"url_resolved\":\"https://jazz.example/live.mp3\","
    "\"favicon\":\"https://jazz.example/icon.png\",\"tags\":\"jazz,smooth jazz\","
    "\"countrycode\":\"FR\",\"codec\":\"MP3\",\"bitrate\":128,\"hls\":0},"
    "{\"stationuuid\":\"96062a7b-0601-11e8-ae97-52543be04c82\",\"name\":\"Plain Jazz\","
    "\"url_resolved\":\"http://plain.example:8000/\",\"tags\":\"jazz\",\"countrycode\":\"US\","
    "\"codec\":\"MP3\",\"bitrate\":64,\"hls\":0}]";

// Sends each character as a Latin-1 key click, so only text in that range types correctly.
void type(QWindow* window, const QString& text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

}  // namespace

// The station panel's directory search through real keys and clicks,
// offscreen, over the model on stand-ins and a scripted directory; any
// warning fails the test.
class DirectorySearchViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareOffscreenViews(); }

    void aResultFillsThePanel() {
        WindowHarness w;
        ScriptedFetch fetch(w.h.clock, [](const HttpRequest& request) {
            if (request.url.path().startsWith(u"/json/url/"_s))
                return ScriptedFetch::reply("{}");
            const QString name = QUrlQuery(request.url).queryItemValue(u"name"_s);
            return name == u"down"_s ? ScriptedFetch::reply("", 503) : ScriptedFetch::reply(answer);
        });
        w.h.markSeeded();
        w.h.directory = std::make_shared<DirectoryClient>(
            fetch.fetch(),
            std::make_unique<FixedDirectoryServers>(QList{QUrl(u"https://directory.example"_s)}));
        // Every icon request is answered at once with a red PNG.
        w.h.images.answerAtOnce = Outcome<QByteArray>(pngOf(Qt::red));
        w.h.make();
        QVERIFY(w.show());
        w.key(Qt::Key_N, Qt::ControlModifier);
        WindowHarness::settle();

        QQuickItem* field = w.find(u"directoryField"_s);
        QVERIFY(field && field->isVisible());
        w.click(field);
        type(w.window, u"down"_s);
        // 0.3 seconds without typing sends the search, which fails and shows the notice.
        w.h.clock.advance(0.3);
        WindowHarness::settle();
        QQuickItem* notice = w.find(u"directoryNotice"_s);
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->property("text").toString(), u"Каталог станцій недоступний"_s);

        // Four backspaces clear the four letters of down.
        for (int i = 0; i < 4; ++i)
            w.key(Qt::Key_Backspace);
        type(w.window, u"jazz"_s);
        // At 0.29 seconds only the earlier failed search has gone out; the next 0.01 completes the
        // wait.
        w.h.clock.advance(0.29);
        QCOMPARE(fetch.sent().size(), 1);  // still typing, as far as it knows
        w.h.clock.advance(0.01);
        WindowHarness::settle();
        QVERIFY(!notice->isVisible());
        QQuickItem* results = w.find(u"directoryResults"_s);
        QVERIFY(results && results->isVisible());
        QQuickItem* jazz = w.find(u"directoryResult0"_s);
        QQuickItem* plain = w.find(u"directoryResult1"_s);
        QVERIFY(jazz && plain);
        // The plain HTTP result is shown dimmed.
        QVERIFY(plain->opacity() < 1.0);

        // The plain HTTP stream cannot be taken; the other one can.
        w.click(plain);
        QVERIFY(w.h.m().editor()->name().isEmpty());
        w.click(jazz);
        WindowHarness::settle();
        QCOMPARE(w.find(u"nameField"_s)->property("text").toString(), u"Jazz Radio"_s);
        QCOMPARE(w.find(u"addressField"_s)->property("text").toString(),
                 u"https://jazz.example/live.mp3"_s);
        QVERIFY(!results->isVisible());
        // Taking a result sent exactly one request on the per-station url path.
        QCOMPARE(fetch.count(u"/json/url/"_s), 1);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // Down from the field walks into the results; Return takes one.
    void theKeyboardAloneCanChoose() {
        WindowHarness w;
        ScriptedFetch fetch(w.h.clock,
                            [](const HttpRequest&) { return ScriptedFetch::reply(answer); });
        w.h.markSeeded();
        w.h.directory = std::make_shared<DirectoryClient>(
            fetch.fetch(),
            std::make_unique<FixedDirectoryServers>(QList{QUrl(u"https://directory.example"_s)}));
        w.h.make();
        QVERIFY(w.show());
        w.key(Qt::Key_N, Qt::ControlModifier);
        WindowHarness::settle();
        w.click(w.find(u"directoryField"_s));
        type(w.window, u"jazz"_s);
        w.h.clock.advance(0.3);
        WindowHarness::settle();
        // Escape closes the list first, and only then the panel.
        QVERIFY(w.find(u"directoryResults"_s)->isVisible());
        // Escape hides the results but keeps the editor open.
        w.key(Qt::Key_Escape);
        WindowHarness::settle();
        QVERIFY(!w.find(u"directoryResults"_s)->isVisible());
        QVERIFY(w.h.m().showsEditor());
        // Deleting a letter changes the query, so after the wait a second search goes out and the
        // results come back.
        w.key(Qt::Key_Backspace);
        w.h.clock.advance(0.3);
        WindowHarness::settle();
        QCOMPARE(fetch.sent().size(), 2);
        // Down moves from the field to the first result, and Return takes it.
        w.key(Qt::Key_Down);
        w.key(Qt::Key_Return);
        WindowHarness::settle();
        QCOMPARE(w.h.m().editor()->name(), u"Jazz Radio"_s);
        QVERIFY(w.h.m().showsEditor());  // Return chose; it did not save
        // The next Return saves the station the result made.
        w.key(Qt::Key_Return);
        // QTRY_VERIFY retries with the event loop running until the editor closes after saving.
        QTRY_VERIFY(!w.h.m().showsEditor());
        QCOMPARE(w.h.c().personalStations().size(), 1);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }
};

QTEST_MAIN(DirectorySearchViewTest)
#include "test_directory_search_view.moc"
