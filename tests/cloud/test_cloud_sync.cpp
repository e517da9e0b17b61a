// Two computers keeping their stations in step through a real WebDAV server
// (Apache mod_dav over TLS on loopback).

#include "ApacheDavServer.h"
#include "Await.h"
#include "CloudComputer.h"
#include "CloudFixtures.h"
#include "ManualClock.h"
#include "OutcomePrinting.h"
#include "SilentUpstream.h"
#include "TestCertificates.h"
#include "cloud/CloudErrors.h"

#include <QFile>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Apache additions: every request to /busy/ gets 503 with Retry-After 120, every request to
// /slow-down/ gets 429 with Retry-After 3, and files under dav/noetag are served without ETag
// headers.
const char* const failingFolders = R"(
<Location /busy/>
    RewriteEngine on
    RewriteRule ^ - [R=503]
    Header always set Retry-After "120"
</Location>
<Directory "{{DIR}}/htdocs/dav/noetag">
    FileETag None
</Directory>
<Location /slow-down/>
    RewriteEngine on
    RewriteRule ^ - [R=429]
    Header always set Retry-After "3"
</Location>
)";

}  // namespace

class CloudSyncTest : public QObject {
    Q_OBJECT

private:
    // Started once for the whole test case; each test gets its own folder in it.
    ApacheDavServer server;
    // Shared by every computer in a test, so advancing it triggers scheduled retries, polls and
    // timeouts on all of them.
    ManualClock clock;
    // Reset by init for each test. Tests that change the folder or password do so before calling
    // computer(), which copies the account.
    WebDavAccount account;

    std::unique_ptr<CloudComputer> computer() {
        return std::make_unique<CloudComputer>(clock, account);
    }
    // The archive as the server holds it now.
    StationLibraryArchive serverArchive() const {
        // Reads the archive directly from the server's disk rather than through WebDAV. A missing
        // file gives an empty archive, while an unreadable one is not expected here.
        QFile file(server.davPath() + QLatin1Char('/') + QTest::currentTestFunction() +
                   QStringLiteral("/OrvantaRadio/PersonalStations/library-v1.plist"));
        if (!file.open(QIODevice::ReadOnly))
            return StationLibraryArchive{0, {}, {}};
        return StationLibraryArchive::decode(file.readAll()).value();
    }

private slots:
    void initTestCase() {
        // The certificates must be trusted before any TLS request reaches the loopback server.
        QVERIFY(trustTestCertificates());
        QVERIFY2(server.start(QString::fromLatin1(failingFolders)), "apache2 did not start");
    }

    void init() {
        // Every test syncs through a folder of its own.
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        // Writing .keep creates the test's folder. The 0x7777 flags grant read, write and execute
        // to owner, user, group and others, so the server can write into it.
        QVERIFY(server.writeFile(name + QStringLiteral("/.keep"), {}));
        QFile::setPermissions(server.davPath() + QLatin1Char('/') + name,
                              QFileDevice::Permissions(0x7777));
        account = WebDavAccount{server.url(QStringLiteral("/dav/") + name + QLatin1Char('/')),
                                ApacheDavServer::user, ApacheDavServer::password};
    }

    void firstPassesCreateTheLibraryAndDropUneditedSeeds() {
        auto first = computer();
        first->list.stations = {station('x')};
        QVERIFY2(first->sync().ok(), qPrintable(server.errorLog()));
        QCOMPARE(letters(serverArchive().stations), QStringLiteral("x"));
        // The checkpoint records the account as user@host and the server tag from the first
        // upload.
        const LibraryCheckpoint checkpoint =
            *LibraryCheckpoint::decode(*first->preferences.data(cloudCheckpointPreferenceKey));
        QCOMPARE(checkpoint.account, ApacheDavServer::user + QStringLiteral("@127.0.0.1"));
        QVERIFY(checkpoint.tag.has_value());

        // The second computer still has its three first-launch seeds, one of
        // them renamed by the listener.
        auto second = computer();
        const QList<PersonalStation> seeds = {station('s'), station('t'), station('u')};
        // Storing the seeds marks s, t and u as untouched first-launch stations. t is renamed
        // below, so only s and u still match their seeds.
        second->preferences.setData(firstLaunchSeedsPreferenceKey,
                                    PersonalStation::encodeList(seeds));
        second->list.stations = {station('s'), station('t', QStringLiteral("Моя назва")),
                                 station('u')};
        QVERIFY(second->sync().ok());
        // The unedited seeds s and u are dropped, the renamed t is kept after the server's x, and
        // the seed record is removed.
        QCOMPARE(letters(second->list.stations), QStringLiteral("xt"));
        QVERIFY(!second->preferences.contains(firstLaunchSeedsPreferenceKey));
        QCOMPARE(letters(serverArchive().stations), QStringLiteral("xt"));

        QVERIFY(first->sync().ok());
        QCOMPARE(first->list.stations, second->list.stations);
        QCOMPARE(first->list.stations[1].title, QStringLiteral("Моя назва"));
    }

    void editsOnBothComputersMerge() {
        auto first = computer();
        auto second = computer();
        first->list.stations = {station('a'), station('b'), station('c')};
        QVERIFY(first->sync().ok());
        QVERIFY(second->sync().ok());
        QCOMPARE(second->list.stations, first->list.stations);

        // Title here, address there; b deleted there while edited here; the
        // list reordered here while a station is added there.
        first->list.stations = {station('c'), station('a', QStringLiteral("Нова назва")),
                                station('b', QStringLiteral("Змінена"))};
        second->list.stations = {station('a', {}, QStringLiteral("https://new.example/a")),
                                 station('x'), station('c')};
        // Three passes: first uploads, second merges with it, and first fetches the merge.
        QVERIFY(first->sync().ok());
        QVERIFY(second->sync().ok());
        QVERIFY(first->sync().ok());
        QCOMPARE(first->list.stations, second->list.stations);
        // b is gone even though first edited it. x comes first, followed by first's order of c and
        // a, and a carries both first's title and second's address.
        QCOMPARE(letters(first->list.stations), QStringLiteral("xca"));
        const PersonalStation& a = first->list.stations[2];
        QCOMPARE(a.title, QStringLiteral("Нова назва"));
        QCOMPARE(a.url.text(), QStringLiteral("https://new.example/a"));
        QCOMPARE(serverArchive().stations, first->list.stations);
    }

    void sameStreamUnderTwoIdsKeepsOne() {
        auto first = computer();
        auto second = computer();
        first->list.stations = {station('a', {}, QStringLiteral("https://same.example/live"))};
        QVERIFY(first->sync().ok());
        second->list.stations = {station('b', {}, QStringLiteral("https://same.example/live"))};
        QVERIFY(second->sync().ok());
        // b has the same stream address as a, which is already on the server, so only a remains.
        QCOMPARE(letters(second->list.stations), QStringLiteral("a"));
    }

    void photosTravelWithTheirStations() {
        auto first = computer();
        auto second = computer();
        // Exactly the archive's photo limit, the largest size that still travels.
        const QByteArray photo(StationLibraryArchive::maximumPhotoBytes, 'p');
        QFile file(first->photoUrl(photoName(1))->toLocalFile());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(photo) == photo.size());
        file.close();
        first->list.stations = {station('a', {}, {}, photoName(1))};
        QVERIFY(first->sync().ok());
        QVERIFY(second->sync().ok());
        QCOMPARE(second->list.stations, first->list.stations);
        QFile copy(second->photoUrl(photoName(1))->toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), photo);

        // One byte over the bound: the pass fails and nothing is lost.
        QFile large(first->photoUrl(photoName(2))->toLocalFile());
        QVERIFY(large.open(QIODevice::WriteOnly) && large.write(photo + "x") == photo.size() + 1);
        large.close();
        first->list.stations.append(station('b', {}, {}, photoName(2)));
        const QList<PersonalStation> before = first->list.stations;
        // sync() still reports ok even though the photo is over the limit.
        QVERIFY(first->sync().ok());
        QCOMPARE(first->list.stations, before);
        QCOMPARE(letters(serverArchive().stations), QStringLiteral("a"));
    }

    void conflictsAreRetriedThenScheduled() {
        auto first = computer();
        first->list.stations = {station('a')};
        QVERIFY(first->sync().ok());
        // From now on every save that carries a tag sends "stale", so the server refuses each one.
        first->store->staleTags = true;
        first->list.stations.append(station('b'));
        QVERIFY(first->sync().ok());
        // One pass and four immediate retries, then a retry a minute later.
        QCOMPARE(first->store->saves, 1 + 5);
        QCOMPARE(first->errorCode(), std::optional<qint64>(CloudError::serverRecordChanged));
        QVERIFY(first->library.hasScheduledRetry());
        QCOMPARE(first->library.scheduledRetryDelay(), std::optional<double>(60.0));

        first->store->staleTags = false;
        // At 59 s the scheduled retry has not yet started; at 60 s it starts, and QTRY waits for
        // its real network round trip to end.
        clock.advance(59);
        QVERIFY(!first->library.isSyncing());
        clock.advance(1);
        QVERIFY(first->library.isSyncing());
        QTRY_VERIFY(!first->library.isSyncing());
        // The successful retry clears the stored error.
        QVERIFY(!first->errorCode().has_value());
        QCOMPARE(letters(serverArchive().stations), QStringLiteral("ab"));
    }

    void failuresAreMappedAndRetried_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("password");
        QTest::addColumn<long>("code");
        // 0 means no retry is expected. The rate-limited row expects 10 s, although the server
        // asked for 3.
        QTest::addColumn<double>("retry");  // 0: none
        QTest::newRow("wrong password") << "/dav/"
                                        << "wrong" << long(CloudError::notAuthenticated) << 0.0;
        QTest::newRow("service unavailable") << "/busy/" << ApacheDavServer::password
                                             << long(CloudError::serviceUnavailable) << 120.0;
        QTest::newRow("rate limited, short wait raised")
            << "/slow-down/" << ApacheDavServer::password << long(CloudError::requestRateLimited)
            << 10.0;
        QTest::newRow("folder that is not there") << "/dav/missing/" << ApacheDavServer::password
                                                  << long(CloudError::zoneNotFound) << 0.0;
    }
    void failuresAreMappedAndRetried() {
        QFETCH(QString, folder);
        QFETCH(QString, password);
        QFETCH(long, code);
        QFETCH(double, retry);
        // The account is changed before computer() copies it, so this row's folder and password
        // are used.
        account.folder = server.url(folder);
        account.password = password;
        auto first = computer();
        first->list.stations = {station('a')};
        // Even a failing pass returns ok; the failure shows only in the stored error code and
        // message.
        QVERIFY(first->sync().ok());
        QCOMPARE(first->errorCode(), std::optional<qint64>(code));
        QVERIFY(!first->preferences.text(lastCloudErrorMessagePreferenceKey)->isEmpty());
        QCOMPARE(first->library.hasScheduledRetry(), retry > 0);
        if (retry > 0)
            QCOMPARE(first->library.scheduledRetryDelay(), std::optional<double>(retry));
        // A failed pass leaves the local list unchanged.
        QCOMPARE(letters(first->list.stations), QStringLiteral("a"));
    }

    void aServerWithoutETagsIsNeverWrittenBlindly() {
        // Same setup as init, for the folder that the config serves without ETags.
        QVERIFY(server.writeFile(QStringLiteral("noetag/.keep"), {}));
        QFile::setPermissions(server.davPath() + QStringLiteral("/noetag"),
                              QFileDevice::Permissions(0x7777));
        account.folder = server.url(QStringLiteral("/dav/noetag/"));
        auto first = computer();
        first->list.stations = {station('a')};
        // Creating the file is safe without a tag (If-None-Match: *) ...
        QVERIFY(first->sync().ok());
        QVERIFY(!first->errorCode().has_value());
        // ... but no change is ever saved over it.
        first->list.stations.append(station('b'));
        QVERIFY(first->sync().ok());
        // The second save is refused without reaching the server's file: saves stays at 1, no
        // retry is scheduled, and the message mentions ETag.
        QCOMPARE(first->errorCode(), std::optional<qint64>(CloudError::serverRejectedRequest));
        QVERIFY(first->preferences.text(lastCloudErrorMessagePreferenceKey)->contains("ETag"));
        QVERIFY(!first->library.hasScheduledRetry());
        QCOMPARE(first->store->saves, 1);
    }

    void stalledServerTimesOut() {
        SilentUpstream silent;
        // Plain HTTP to a loopback port whose listener accepts connections but never answers.
        account.folder = QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(silent.port()));
        auto first = computer();
        first->list.stations = {station('a')};
        Task<Outcome<Done>> syncing = first->library.sync();
        // Waits until the connection is open before moving the clock, so the 61 s advance falls
        // while the request is pending.
        QTRY_COMPARE(silent.connections(), 1);
        clock.advance(61);
        QVERIFY(waitFor(syncing));
        QCOMPARE(first->errorCode(), std::optional<qint64>(CloudError::networkFailure));
        // A network failure schedules a retry a minute later.
        QCOMPARE(first->library.scheduledRetryDelay(), std::optional<double>(60.0));
        QCOMPARE(letters(first->list.stations), QStringLiteral("a"));
    }

    void corruptArchiveLeavesTheListAlone() {
        auto first = computer();
        first->list.stations = {station('a')};
        QVERIFY(first->sync().ok());
        // Raw bytes that begin like a binary plist but cannot be decoded.
        QVERIFY(
            server.writeFile(QString::fromLatin1(QTest::currentTestFunction()) +
                                 QStringLiteral("/OrvantaRadio/PersonalStations/library-v1.plist"),
                             "bplist00 damaged"));
        first->list.stations.append(station('b'));
        QVERIFY(first->sync().ok());
        QCOMPARE(letters(first->list.stations), QStringLiteral("ab"));
        // applied counts only the first sync's apply; the pass that met the corrupt archive
        // applied nothing.
        QCOMPARE(first->list.applied, 1);
        // Not a server failure: logged, not kept for the dialog, not retried.
        QVERIFY(!first->errorCode().has_value());
        QVERIFY(!first->library.hasScheduledRetry());
    }

    void editWhileAPassWaitsIsMergedOnTop() {
        auto first = computer();
        first->list.stations = {station('a')};
        QVERIFY(first->sync().ok());
        // Resets the counter so that only this pass's saves are counted.
        first->store->saves = 0;
        first->list.stations.append(station('b'));
        // beforeSave is cleared before it runs, so only the first save appends c. That save
        // uploads ab, and c is still local.
        first->store->beforeSave = [&] { first->list.stations.append(station('c')); };
        QVERIFY(first->sync().ok());
        QCOMPARE(letters(first->list.stations), QStringLiteral("abc"));
        // The loop made another pass that uploaded the edit.
        QCOMPARE(first->store->saves, 2);
        QCOMPARE(letters(serverArchive().stations), QStringLiteral("abc"));
    }

    void pollingFindsTheOtherComputersEdit() {
        auto first = computer();
        auto second = computer();
        first->list.stations = {station('a')};
        QVERIFY(first->sync().ok());
        QVERIFY(second->sync().ok());
        // Only first polls; second pushes its edit with a sync it starts itself.
        first->library.startPolling();
        const double editedAt = clock.now();
        second->list.stations.append(station('b'));
        QVERIFY(second->sync().ok());
        // Nothing happens between polls; the poll after a minute brings it.
        clock.advance(59);
        QCOMPARE(letters(first->list.stations), QStringLiteral("a"));
        clock.advance(1);
        // The poll at exactly 60 s sees a new tag and syncs; QTRY waits for the real network
        // traffic to finish.
        QTRY_COMPARE(letters(first->list.stations), QStringLiteral("ab"));
        QCOMPARE(clock.now() - editedAt, 60.0);
        // A poll that finds the same tag does not sync.
        const int applied = first->list.applied;
        // The next poll comes another 60 s later; qWait gives its request time to run before the
        // check.
        clock.advance(60);
        QTest::qWait(200);
        QTRY_VERIFY(!first->library.isSyncing());
        // The tag was unchanged, so no sync applied anything.
        QCOMPARE(first->list.applied, applied);
    }

    void checkpointOfAnotherAccountIsLeftAlone() {
        auto first = computer();
        first->list.stations = {station('a')};
        // A checkpoint for another account with no tag.
        const QByteArray foreign =
            LibraryCheckpoint{QStringLiteral("other@elsewhere"), std::nullopt, {}}.encode();
        first->preferences.setData(cloudCheckpointPreferenceKey, foreign);
        QVERIFY(first->sync().ok());
        // The pass leaves the foreign checkpoint byte-for-byte unchanged and never applies a list
        // to this computer.
        QCOMPARE(*first->preferences.data(cloudCheckpointPreferenceKey), foreign);
        QCOMPARE(first->list.applied, 0);
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(CloudSyncTest)
#include "test_cloud_sync.moc"
