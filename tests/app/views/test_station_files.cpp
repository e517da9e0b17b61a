// "Імпортувати станції…" and "Експортувати станції…" through real input:
// the "Файл" menu opens the file dialogs, and a chosen file ends in the
// summary dialog.

#include "WindowHarness.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Same depth-first search by text for a menu bar entry; nullptr when none matches.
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

// Climbs to the scene's topmost item and returns the "Файл" menu bar entry, or nullptr.
QQuickItem* fileMenuOf(const WindowHarness& w) {
    QQuickItem* root = w.window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return menuBarEntry(root, u"Файл"_s);
}

// Picks a file in the open file dialog: its own file list is the toolkit's
// business, so the choice is set and the dialog's acceptance announced, as
// its accept button ends.
bool choose(QObject* dialog, const QString& path) {
    // A hidden dialog returns false, so the caller's QVERIFY fails instead of accepting a dialog
    // that never opened.
    if (!dialog->property("visible").toBool())
        return false;
    // The path is set as a file URL, the type selectedFile holds.
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
    QMetaObject::invokeMethod(dialog, "close");
    // The result says only whether the accepted signal could be invoked, not what the handlers
    // did.
    return QMetaObject::invokeMethod(dialog, "accepted");
}

}  // namespace

class StationFilesViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareOffscreenViews(); }

    // The playlist holds two entries, one https and one plain http. Importing it adds one station
    // and skips the http one, and exporting then writes the one stored station.
    void importShowsWhatWasAddedAndExportWritesTheList() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"stations.m3u"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "#EXTM3U\n#EXTINF:-1,Нічний джаз\nhttps://jazz.example/live\n"
            "#EXTINF:-1,Незахищена\nhttp://plain.example/live\n");
        file.close();

        WindowHarness w;
        w.h.markSeeded();
        w.h.make();
        QVERIFY(w.show());

        w.click(fileMenuOf(w));
        WindowHarness::settle();
        QQuickItem* entry = w.find(u"importStationsItem"_s);
        QVERIFY(entry && entry->isVisible() && entry->isEnabled());
        w.click(entry);
        // The dialog can become visible after the click returns, so its visibility is polled with
        // QTRY_VERIFY.
        WindowHarness::settle(300);
        QObject* importDialog = w.window->findChild<QObject*>(u"importFileDialog"_s);
        QVERIFY(importDialog);
        QTRY_VERIFY(importDialog->property("visible").toBool());
        QVERIFY(choose(importDialog, path));
        WindowHarness::settle(300);

        QQuickItem* headline = w.find(u"transferHeadline"_s);
        QVERIFY(headline && headline->isVisible());
        // One https entry was added and the http entry was skipped.
        QCOMPARE(headline->property("text").toString(), u"Додано 1, пропущено 1"_s);
        // The details begin with the skipped entry's name and address; the text after them is not
        // compared.
        QVERIFY(w.find(u"transferDetails"_s)
                    ->property("text")
                    .toString()
                    .startsWith(u"Незахищена (http://plain.example/live): "_s));
        QCOMPARE(w.h.c().personalStations().size(), 1);
        w.click(w.find(u"transferClose"_s));
        WindowHarness::settle(300);
        // Closing the summary either removes it or hides it, and both pass.
        QVERIFY(!w.find(u"transferHeadline"_s) || !w.find(u"transferHeadline"_s)->isVisible());

        w.click(fileMenuOf(w));
        WindowHarness::settle();
        w.click(w.find(u"exportStationsItem"_s));
        WindowHarness::settle(300);
        QObject* exportDialog = w.window->findChild<QObject*>(u"exportFileDialog"_s);
        QVERIFY(exportDialog);
        const QString exported = dir.filePath(u"out.m3u8"_s);
        QTRY_VERIFY(exportDialog->property("visible").toBool());
        QVERIFY(choose(exportDialog, exported));
        WindowHarness::settle(300);
        // The count of saved stations is the one station the import added.
        QCOMPARE(w.find(u"transferHeadline"_s)->property("text").toString(),
                 u"Збережено станцій: 1"_s);
        QVERIFY(QFile::exists(exported));
        w.key(Qt::Key_Escape);
        WindowHarness::settle(300);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // Opening the editor for a playlist address shows the stream it resolves to beneath the
    // address.
    void editedPlaylistStationShowsItsStreamBeneathTheAddress() {
        WindowHarness w;
        w.h.markSeeded();
        const WebUrl link = *WebUrl::parse(u"https://radio.example/listen.pls"_s);
        const PersonalStation station(QUuid::createUuid(), u"Список"_s, link);
        w.h.storePersonal({station});
        // The lookup returns an already completed task, so the resolved stream is there as soon as
        // the editor asks for it.
        w.h.lookUpStream = [](WebUrl, CancelToken) {
            Completion<Outcome<WebUrl>> done;
            done.complete(*WebUrl::parse(u"https://cdn.radio.example/live.mp3"_s));
            return done.task();
        };
        w.h.make();
        QVERIFY(w.show());
        // The editor takes the id in the same uppercase, braceless form as other station keys.
        w.h.m().editStation(station.id.toString(QUuid::WithoutBraces).toUpper());
        WindowHarness::settle(300);
        QQuickItem* stream = w.find(u"resolvedStream"_s);
        QVERIFY(stream && stream->isVisible());
        QCOMPARE(stream->property("text").toString(),
                 u"Відтворюється потік: https://cdn.radio.example/live.mp3"_s);
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }
};

QTEST_MAIN(StationFilesViewTest)
#include "test_station_files.moc"
