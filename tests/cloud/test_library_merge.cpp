/*
 * Tests the three-way merge of station lists, where base is the last shared state, local is this
 * computer's list and remote is the other side's. Lists are written as letters, one default
 * station per letter, and the merged order is read back the same way. The cases fix these rules:
 * local reordering beats remote reordering, deletion beats edits, and fields merge one by one with
 * local winning conflicts. Photo names follow the same per-field rule. `appendUnmatched` collapses
 * two ids that share a stream and keeps the first. `adoptIDs` moves local edits onto the id the
 * merged list uses for the same stream.
 */
#include "CloudFixtures.h"
#include "cloud/LibraryMerge.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A list written as letters, each a station with its defaults.
QList<PersonalStation> list(const char* names) {
    // For example, "abc" gives stations 'a', 'b' and 'c', each with the fixture's defaults.
    QList<PersonalStation> stations;
    for (const char* c = names; *c; ++c)
        stations.append(station(*c));
    return stations;
}

}  // namespace

class LibraryMergeTest : public QObject {
    Q_OBJECT

private slots:
    void order_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("merged");
        QTest::newRow("nothing changed") << "abc"
                                         << "abc"
                                         << "abc"
                                         << "abc";
        // Both additions survive. In the result the remote 'e' stands before the local 'd'.
        QTest::newRow("added on both sides") << "ab"
                                             << "abd"
                                             << "abe"
                                             << "abed";
        QTest::newRow("deleted here") << "abc"
                                      << "ac"
                                      << "abc"
                                      << "ac";
        QTest::newRow("deleted there") << "abc"
                                       << "abc"
                                       << "ab"
                                       << "ab";
        // Local order c,a,b is kept. The remote 'x' was followed by 'c', so it is placed before
        // 'c': xcab.
        QTest::newRow("local reorder wins, remote addition before its follower") << "abc"
                                                                                 << "cab"
                                                                                 << "abxc"
                                                                                 << "xcab";
        // Remote order c,a,b is kept because local did not reorder. The local 'd' was followed by
        // 'c', so it goes before 'c': dcab.
        QTest::newRow("remote reorder kept, local addition before its follower") << "abc"
                                                                                 << "abdc"
                                                                                 << "cab"
                                                                                 << "dcab";
        QTest::newRow("both reordered: local wins") << "abc"
                                                    << "bac"
                                                    << "cba"
                                                    << "bac";
        // Every base station is deleted remotely and unchanged locally, so nothing remains.
        QTest::newRow("everything deleted there") << "abc"
                                                  << "abc"
                                                  << ""
                                                  << "";
    }
    void order() {
        QFETCH(QString, base);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, merged);
        // `qPrintable` turns each row string into the char pointer that `list` reads letter by
        // letter.
        QCOMPARE(letters(mergeThreeWay(list(qPrintable(base)), list(qPrintable(local)),
                                       list(qPrintable(remote)))),
                 merged);
    }

    void fieldsMergePerSide() {
        // Title edited here, address edited there: both edits survive.
        const PersonalStation base = station('a');
        const PersonalStation here = station('a', QStringLiteral("Нова назва"));
        const PersonalStation there =
            station('a', {}, QStringLiteral("https://other.example/live"));
        // One station edited in two different fields on the two sides: the merge keeps one station
        // that carries both edits.
        const QList<PersonalStation> merged = mergeThreeWay({base}, {here}, {there});
        QCOMPARE(merged.size(), 1);
        QCOMPARE(merged[0].title, QStringLiteral("Нова назва"));
        QCOMPARE(merged[0].url.text(), QStringLiteral("https://other.example/live"));

        // Both changed the title: this computer's edit wins.
        const PersonalStation thereTitled = station('a', QStringLiteral("Інша"));
        // Both sides changed the title away from base, and the local title is the one kept.
        QCOMPARE(mergeThreeWay({base}, {here}, {thereTitled})[0].title,
                 QStringLiteral("Нова назва"));
    }

    void deletionWinsOverEdit() {
        const QList<PersonalStation> edited = {station('a', QStringLiteral("Змінена")),
                                               station('b')};
        // 'a' was deleted on one side and edited on the other. In both directions only 'b'
        // remains.
        QCOMPARE(letters(mergeThreeWay(list("ab"), edited, list("b"))), QStringLiteral("b"));
        QCOMPARE(letters(mergeThreeWay(list("ab"), list("b"), edited)), QStringLiteral("b"));
    }

    void photoNames_data() {
        // Photo numbers map through `photoName`, and 0 stands for no photo.
        QTest::addColumn<int>("base");  // 0: no photo
        QTest::addColumn<int>("local");
        QTest::addColumn<int>("remote");
        QTest::addColumn<int>("merged");
        QTest::newRow("unchanged here: theirs") << 1 << 1 << 2 << 2;
        // Local changed the photo from base, so local wins even though remote changed it too.
        QTest::newRow("replaced here: ours") << 1 << 3 << 2 << 3;
        // Removing the photo locally counts as a local change, so it beats the remote replacement.
        QTest::newRow("removed here") << 1 << 0 << 2 << 0;
        QTest::newRow("added here") << 0 << 3 << 0 << 3;
        QTest::newRow("added there") << 0 << 0 << 2 << 2;
    }
    void photoNames() {
        QFETCH(int, base);
        QFETCH(int, local);
        QFETCH(int, remote);
        QFETCH(int, merged);
        auto with = [](int photo) {
            // Builds station 'a' with either no photo or the numbered one, so each row compares
            // only the photo field.
            return station('a', {}, {}, photo ? std::optional(photoName(photo)) : std::nullopt);
        };
        const QList<PersonalStation> result =
            mergeThreeWay({with(base)}, {with(local)}, {with(remote)});
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0].artworkFilename, with(merged).artworkFilename);
    }

    void addedHereWithAnIdThereUsesKeepsTheirs() {
        const PersonalStation theirs = station('n', QStringLiteral("Їхня"));
        const PersonalStation ours = station('n', QStringLiteral("Наша"));
        // With an empty base, both sides added id 'n'. The remote copy is kept, and when both
        // copies are equal the result is the same either way.
        QCOMPARE(mergeThreeWay({}, {ours}, {theirs}), QList<PersonalStation>{theirs});
        QCOMPARE(mergeThreeWay({}, {ours}, {ours}), QList<PersonalStation>{ours});
    }

    void sameStreamUnderTwoIdsKeepsTheFirst() {
        const QString address = QStringLiteral("https://stream.example/same");
        const PersonalStation first = station('a', {}, address);
        const PersonalStation second = station('b', {}, address, photoName(7));
        // 'b' shares the stream of 'a' under another id. Only 'a' is kept, and because 'a' has no
        // photo it takes the photo of 'b'.
        const QList<PersonalStation> result = appendUnmatched({first}, {second});
        QCOMPARE(letters(result), QStringLiteral("a"));
        QCOMPARE(result[0].artworkFilename, std::optional(photoName(7)));
        // A station that has a photo keeps it.
        PersonalStation photographed = first;
        photographed.artworkFilename = photoName(1);
        QCOMPARE(appendUnmatched({photographed}, {second})[0].artworkFilename,
                 std::optional(photoName(1)));
        // The merge ends with the same rule: a remote and a local addition
        // of one stream keep the remote one.
        QCOMPARE(letters(mergeThreeWay({}, {second}, {first})), QStringLiteral("a"));
    }

    void adoptIDsFollowsTheStream() {
        const QList<PersonalStation> before = list("ab");
        // The merged list has b's stream under another id.
        const QList<PersonalStation> merged = {
            station('a'), station('z', {}, QStringLiteral("https://stream.example/b"))};
        const QList<PersonalStation> adopted =
            adoptIDs({station('b', QStringLiteral("Змінена")), station('c')}, before, merged);
        // Local 'b' matched b's stream, which the merged list holds as 'z'. So 'b' becomes 'z' and
        // keeps its local title, while 'c' has no match and keeps its id.
        QCOMPARE(letters(adopted), QStringLiteral("zc"));
        QCOMPARE(adopted[0].title, QStringLiteral("Змінена"));
    }
};

// No application object is created, so the tests run without an event loop.
QTEST_APPLESS_MAIN(LibraryMergeTest)
#include "test_library_merge.moc"
