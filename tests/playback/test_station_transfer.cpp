/*
 * Tests StationTransfer's import and export of playlists into the coordinator's personal stations.
 * Imports go through the same checks as saving a station by hand. The tests expect non-HTTPS or
 * relative addresses to be refused, duplicates to be caught against existing stations and earlier
 * lines of the same file, hosts to be lower-cased and long titles to be cut. The summary counts
 * added and skipped entries and gives the reasons. Other cases cover PLS, XSPF and extensionless
 * M3U input, unreadable files that change nothing, and an export that imports back to the same
 * list.
 */
#include "CoordinatorHarness.h"
#include "playback/StationTransfer.h"
#include "stations/StationTexts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Renders each personal station as "title address" in the coordinator's order, so one comparison
// checks order, titles and stored address forms together.
QStringList listed(const PlaybackCoordinator& coordinator) {
    QStringList lines;
    for (const PersonalStation& station : coordinator.personalStations())
        lines.append(station.title + u" "_s + station.url.text());
    return lines;
}

}  // namespace

class StationTransferTest : public QObject {
    Q_OBJECT

private slots:
    void importAddsWhatTheEditorWouldAndSaysWhy() {
        CoordinatorHarness h;
        PlaybackCoordinator& c = h.make();
        QVERIFY(c.savePersonalStation(std::nullopt, u"Вже є"_s, u"https://old.example/live"_s,
                                      std::nullopt, false)
                    .ok());
        // 79 letters, then an emoji with a skin-tone modifier, then more text; the stored title
        // must keep the emoji and its modifier together and drop the rest.
        const QString longTitle = QString(79, u'а') + u"👍🏽 and more"_s;
        // Entries, in order: a mixed-case host that is stored lower-cased, a plain http address, a
        // case-only duplicate of the station already saved, a repeat of the first entry, an
        // address with no #EXTINF line (its title becomes the host), the long title, and a
        // relative path.
        const QByteArray file =
            "#EXTM3U\n"
            "#EXTINF:-1,Нічний джаз\n"
            "https://Jazz.Example/live\n"
            "#EXTINF:-1,Незахищена\n"
            "http://plain.example/live\n"
            "#EXTINF:-1,Знову стара\n"
            "https://OLD.example/live\n"
            "#EXTINF:-1,Двічі у файлі\n"
            "https://jazz.example/live\n"
            "https://untitled.example:8000/x\n"
            "#EXTINF:-1," +
            longTitle.toUtf8() +
            "\n"
            "https://long.example/\n"
            "relative/path.mp3\n";
        const Outcome<ImportSummary> summary =
            StationTransfer::importPlaylist(c, u"stations.m3u8"_s, file);
        QVERIFY(summary.ok());
        QCOMPARE(listed(c), (QStringList{u"Вже є https://old.example/live"_s,
                                         u"Нічний джаз https://jazz.example/live"_s,
                                         u"untitled.example https://untitled.example:8000/x"_s,
                                         QString(79, u'а') + u"👍🏽 https://long.example/"_s}));
        // Three added (the first entry, the untitled one and the long one) and four skipped: 3 + 4
        // covers the seven addresses in the file.
        QCOMPARE(summary->added, 3);
        QCOMPARE(summary->headline(), u"Додано 3, пропущено 4"_s);
        // Skipped entries keep the address exactly as written in the file (OLD stays upper case)
        // and appear in file order; the relative path has no #EXTINF line, so its title is empty.
        const QList<ImportSummary::Skipped> expected{
            {u"Незахищена"_s, u"http://plain.example/live"_s, StationTexts::addressRefused},
            {u"Знову стара"_s, u"https://OLD.example/live"_s, StationTexts::duplicateRefused},
            {u"Двічі у файлі"_s, u"https://jazz.example/live"_s, StationTexts::duplicateRefused},
            {QString(), u"relative/path.mp3"_s, StationTexts::addressRefused},
        };
        QCOMPARE(summary->skipped.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(summary->skipped[i].title, expected[i].title);
            QCOMPARE(summary->skipped[i].address, expected[i].address);
            QCOMPARE(summary->skipped[i].reason, expected[i].reason);
        }
        // Each details() line has the form "title (address): reason".
        QCOMPARE(summary->details().first(),
                 u"Незахищена (http://plain.example/live): "_s + StationTexts::addressRefused);
    }

    // The same two stations in three formats. The extensionless row must still be read as M3U, and
    // its #EXTINF durations of -1 and 5 are both accepted.
    void importReadsEveryFormat_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("pls") << u"list.pls"_s
                             << QByteArray(
                                    "[playlist]\nFile1=https://a.example/1\nTitle1=A\n"
                                    "File2=https://b.example/2\nTitle2=B\n");
        QTest::newRow("xspf") << u"list.xspf"_s
                              << QByteArray(
                                     "<playlist><trackList><track><title>A</title>"
                                     "<location>https://a.example/1</location></track>"
                                     "<track><title>B</title><location>https://b.example/"
                                     "2</location></track></trackList></playlist>");
        QTest::newRow("m3u without extension")
            << u"list"_s
            << QByteArray(
                   "#EXTINF:-1,A\nhttps://a.example/1\n#EXTINF:5,B\n"
                   "https://b.example/2\n");
    }
    void importReadsEveryFormat() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        CoordinatorHarness h;
        PlaybackCoordinator& c = h.make();
        const Outcome<ImportSummary> summary = StationTransfer::importPlaylist(c, fileName, bytes);
        QVERIFY(summary.ok());
        QCOMPARE(listed(c), (QStringList{u"A https://a.example/1"_s, u"B https://b.example/2"_s}));
    }

    void unreadableFilesChangeNothing() {
        CoordinatorHarness h;
        PlaybackCoordinator& c = h.make();
        // An XSPF document cut off before its closing tags must fail as a whole, not import part
        // of it.
        QVERIFY(StationTransfer::importPlaylist(c, u"a.xspf"_s, "<playlist><trackList>").failed());
        QTemporaryDir dir;
        QVERIFY(StationTransfer::importFile(c, dir.filePath(u"missing.m3u"_s)).failed());
        // A directory path is refused just like a missing file.
        QVERIFY(StationTransfer::importFile(c, dir.path()).failed());
        QFile big(dir.filePath(u"big.m3u"_s));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over maximumFileBytes, made only of # characters that M3U would read as
        // comments, so only the size can make this import fail.
        big.write(QByteArray(StationTransfer::maximumFileBytes + 1, '#'));
        big.close();
        QVERIFY(StationTransfer::importFile(c, big.fileName()).failed());
        QVERIFY(c.personalStations().isEmpty());
    }

    // The titles and addresses carry a comma, a #, a query with & and a percent escape, and a
    // port, which are the characters a playlist writer must not let its reader misread.
    void exportedListImportsBackTheSame() {
        CoordinatorHarness first;
        PlaybackCoordinator& c = first.make();
        for (const auto& [title, address] : QList<std::pair<QString, QString>>{
                 {u"Нічний джаз"_s, u"https://a.example/live"_s},
                 {u"Кома, і #знак"_s, u"https://b.example/x?a=1&b=%2F"_s},
                 {u"Третя"_s, u"https://c.example:8000/"_s}})
            QVERIFY(c.savePersonalStation(std::nullopt, title, address, std::nullopt, false).ok());
        QTemporaryDir dir;
        // The nested directory does not exist yet, so exportFile is expected to create it.
        const QString path = dir.filePath(u"nested/stations.m3u8"_s);
        QVERIFY(StationTransfer::exportFile(c.personalStations(), path).ok());

        CoordinatorHarness second;
        PlaybackCoordinator& other = second.make();
        const Outcome<ImportSummary> summary = StationTransfer::importFile(other, path);
        QVERIFY(summary.ok());
        QCOMPARE(summary->headline(), u"Додано 3, пропущено 0"_s);
        QCOMPARE(listed(other), listed(c));
        // Importing the same file again adds nothing.
        QCOMPARE(StationTransfer::importFile(other, path)->headline(), u"Додано 0, пропущено 3"_s);
    }
};

QTEST_GUILESS_MAIN(StationTransferTest)
#include "test_station_transfer.moc"
