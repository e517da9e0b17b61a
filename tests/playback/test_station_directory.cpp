/*
 * Qt Test cases that drive the personal station directory of PlaybackCoordinator through
 * CoordinatorHarness, covering saving, refused saves, editing, photo files, deletion, reordering,
 * lists applied from the cloud library, model row signals and the featured split. Each test builds
 * its own harness, seeds stored personal stations with storePersonal before make(), and turns on
 * library sync only after make(). It then calls the coordinator and checks several things
 * together: the in-memory list, the stored preference bytes, the selection and playback phase, and
 * how many requests reached the fake library.
 */
#include "CoordinatorHarness.h"

#include <QDir>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Collects the Station ids in model row order, so a view's contents can be compared with a list of
// expected stationId strings.
QStringList modelIds(const StationListModel& model) {
    QStringList ids;
    for (const Station& station : model.stations())
        ids.append(station.id);
    return ids;
}

// Keeps only the UUIDs, in order, so order checks do not depend on titles, addresses or photos.
QList<QUuid> idsOf(const QList<PersonalStation>& stations) {
    QList<QUuid> ids;
    for (const PersonalStation& station : stations)
        ids.append(station.id);
    return ids;
}

}  // namespace

// Each slot named X_data supplies the rows that QTest feeds to the slot X through QFETCH; every
// other private slot runs once as its own test.
class StationDirectoryTest : public QObject {
    Q_OBJECT

private slots:
    // Saving with no id creates a new entry, and that entry is listed, stored, selected and
    // announced once.
    void savingANewStationListsAndStoresIt() {
        CoordinatorHarness h;
        h.make();
        h.enableLibrarySync();
        QSignalSpy personalChanges(&h.c(), &PlaybackCoordinator::personalStationsChanged);

        // The title and address are padded with spaces and the host has capitals; the fourth
        // argument gives no photo, and false leaves any existing photo in place.
        const Outcome<PersonalStation> saved = h.c().savePersonalStation(
            std::nullopt, u"  Нова  "_s, u" https://New.Example:8000/live "_s, std::nullopt, false);

        QVERIFY(saved.ok());
        QCOMPARE(saved->title, u"Нова"_s);
        // Only the host is lowercased: "New.Example" becomes "new.example", while the port 8000
        // and the path "/live" are kept as written.
        QCOMPARE(saved->url.text(), u"https://new.example:8000/live"_s);
        QCOMPARE(h.c().personalStations(), QList<PersonalStation>{*saved});
        QCOMPARE(h.storedPersonal(), QList<PersonalStation>{*saved});
        QCOMPARE(h.listedIds(), QStringList{saved->stationId()});
        QCOMPARE(h.selectedId(), std::optional<QString>(saved->stationId()));
        QCOMPARE(personalChanges.count(), 1);
        QCOMPARE(h.library->requests, 2);  // enabling, then the save
    }

    // Each row gives the input that the save must refuse and the exact user-facing message that
    // the refusal carries.
    void refusedSavesChangeNothing_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("withBadPhoto");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank title") << u"   "_s << u"https://x.example/live"_s << false
                                     << u"Введіть назву станції — від 1 до 80 символів."_s;
        QTest::newRow("plain http") << u"Х"_s << u"http://x.example/live"_s << false
                                    << u"Введіть пряме HTTPS-посилання на аудіопотік без логіна, "
                                       u"пароля та фрагмента #."_s;
        // The stored station uses onCatalog("/worship"), so the ".mp3" form of the same catalog
        // address counts as a duplicate stream rather than a new one.
        QTest::newRow("the .mp3 form of a saved catalog stream")
            << u"Х"_s << onCatalog(u"/worship.mp3"_s) << false
            << u"Цей потік уже є у ваших станціях."_s;
        QTest::newRow("photo that is no picture")
            << u"Х"_s << u"https://x.example/live"_s << true << u"The photo is no picture."_s;
    }

    // One station is stored before make() so the test can prove that each refused save leaves it
    // alone, both in memory and in storage.
    void refusedSavesChangeNothing() {
        QFETCH(QString, title);
        QFETCH(QString, address);
        QFETCH(bool, withBadPhoto);
        QFETCH(QString, message);
        CoordinatorHarness h;
        const PersonalStation onWorship =
            personal(u"000000000011"_s, u"Хвала"_s, onCatalog(u"/worship"_s));
        h.storePersonal({onWorship});
        h.make();
        // The raw stored bytes are captured here, so any write to the key that changes its content
        // fails the comparison at the end.
        const QByteArray storedBefore = *h.preferences.data(personalStationsPreferenceKey);
        QSignalSpy changes(&h.c(), &PlaybackCoordinator::changed);

        const Outcome<PersonalStation> saved = h.c().savePersonalStation(
            std::nullopt, title, address,
            withBadPhoto ? std::optional<QByteArray>("not a picture") : std::nullopt, false);

        QVERIFY(saved.failed());
        QCOMPARE(saved.failure().message, message);
        QCOMPARE(*h.preferences.data(personalStationsPreferenceKey), storedBefore);
        QCOMPARE(h.c().personalStations(), QList<PersonalStation>{onWorship});
        // A refused save emits no changed signal at all.
        QCOMPARE(changes.count(), 0);
        // The photo folder must still be empty, so even the row with an unreadable photo must not
        // leave a file behind.
        QVERIFY(QDir(*PersonalArtwork::folderPath()).isEmpty());
    }

    // Saving under alpha's own id replaces alpha where it stands: the list stays alpha, beta, and
    // only the first title changes.
    void savingAStationAgainUnderItsOwnIdIsNoDuplicate() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        const Outcome<PersonalStation> saved = h.c().savePersonalStation(
            alpha.id, u"Альфа FM"_s, alpha.url.text(), std::nullopt, false);
        QVERIFY(saved.ok());
        QCOMPARE(idsOf(h.c().personalStations()), (QList<QUuid>{alpha.id, beta.id}));
        QCOMPARE(h.c().personalStations().first().title, u"Альфа FM"_s);
    }

    // Rows compare an edit that keeps alpha's address with one that gives it a new address.
    void editingTheSelectedStation_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("pauses");
        QTest::newRow("new title keeps playing") << alpha.url.text() << false;
        QTest::newRow("new address pauses") << u"https://a2.example/live"_s << true;
    }

    // Alpha is selected and the engine reports playing for generation 1, so the test can tell an
    // edit that keeps playback apart from one that restarts it.
    void editingTheSelectedStation() {
        QFETCH(QString, address);
        QFETCH(bool, pauses);
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        h.c().select(alpha.stationId());
        h.engine.report(EngineEvent::playing(), 1);

        QVERIFY(
            h.c().savePersonalStation(alpha.id, u"Альфа FM"_s, address, std::nullopt, false).ok());

        QCOMPARE(h.c().station()->title, u"Альфа FM"_s);
        QCOMPARE(h.c().station()->stream->url.text(), address);
        // A new address pauses with the catalog reason, while a title-only edit keeps playing with
        // the generation still at 1, so no reconnect happened.
        if (pauses) {
            QCOMPARE(h.state().phase, PlaybackPhase::paused);
            QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::catalog));
        } else {
            QCOMPARE(h.state().phase, PlaybackPhase::playing);
            QCOMPARE(h.state().generation, 1);
        }
    }

    // Walks one photo through its whole life: stored on the first save, replaced by a new file,
    // kept on a plain edit, and then removed.
    void photosAreStoredReplacedAndRemoved() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        h.make();

        const Outcome<PersonalStation> withPhoto = h.c().savePersonalStation(
            alpha.id, alpha.title, alpha.url.text(), jpegPhoto(Qt::red), false);
        QVERIFY(withPhoto.ok());
        const QString first = *withPhoto->artworkFilename;
        QVERIFY(photoFileExists(first));
        // The station exposed by stations() points its artwork at the file URL that
        // PersonalArtwork builds from the stored filename.
        QCOMPARE(h.c().stations().first().artworkUrl->toQUrl(), *PersonalArtwork::fileURL(first));

        const Outcome<PersonalStation> replaced = h.c().savePersonalStation(
            alpha.id, alpha.title, alpha.url.text(), jpegPhoto(Qt::blue), false);
        const QString second = *replaced->artworkFilename;
        // A replacement photo gets a new filename, and the earlier file is deleted instead of
        // overwritten.
        QVERIFY(second != first);
        QVERIFY(photoFileExists(second));
        QVERIFY(!photoFileExists(first));

        // Passing no photo with false keeps the current filename and its file, even when the title
        // changes.
        const Outcome<PersonalStation> kept = h.c().savePersonalStation(
            alpha.id, u"Нова назва"_s, alpha.url.text(), std::nullopt, false);
        QCOMPARE(kept->artworkFilename, std::optional<QString>(second));
        QVERIFY(photoFileExists(second));

        // The final true drops the photo, which deletes the file and clears the artwork URL.
        const Outcome<PersonalStation> removed =
            h.c().savePersonalStation(alpha.id, alpha.title, alpha.url.text(), std::nullopt, true);
        QVERIFY(!removed->artworkFilename);
        QVERIFY(!photoFileExists(second));
        QVERIFY(!h.c().stations().first().artworkUrl);
    }

    void deletingTheSelectedStationClearsTheSelection() {
        CoordinatorHarness h;
        // The photo is written through the harness before make(), so the seeded station refers to
        // a real file that the deletion must remove.
        const Outcome<QString> photo = h.photos.storePhoto(jpegPhoto());
        PersonalStation withPhoto = alpha;
        withPhoto.artworkFilename = *photo;
        h.storePersonal({withPhoto, beta});
        h.make();
        h.enableLibrarySync();
        h.c().select(alpha.stationId());

        // Deleting the selected station removes the entry and its photo, pauses with the catalog
        // reason, clears the current and stored selection, and resets hasStartedListening.
        h.c().deletePersonalStation(alpha.id);

        QCOMPARE(h.c().personalStations(), QList<PersonalStation>{beta});
        QCOMPARE(h.storedPersonal(), QList<PersonalStation>{beta});
        QVERIFY(!photoFileExists(*photo));
        QCOMPARE(h.state().phase, PlaybackPhase::paused);
        QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::catalog));
        QVERIFY(!h.c().station());
        QVERIFY(!h.c().hasStartedListening());
        QVERIFY(!h.storedSelection());
        // Two requests: one from enableLibrarySync and one from the deletion.
        QCOMPARE(h.library->requests, 2);
    }

    // After select() the phase is connecting because the engine never reports playing, and
    // deleting beta must leave both the selection and that phase unchanged.
    void deletingAnotherStationKeepsTheSelection() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        h.c().select(alpha.stationId());
        h.c().deletePersonalStation(beta.id);
        QCOMPARE(h.selectedId(), std::optional<QString>(alpha.stationId()));
        QCOMPARE(h.state().phase, PlaybackPhase::connecting);
    }

    // Rows cover a full order, a partial order, a repeated id and an unknown id, where the last
    // two leave the list as it was.
    void reorder_data() {
        QTest::addColumn<QList<QUuid>>("ids");
        QTest::addColumn<QList<QUuid>>("expected");
        const QList<QUuid> unchanged{alpha.id, beta.id, gammaStation.id};
        QTest::newRow("full new order") << QList<QUuid>{gammaStation.id, alpha.id, beta.id}
                                        << QList<QUuid>{gammaStation.id, alpha.id, beta.id};
        // Named stations refill the slots they already held, in the order given. Alpha was in slot
        // 0 and gamma in slot 2, so those slots take gamma then alpha, and beta stays in slot 1:
        // gamma, beta, alpha.
        QTest::newRow("named stations swap places")
            << QList<QUuid>{gammaStation.id, alpha.id}
            << QList<QUuid>{gammaStation.id, beta.id, alpha.id};
        QTest::newRow("an id named twice")
            << QList<QUuid>{gammaStation.id, gammaStation.id} << unchanged;
        // The second UUID matches no stored station, which causes the whole request to be ignored.
        QTest::newRow("an unknown id")
            << QList<QUuid>{gammaStation.id,
                            QUuid::fromString(u"00000000-0000-4000-8000-0000000000ff"_s)}
            << unchanged;
    }

    // Memory, storage and the first listed row must all follow the same result.
    void reorder() {
        QFETCH(QList<QUuid>, ids);
        QFETCH(QList<QUuid>, expected);
        CoordinatorHarness h;
        h.storePersonal({alpha, beta, gammaStation});
        h.make();
        h.c().reorderPersonalStations(ids);
        QCOMPARE(idsOf(h.c().personalStations()), expected);
        QCOMPARE(idsOf(h.storedPersonal()), expected);
        QCOMPARE(h.listedIds().first(), h.c().personalStations().first().stationId());
    }

    // The cloud library hands over whatever it merged; a repeated id there
    // must not make a later reorder read past the named ids.
    void reorderWithARepeatedIdFromTheCloud() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        PersonalStation alphaAgain = alpha;
        alphaAgain.url = address(u"https://a2.example/live"_s);
        h.c().applyLibraryStations({alpha, beta, alphaAgain});

        // Slots 0 and 1 hold alpha and beta, so they become beta and alpha; the second entry with
        // alpha's id stays in slot 2.
        h.c().reorderPersonalStations({beta.id, alpha.id});

        QCOMPARE(h.c().personalStations(), (QList<PersonalStation>{beta, alpha, alphaAgain}));
        QCOMPARE(h.storedPersonal(), h.c().personalStations());
    }

    // The stored key is removed after make() so that any write during the reorder would show up,
    // and the request count stays at the single one from enabling sync.
    void reorderInTheSameOrderWritesNothing() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        h.enableLibrarySync();
        h.preferences.remove(personalStationsPreferenceKey);
        h.c().reorderPersonalStations({alpha.id, beta.id});
        QVERIFY(!h.preferences.contains(personalStationsPreferenceKey));
        QCOMPARE(h.library->requests, 1);
    }

    // A library list that drops beta and moves alpha to a new address changes the selected stream.
    // This pauses playback, keeps alpha selected in storage, deletes beta's photo and bumps the
    // artwork revision once.
    void appliedListMovesTheSelectionAlong() {
        CoordinatorHarness h;
        const Outcome<QString> photo = h.photos.storePhoto(jpegPhoto());
        PersonalStation betaWithPhoto = beta;
        betaWithPhoto.artworkFilename = *photo;
        h.storePersonal({alpha, betaWithPhoto});
        h.make();
        h.enableLibrarySync();
        h.c().select(alpha.stationId());
        h.engine.report(EngineEvent::playing(), 1);
        QSignalSpy revisions(&h.c(), &PlaybackCoordinator::artworkRevisionChanged);

        PersonalStation movedAlpha = alpha;
        movedAlpha.url = address(u"https://a2.example/live"_s);
        const QList<PersonalStation> applied{gammaStation, movedAlpha};
        // Gamma comes first and alpha second, and the coordinator adopts that order exactly as
        // given.
        h.c().applyLibraryStations(applied);

        QCOMPARE(h.c().personalStations(), applied);
        QCOMPARE(h.storedPersonal(), applied);
        QCOMPARE(h.state().phase, PlaybackPhase::paused);
        QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::catalog));
        QCOMPARE(h.c().station()->stream->url, movedAlpha.url);
        QCOMPARE(h.storedSelection(), std::optional<QString>(alpha.stationId()));
        QVERIFY(!photoFileExists(*photo));
        QCOMPARE(h.c().artworkRevision(), 1);
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(h.library->requests, 1);  // the list came from the library itself

        // The generation is saved so the test can show that applying the same list again neither
        // restarts playback nor bumps the revision.
        const qint64 generation = h.state().generation;
        h.c().applyLibraryStations(applied);
        QCOMPARE(h.c().artworkRevision(), 1);
        QCOMPARE(h.state().generation, generation);
    }

    void appliedListFollowsTheSelectedStreamUnderAnotherId() {
        CoordinatorHarness h;
        h.storePersonal({alpha});
        h.make();
        h.c().select(alpha.stationId());
        h.engine.report(EngineEvent::playing(), 1);

        // This copy has a different id and title but alpha's exact address, so the selection
        // follows the stream to the new id while playback goes on.
        const PersonalStation otherCopy =
            personal(u"0000000000aa"_s, u"Альфа з ноутбука"_s, alpha.url.text());
        h.c().applyLibraryStations({otherCopy});

        QCOMPARE(h.selectedId(), std::optional<QString>(otherCopy.stationId()));
        QCOMPARE(h.storedSelection(), std::optional<QString>(otherCopy.stationId()));
        QCOMPARE(h.state().phase, PlaybackPhase::playing);
    }

    // Losing the selected station through the library clears the selection and pauses with the
    // catalog reason, but unlike a local deletion it keeps hasStartedListening true.
    void appliedListWithoutTheSelectedStationClearsTheSelection() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.make();
        h.c().select(alpha.stationId());
        h.c().applyLibraryStations({beta});
        QVERIFY(!h.c().station());
        QVERIFY(!h.storedSelection());
        QCOMPARE(h.state().pauseReason, std::optional<PauseReason>(PauseReason::catalog));
        QVERIFY(h.c().hasStartedListening());
    }

    // Views keep their rows across edits: a reorder moves rows, an edit
    // updates the edited row only, a deletion and an addition remove and
    // insert one row each.
    void viewsSeeRowChangesNotNewLists() {
        CoordinatorHarness h;
        h.storePersonal({alpha, beta, gammaStation});
        h.make();
        StationListModel& visible = *h.c().visibleStationModel();
        QCOMPARE(modelIds(visible),
                 (QStringList{alpha.stationId(), beta.stationId(), gammaStation.stationId()}));
        // The persistent index follows alpha's row: it is at row 1 after the reorder and at row 0
        // once gamma is deleted.
        const QPersistentModelIndex alphaRow = visible.index(0);
        QSignalSpy moved(&visible, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&visible, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&visible, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&visible, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&visible, &QAbstractItemModel::modelReset);

        h.c().reorderPersonalStations({gammaStation.id, alpha.id, beta.id});
        QCOMPARE(modelIds(visible),
                 (QStringList{gammaStation.stationId(), alpha.stationId(), beta.stationId()}));
        QVERIFY(moved.count() > 0);
        // The reorder must only move rows: no inserts, removals, data changes or reset.
        QCOMPARE(inserted.count() + removed.count() + changed.count() + reset.count(), 0);
        QCOMPARE(alphaRow.row(), 1);

        moved.clear();
        QVERIFY(
            h.c()
                .savePersonalStation(beta.id, u"Бета плюс"_s, beta.url.text(), std::nullopt, false)
                .ok());
        // After the reorder, beta is at row 2, so the edit reports a dataChanged signal whose
        // top-left and bottom-right are both row 2.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), 2);
        QCOMPARE(visible.data(visible.index(2), StationListModel::TitleRole).toString(),
                 u"Бета плюс"_s);
        QCOMPARE(moved.count() + inserted.count() + removed.count() + reset.count(), 0);

        changed.clear();
        h.c().deletePersonalStation(gammaStation.id);
        QCOMPARE(removed.count(), 1);
        // The rowsRemoved arguments are the parent, the first row and the last row; gamma was
        // alone at row 0.
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(removed.first().at(2).toInt(), 0);
        QCOMPARE(alphaRow.row(), 0);

        const Outcome<PersonalStation> added = h.c().savePersonalStation(
            std::nullopt, u"Нова"_s, u"https://new.example/live"_s, std::nullopt, false);
        QVERIFY(added.ok());
        QCOMPARE(inserted.count(), 1);
        // The visible list is alpha, beta at this point, so the new station is inserted at the
        // end, at row 2.
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        QCOMPARE(changed.count() + moved.count() + reset.count(), 0);
        // The full station model stays in step with stations() after all these edits.
        QCOMPARE(h.c().stationModel()->stations(), h.c().stations());
    }

    // The catalog server's own programmes are featured, whatever address
    // form the listener saved; everything else visible is listed apart.
    void featuredStationsAreTheHouseProgrammes() {
        // Two catalog addresses in different forms are featured in their stored order, while a
        // station on another host with a similar path goes to the other list.
        CoordinatorHarness h;
        const PersonalStation worship =
            personal(u"000000000021"_s, u"Хвала"_s, onCatalog(u"/worship"_s));
        const PersonalStation lounge =
            personal(u"000000000022"_s, u"Лаунж"_s, onCatalog(u"/lounge.mp3"_s));
        const PersonalStation elsewhere =
            personal(u"000000000023"_s, u"Деінде"_s, u"https://else.example/lounge"_s);
        h.storePersonal({worship, elsewhere, lounge});
        h.make();
        QCOMPARE(modelIds(*h.c().featuredStationModel()),
                 (QStringList{worship.stationId(), lounge.stationId()}));
        QCOMPARE(modelIds(*h.c().otherStationModel()), QStringList{elsewhere.stationId()});
        // The featuredStations Qt property returns the same model pointer as the accessor, so
        // views bound by property name see the same rows.
        QCOMPARE(h.c().property("featuredStations").value<StationListModel*>(),
                 h.c().featuredStationModel());
    }

    // Nothing changes on a quiet second or on a catalog that is the same
    // again: the views hear nothing.
    void anUnchangedTickOrCatalogSignalsNothing() {
        // A one-station catalog is shown, monitoring runs, the catalog loads at once, and alpha
        // plays at the current generation before any spy is attached.
        CoordinatorHarness h;
        h.storePersonal({alpha, beta});
        h.api.autoAnswer = catalogOf({catalogStation(u"worship"_s, u"Worship"_s, u"/worship"_s)});
        PlaybackCoordinator::Options options;
        options.showsServerStations = true;
        h.make(std::move(options));
        h.c().setCatalogVisible(true);
        h.startMonitoring();
        QVERIFY(h.c().loadCatalog().isDone());
        h.c().select(alpha.stationId());
        h.engine.report(EngineEvent::playing(), h.state().generation);

        // QSignalSpy cannot be copied, so each of the 24 spies (six signals on each of four
        // models) is held through a shared_ptr in the list.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (StationListModel* model : {h.c().stationModel(), h.c().visibleStationModel(),
                                        h.c().featuredStationModel(), h.c().otherStationModel()}) {
            spies.append(std::make_shared<QSignalSpy>(model, &QAbstractItemModel::rowsInserted));
            spies.append(std::make_shared<QSignalSpy>(model, &QAbstractItemModel::rowsRemoved));
            spies.append(std::make_shared<QSignalSpy>(model, &QAbstractItemModel::rowsMoved));
            spies.append(std::make_shared<QSignalSpy>(model, &QAbstractItemModel::dataChanged));
            spies.append(std::make_shared<QSignalSpy>(model, &QAbstractItemModel::modelReset));
            spies.append(std::make_shared<QSignalSpy>(model, &StationListModel::countChanged));
        }
        QSignalSpy stations(&h.c(), &PlaybackCoordinator::stationsChanged);
        const int fetchesBefore = h.api.fetches;

        h.clock.advance(1.0);
        h.clock.advance(30.0);  // the visible list is refreshed with the same catalog
        // The fetch count shows that the refresh really ran, so the silence checked below means
        // nothing changed, not that nothing happened.
        QVERIFY(h.api.fetches > fetchesBefore);

        QCOMPARE(stations.count(), 0);
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
    }

    // syncLibrary gives nothing before sync is enabled. Enabling twice keeps one FakeLibrarySync
    // and one request, and an explicit sync returns a finished task that adds a second request.
    void librarySyncIsCreatedOnce() {
        CoordinatorHarness h;
        h.make();
        QVERIFY(!h.c().syncLibrary());
        h.enableLibrarySync();
        FakeLibrarySync* library = h.library;
        h.enableLibrarySync();
        QCOMPARE(h.library, library);
        QCOMPARE(library->requests, 1);
        const std::optional<Task<Outcome<Done>>> sync = h.c().syncLibrary();
        QVERIFY(sync && sync->isDone());
        QCOMPARE(library->requests, 2);
    }
};

// Builds a main() that runs the tests without a GUI application; the moc include that follows is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(StationDirectoryTest)
#include "test_station_directory.moc"
