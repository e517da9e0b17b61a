/*
 * Tests for StationListModel checking that setStations turns the difference between the old and
 * new lists into the narrowest Qt model signals. An identical list gives no signal, a reorder
 * gives row moves, an edited station gives one dataChanged for its row, and neighbouring removals
 * are grouped into one rowsRemoved. Duplicated ids are matched occurrence by occurrence, and
 * random edits pass Qt's model tester. The helpers build stations whose titles come from their ids
 * and read the ids back in row order. ChangeSpies counts every signal kind, so a test can assert
 * that only the expected kind fired.
 */
#include "playback/StationListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// The title defaults to the id in upper case, so two stations built from the same id compare equal
// and a test that sets only a subtitle makes exactly one field differ.
Station station(const QString& id, const QString& title = {}) {
    Station made;
    made.id = id;
    made.title = title.isEmpty() ? id.toUpper() : title;
    made.isVisible = true;
    made.isEnabled = true;
    return made;
}

QList<Station> stations(const QStringList& ids) {
    QList<Station> made;
    for (const QString& id : ids)
        made.append(station(id));
    return made;
}

// Reads through data() with IdRole rather than stations(), so the checks go through the same role
// lookup a view uses.
QStringList ids(const StationListModel& model) {
    QStringList listed;
    for (int row = 0; row < model.rowCount(); ++row)
        listed.append(model.data(model.index(row), StationListModel::IdRole).toString());
    return listed;
}

// Every kind of change a model can announce, counted.
struct ChangeSpies {
    // The spies connect when ChangeSpies is built, so signals from any setStations before that
    // point are not counted.
    explicit ChangeSpies(StationListModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          moved(&model, &QAbstractItemModel::rowsMoved),
          changed(&model, &QAbstractItemModel::dataChanged),
          reset(&model, &QAbstractItemModel::modelReset),
          layout(&model, &QAbstractItemModel::layoutChanged),
          count(&model, &StationListModel::countChanged) {}

    // Sums all seven spies, countChanged included, so asserting total() of 0 or 1 rules out a
    // stray signal of any kind.
    int total() const {
        return static_cast<int>(inserted.count() + removed.count() + moved.count() +
                                changed.count() + reset.count() + layout.count() + count.count());
    }

    QSignalSpy inserted, removed, moved, changed, reset, layout, count;
};

}  // namespace

class StationListModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsShowTheStationFields() {
        StationListModel model;
        Station listed = station(u"personal:1"_s, u"Джаз"_s);
        listed.artworkUrl = WebUrl::parse(u"https://jazz.example/logo.png"_s);
        model.setStations({listed});

        const QModelIndex row = model.index(0);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.data(row, StationListModel::TitleRole).toString(), u"Джаз"_s);
        // An id with the personal: prefix is expected to mark the row as personal and to give it
        // the fixed personal-station subtitle text, even though the Station's own subtitle is
        // empty.
        QCOMPARE(model.data(row, StationListModel::SubtitleRole).toString(), u"Власна станція"_s);
        QCOMPARE(model.data(row, StationListModel::IsPersonalRole).toBool(), true);
        QCOMPARE(model.data(row, StationListModel::IsPlayableRole).toBool(), false);
        QCOMPARE(model.data(row, StationListModel::ArtworkUrlRole).toUrl(),
                 QUrl(u"https://jazz.example/logo.png"_s));
        QCOMPARE(model.data(row, StationListModel::StationRole).value<Station>(), listed);
        QCOMPARE(model.at(0), listed);
        // A row past the end gives a default-constructed Station rather than failing.
        QCOMPARE(model.at(1), Station());
        QVERIFY(model.roleNames().values().contains("stationId"));
    }

    void anUnchangedListSignalsNothing() {
        StationListModel model;
        model.setStations(stations({u"a"_s, u"b"_s, u"c"_s}));
        ChangeSpies spies(model);
        // A new list equal element by element to the current one must not announce anything, not
        // even a dataChanged.
        model.setStations(stations({u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(spies.total(), 0);
    }

    // A reorder moves rows; nothing is removed and inserted again, and an
    // index kept by a view follows its station.
    void aReorderMovesRows() {
        StationListModel model;
        model.setStations(stations({u"a"_s, u"b"_s, u"c"_s}));
        // Taken at row 0 before the reorder; after a, b, c becomes c, b, a it must sit at row 2
        // and still read a.
        const QPersistentModelIndex a = model.index(0);
        ChangeSpies spies(model);

        model.setStations(stations({u"c"_s, u"b"_s, u"a"_s}));

        QCOMPARE(ids(model), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
        // Only requires at least one move; the test does not pin how many moves the model uses to
        // reach c, b, a.
        QVERIFY(spies.moved.count() > 0);
        QCOMPARE(spies.inserted.count(), 0);
        QCOMPARE(spies.removed.count(), 0);
        QCOMPARE(spies.changed.count(), 0);
        QCOMPARE(spies.reset.count(), 0);
        // The row count stays at 3, so countChanged must not fire.
        QCOMPARE(spies.count.count(), 0);
        QCOMPARE(a.row(), 2);
        QCOMPARE(a.data(StationListModel::IdRole).toString(), u"a"_s);
    }

    // A changed station updates its own row and no other.
    void aChangedStationUpdatesItsRowOnly() {
        StationListModel model;
        model.setStations(stations({u"a"_s, u"b"_s, u"c"_s}));
        ChangeSpies spies(model);

        QList<Station> renamed = stations({u"a"_s, u"b"_s, u"c"_s});
        // Only b's subtitle differs and every id stays at its row, so the model should update row
        // 1 instead of replacing it.
        renamed[1].subtitle = u"Smooth Jazz"_s;
        model.setStations(renamed);

        QCOMPARE(spies.changed.count(), 1);
        // dataChanged carries topLeft and bottomRight, and both must be row 1.
        const auto first = spies.changed.first().at(0).value<QModelIndex>();
        const auto last = spies.changed.first().at(1).value<QModelIndex>();
        QCOMPARE(first.row(), 1);
        QCOMPARE(last.row(), 1);
        QCOMPARE(spies.total(), 1);
        QCOMPARE(model.data(model.index(1), StationListModel::SubtitleRole).toString(),
                 u"Smooth Jazz"_s);
    }

    void insertionsAndRemovalsAreRowInsertsAndRemoves() {
        StationListModel model;
        model.setStations(stations({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
        const QPersistentModelIndex d = model.index(3);
        ChangeSpies spies(model);

        // From a, b, c, d to a, x, d: b and c leave from rows 1–2, x is inserted at row 1, and d
        // shifts from row 3 to row 2 without a move signal.
        model.setStations(stations({u"a"_s, u"x"_s, u"d"_s}));

        QCOMPARE(ids(model), (QStringList{u"a"_s, u"x"_s, u"d"_s}));
        // b and c are neighbours: one removal of both rows.
        QCOMPARE(spies.removed.count(), 1);
        QCOMPARE(spies.removed.first().at(1).toInt(), 1);
        QCOMPARE(spies.removed.first().at(2).toInt(), 2);
        QCOMPARE(spies.inserted.count(), 1);
        QCOMPARE(spies.inserted.first().at(1).toInt(), 1);
        QCOMPARE(spies.moved.count(), 0);
        QCOMPARE(spies.changed.count(), 0);
        // The count goes from 4 to 3 with both a removal and an insertion, yet countChanged fires
        // once for the whole update.
        QCOMPARE(spies.count.count(), 1);
        QCOMPARE(d.row(), 2);
    }

    void aStationListedTwiceIsMatchedOccurrenceByOccurrence() {
        StationListModel model;
        model.setStations(stations({u"a"_s, u"b"_s, u"a"_s}));
        QCOMPARE(ids(model), (QStringList{u"a"_s, u"b"_s, u"a"_s}));
        // a, b, a becomes b, a and then a, a, a, b; only the final order is checked, which
        // requires each occurrence of a repeated id to be matched on its own.
        model.setStations(stations({u"b"_s, u"a"_s}));
        QCOMPARE(ids(model), (QStringList{u"b"_s, u"a"_s}));
        model.setStations(stations({u"a"_s, u"a"_s, u"a"_s, u"b"_s}));
        QCOMPARE(ids(model), (QStringList{u"a"_s, u"a"_s, u"a"_s, u"b"_s}));
    }

    // Random edits, checked by Qt's model tester for consistent signals
    // (every announced row change matches the rows before and after).
    void randomEditsKeepTheModelConsistent() {
        StationListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A fixed seed, so a failing round repeats on every run.
        QRandomGenerator random(20240611);
        const QStringList pool{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s};
        for (int round = 0; round < 300; ++round) {
            QList<Station> target;
            // bounded() excludes its upper limit, so with seven ids the size runs from 0 to 7 and
            // the empty list is included.
            const int size = static_cast<int>(random.bounded(pool.size() + 1));
            QStringList left = pool;
            for (int i = 0; i < size; ++i) {
                // takeAt removes the picked id from the pool, so a single round never repeats an
                // id.
                Station picked = station(left.takeAt(random.bounded(left.size())));
                // About one pick in four gets a subtitle of 0, 1 or 2, so the same id can differ
                // between rounds and trigger dataChanged alongside the moves, inserts and
                // removals.
                if (random.bounded(4) == 0)
                    picked.subtitle = QString::number(random.bounded(3));
                target.append(picked);
            }
            model.setStations(target);
            QCOMPARE(model.stations(), target);
            QCOMPARE(model.rowCount(), target.size());
        }
    }
};

QTEST_GUILESS_MAIN(StationListModelTest)
#include "test_station_list_model.moc"
