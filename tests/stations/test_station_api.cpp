/*
 * Exercises the station client's catalog fetch end to end against three local nginx servers over
 * TLS. One serves a real file with entity tags, one answers the catalog path with 500, and one
 * relays to an upstream where requests hang. Each test builds a client from an origin, a per-test
 * cache-file path and a timeout, then awaits fetchCatalog. It checks whether the result is fresh
 * or cached, what the in-memory and on-disk caches hold, and which status and If-None-Match header
 * nginx logged. The servers start once in initTestCase; init gives each test an empty temporary
 * directory and re-serves the default catalog.
 */
#include "Await.h"
#include "CatalogFixtures.h"
#include "ManualClock.h"
#include "OutcomePrinting.h"
#include "SilentUpstream.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "platform/Folders.h"
#include "stations/CatalogDecoding.h"
#include "stations/StationAPI.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// nginx answering the catalog path with `location`, logging the status and
// the "If-None-Match" header of each catalog request.
std::unique_ptr<NginxServer> startCatalogServer(const QString& location) {
    auto server = std::make_unique<NginxServer>();
    NginxServer::Options options;
    // Logs only the status and the bracketed If-None-Match value, so whole lines can be compared:
    // a request without the header logs "200 []", and a revalidation logs "304 [" plus the quoted
    // tag and "]".
    options.httpConfig =
        QStringLiteral("log_format catalog escape=none '$status [$http_if_none_match]';");
    // "/probe" shows the same file unlogged, for reading its entity tag.
    options.tlsServerConfig = QStringLiteral(
                                  "location = /api/v1/stations { default_type application/json; "
                                  "access_log {{ROOT}}/../requests.log catalog; %1 }"
                                  "location = /probe { alias {{ROOT}}/api/v1/stations; }")
                                  .arg(location);
    // Gives null instead of a half-started server; callers verify the pointer before use.
    if (!server->start(options))
        return nullptr;
    return server;
}

QStringList requestLog(const NginxServer& server) {
    // The path matches the access_log directive, one folder above the server root; a missing or
    // unreadable log gives an empty list.
    QFile file(server.root() + QStringLiteral("/../requests.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty lines are dropped, so last() is the most recent logged request.
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray fileContent(const QString& path) {
    Outcome<QByteArray> content = Folders::readWhole(path);
    // A marker replaces unreadable content, so a missing file never compares equal to an empty
    // expectation.
    return content ? *content : QByteArray("<unreadable>");
}

// A catalog result reads "cached" or "fresh".
QString describe(const Outcome<CatalogResult>& result) {
    // Successes render as "cached" or "fresh"; failures are rendered by the shared helper, which
    // is why some checks use startsWith.
    return test::describe(result, [](const CatalogResult& catalog) {
        return catalog.isCached ? QStringLiteral("cached") : QStringLiteral("fresh");
    });
}

StationCatalog catalogOf(const QByteArray& document) {
    // Dereferences without a check, so it is only meant for fixture documents that decode.
    return *decodeCatalog(document);
}

QUrl nobodyListening() {
    // Nothing accepts connections on this port, so fetches fail with cannotConnectToHost.
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(freeLoopbackPort()));
}

// The fallback record holds ukraineOnly rather than the default worshipAndLounge, so a cached
// answer is distinguishable from a fresh one. Its tag "stored" shows up in the request log when
// the client revalidates from it.
const CatalogCache storedCache{CatalogCache::currentFormat,
                               QDateTime(QDate(2025, 6, 1), QTime(8, 0), QTimeZone::utc()),
                               QStringLiteral("\"stored\""), ukraineOnly()};

}  // namespace

class StationAPITest : public QObject {
    Q_OBJECT

private:
    // Accepts the stalled server's relayed connections; its connection count tells the tests when
    // a request has really arrived.
    SilentUpstream upstream_;
    std::unique_ptr<NginxServer> files_;
    std::unique_ptr<NginxServer> failing_;
    std::unique_ptr<NginxServer> stalled_;
    // Shared by every client; advancing it moves the wall time recorded in caches and, through a
    // session built on it, the request timeouts.
    ManualClock clock_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString cacheFile_;
    // Bumped on each serve, so every served version gets a distinct modification second.
    qint64 revision_ = 0;

    // Empty path; the client requests the catalog path under this origin.
    QUrl origin(const NginxServer& server) const { return server.httpsUrl(QString()); }

    StationAPI::Configuration configuration(const QUrl& catalogOrigin,
                                            double requestTimeout = 10) const {
        return StationAPI::Configuration{catalogOrigin, cacheFile_, requestTimeout};
    }

    // Serves `document` as the catalog. Each version gets its own
    // modification time, so nginx gives each its own entity tag even when
    // two are written within one second.
    void serve(const QByteArray& document) {
        const QString path = files_->root() + QStringLiteral("/api/v1/stations");
        QVERIFY(files_->writeFile(QStringLiteral("api/v1/stations"), document));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Example: the first serve stamps 00:00:01 and the next 00:00:02. nginx builds its ETag
        // from modification time and size, so even two same-size documents get different tags.
        QVERIFY(file.setFileTime(
            QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(++revision_),
            QFileDevice::FileModificationTime));
    }

    QByteArray servedEntityTag() {
        // Reads through /probe, which is not logged, so fetching the tag never adds a line that a
        // later last() check would see. Any failure yields an empty tag.
        auto task = HttpSession::shared().fetch(
            HttpRequest(files_->httpsUrl(QStringLiteral("/probe"))), 1 << 21);
        if (!waitFor(task) || !task.result().ok())
            return {};
        return task.result()->response.header("ETag").value_or(QByteArray());
    }

    Outcome<CatalogResult> fetch(StationAPI& client) {
        // Blocks until the task completes and returns its outcome.
        return waitForOutcome(client.fetchCatalog());
    }

    // A fetch from the stalled server, whose time-out falls due once the
    // request hangs there: the client's session runs on the test's clock.
    Outcome<CatalogResult> fetchTimingOut(StationAPI& client) {
        // Counting connections first lets the helper wait until this request has reached the
        // upstream; advancing the clock earlier would fire no timeout.
        const int connectionsBefore = upstream_.connections();
        auto task = client.fetchCatalog();
        if (!QTest::qWaitFor([&] { return upstream_.connections() > connectionsBefore; }))
            return Failure::url(UrlError::unknown, QStringLiteral("the request never arrived"));
        clock_.advance(1);
        return waitForOutcome(task);
    }

    // Must run before the client under test fetches, so that it finds this record as its fallback.
    void storeCacheFile() { QVERIFY(writeCatalogCacheFile(cacheFile_, storedCache).ok()); }

private slots:
    void initTestCase() {
        // Trusting the test certificates lets HTTPS requests to the local servers succeed.
        QVERIFY(trustTestCertificates());
        files_ = startCatalogServer({});
        failing_ = startCatalogServer(QStringLiteral("return 500;"));
        // Requests to this server hang until timed out or cancelled, because its upstream never
        // answers.
        stalled_ = startCatalogServer(NginxServer::relayTo(upstream_.port()));
        QVERIFY(files_ && failing_ && stalled_);
    }

    void init() {
        // A new directory per test means no cache file carries over. The cache path sits in
        // folders that do not exist yet, so a successful write also creates them.
        dir_ = std::make_unique<QTemporaryDir>();
        cacheFile_ = dir_->filePath(QStringLiteral("caches/com.orvanta.radio.mac/catalog.json"));
        // Re-serving undoes a catalog changed by an earlier test and bumps the modification time,
        // so the tag differs from earlier tests.
        serve(worshipAndLounge());
    }

    void acceptedDownloadIsCachedWithItsEntityTag() {
        const QByteArray etag = servedEntityTag();
        QVERIFY(!etag.isEmpty());
        StationAPI client(clock_, configuration(origin(*files_)));
        const Outcome<CatalogResult> result = fetch(client);
        QCOMPARE(describe(result), QStringLiteral("fresh"));
        QCOMPARE(result->catalog, catalogOf(worshipAndLounge()));

        // Format 1, receipt at the clock's current wall time, and the tag nginx reports for the
        // file.
        const CatalogCache expected{1, clock_.wallNow(), QString::fromLatin1(etag),
                                    worshipAndLounge()};
        QCOMPARE(client.cache(), expected);
        const QByteArray written = fileContent(cacheFile_);
        QCOMPARE(written, expected.encode());
        // QJsonObject lists keys sorted, so this also proves the record holds no extra keys.
        QCOMPARE(QJsonDocument::fromJson(written).object().keys(),
                 (QStringList{"data", "etag", "format", "receivedAt"}));
        // The first request sends no If-None-Match. QTRY retries because nginx may append the log
        // line after the response arrives.
        QTRY_COMPARE(requestLog(*files_).last(), QStringLiteral("200 []"));
    }

    void unchangedCatalogIsConfirmedWithNotModified() {
        StationAPI client(clock_, configuration(origin(*files_)));
        QCOMPARE(describe(fetch(client)), QStringLiteral("fresh"));
        const QByteArray written = fileContent(cacheFile_);
        // An hour passes, so a rewritten record would carry a different receivedAt.
        clock_.advance(3600);

        const Outcome<CatalogResult> again = fetch(client);
        QCOMPARE(describe(again), QStringLiteral("fresh"));
        QCOMPARE(again->catalog, catalogOf(worshipAndLounge()));
        const QString confirmed =
            QStringLiteral("304 [%1]").arg(QString::fromLatin1(servedEntityTag()));
        QTRY_COMPARE(requestLog(*files_).last(), confirmed);
        // A confirmation changes nothing, not even the time of receipt.
        QCOMPARE(fileContent(cacheFile_), written);
    }

    void notModifiedAfterARestartAnswersFromTheCacheFile() {
        {
            // The first client is destroyed at the end of the block, leaving only the cache file.
            StationAPI first(clock_, configuration(origin(*files_)));
            QCOMPARE(describe(fetch(first)), QStringLiteral("fresh"));
        }
        StationAPI restarted(clock_, configuration(origin(*files_)));
        // A new client has nothing in memory before fetching, yet it sends the file's tag and
        // answers the 304 from the file's catalog.
        QVERIFY(!restarted.cache());
        const Outcome<CatalogResult> result = fetch(restarted);
        QCOMPARE(describe(result), QStringLiteral("fresh"));
        QCOMPARE(result->catalog, catalogOf(worshipAndLounge()));
        QTRY_VERIFY(requestLog(*files_).last().startsWith(QStringLiteral("304 [\"")));
    }

    void changedCatalogReplacesTheCache() {
        StationAPI client(clock_, configuration(origin(*files_)));
        QCOMPARE(describe(fetch(client)), QStringLiteral("fresh"));
        const QByteArray oldTag = servedEntityTag();
        // A new version with a new modification time, hence a new tag.
        serve(ukraineOnly());
        clock_.advance(60);

        const Outcome<CatalogResult> result = fetch(client);
        QCOMPARE(describe(result), QStringLiteral("fresh"));
        QCOMPARE(result->catalog, catalogOf(ukraineOnly()));
        // The old tag was sent and the server answered 200 with the new document.
        QTRY_COMPARE(requestLog(*files_).last(),
                     QStringLiteral("200 [%1]").arg(QString::fromLatin1(oldTag)));
        const CatalogCache expected{1, clock_.wallNow(), QString::fromLatin1(servedEntityTag()),
                                    ukraineOnly()};
        QCOMPARE(client.cache(), expected);
        QCOMPARE(readCatalogCacheFile(cacheFile_), expected);
    }

    void answerWithoutEntityTagIsStoredWithoutOne() {
        // With ETag off, nothing is available to revalidate with.
        std::unique_ptr<NginxServer> untagged = startCatalogServer(QStringLiteral("etag off;"));
        QVERIFY(untagged);
        // Written directly, since modification times matter only for tags.
        QVERIFY(untagged->writeFile(QStringLiteral("api/v1/stations"), worshipAndLounge()));
        StationAPI client(clock_, configuration(origin(*untagged)));
        QCOMPARE(describe(fetch(client)), QStringLiteral("fresh"));
        // A missing tag leaves the key out rather than storing an empty one.
        QVERIFY(!QJsonDocument::fromJson(fileContent(cacheFile_)).object().contains("etag"));
        QCOMPARE(describe(fetch(client)), QStringLiteral("fresh"));
        // Both requests arrive without If-None-Match and get 200.
        QTRY_COMPARE(requestLog(*untagged), (QStringList{"200 []", "200 []"}));
    }

    void serverErrorFallsBackToTheCache() {
        StationAPI withoutCache(clock_, configuration(origin(*failing_)));
        const Outcome<CatalogResult> failure = fetch(withoutCache);
        QVERIFY(failure.failed());
        // Without a cache, a 500 surfaces as badServerResponse.
        QCOMPARE(failure.failure().code, long(UrlError::badServerResponse));

        storeCacheFile();
        const QByteArray stored = fileContent(cacheFile_);
        StationAPI withCache(clock_, configuration(origin(*failing_)));
        const Outcome<CatalogResult> result = fetch(withCache);
        QCOMPARE(describe(result), QStringLiteral("cached"));
        QCOMPARE(result->catalog, catalogOf(ukraineOnly()));
        QCOMPARE(fileContent(cacheFile_), stored);
        // Even with a cache, the client still sends the stored tag to the failing server.
        QTRY_COMPARE(requestLog(*failing_).last(), QStringLiteral("500 [\"stored\"]"));
    }

    // Boundary rows: exactly 1,000,000 bytes is accepted, 1,000,001 fails with
    // dataLengthExceedsMaximum, and with a cache present the oversize answer falls back.
    void bodyIsBoundedToAMillionBytes_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("withCache");
        QTest::addColumn<QString>("expected");
        const QString tooLong = Failure::url(UrlError::dataLengthExceedsMaximum).describe();
        QTest::newRow("exactly 1,000,000 bytes") << qsizetype(1'000'000) << false << "fresh";
        QTest::newRow("1,000,001 bytes") << qsizetype(1'000'001) << false << tooLong;
        QTest::newRow("1,000,001 bytes, cache") << qsizetype(1'000'001) << true << "cached";
    }
    void bodyIsBoundedToAMillionBytes() {
        QFETCH(qsizetype, size);
        QFETCH(bool, withCache);
        QFETCH(QString, expected);
        const QByteArray document = catalogDocument(stationJson("big"), size);
        // Confirms the padding fixture produced exactly the requested size.
        QCOMPARE(document.size(), size);
        serve(document);
        if (withCache)
            storeCacheFile();
        StationAPI client(clock_, configuration(origin(*files_)));
        const Outcome<CatalogResult> result = fetch(client);
        QVERIFY(describe(result).startsWith(expected));
        // Only a fresh result proves that the full body was kept byte for byte.
        if (result.ok() && !result->isCached)
            QCOMPARE(client.cache()->data, document);
    }

    // Semantically invalid catalogs fail as cannotParseResponse in the URL domain. Documents that
    // do not decode at all fail in the decoding domain with code 0.
    void invalidDocumentsNeverReplaceTheCache_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<long>("code");
        const long invalid = UrlError::cannotParseResponse;
        QTest::newRow("schema version 2")
            << catalogDocument(stationJson("a"), 0, "2") << ErrorDomain::url << invalid;
        QTest::newRow("duplicate ids") << catalogDocument(stationJson("a") + "," + stationJson("a"))
                                       << ErrorDomain::url << invalid;
        QTest::newRow("personal id")
            << catalogDocument(stationJson("personal:0F0E0D0C-0B0A-4908-8706-050403020100"))
            << ErrorDomain::url << invalid;
        QTest::newRow("artwork on a local file")
            << catalogDocument(stationJson("a", ",'artworkUrl':'file:///etc/passwd'"))
            << ErrorDomain::url << invalid;
        QTest::newRow("station without isEnabled")
            << catalogDocument(quoted("{'id':'a','title':'A','sortOrder':0,'isVisible':true}"))
            << ErrorDomain::decoding << 0L;
        QTest::newRow("not JSON") << QByteArray("<html>maintenance</html>") << ErrorDomain::decoding
                                  << 0L;
    }
    void invalidDocumentsNeverReplaceTheCache() {
        QFETCH(QByteArray, document);
        QFETCH(QString, domain);
        QFETCH(long, code);
        serve(document);

        StationAPI withoutCache(clock_, configuration(origin(*files_)));
        const Outcome<CatalogResult> failure = fetch(withoutCache);
        QVERIFY2(failure.failed(), qPrintable(describe(failure)));
        QCOMPARE(failure.failure().domain, domain);
        QCOMPARE(failure.failure().code, code);
        // A failed fetch without a cache leaves nothing in memory and writes no file.
        QVERIFY(!withoutCache.cache());
        QVERIFY(!QFile::exists(cacheFile_));

        storeCacheFile();
        const QByteArray stored = fileContent(cacheFile_);
        StationAPI withCache(clock_, configuration(origin(*files_)));
        const Outcome<CatalogResult> result = fetch(withCache);
        QCOMPARE(describe(result), QStringLiteral("cached"));
        QCOMPARE(result->catalog, catalogOf(ukraineOnly()));
        // The fallback neither rewrites the record nor changes its receipt time.
        QCOMPARE(withCache.cache(), storedCache);
        QCOMPARE(fileContent(cacheFile_), stored);
    }

    void stalledServerTimesOut() {
        // This session runs on the test clock, so the 0.3 timeout falls due only when
        // fetchTimingOut advances it; both clients share the session.
        HttpSession session(clock_);
        StationAPI withoutCache(clock_, configuration(origin(*stalled_), 0.3), session);
        const Outcome<CatalogResult> failure = fetchTimingOut(withoutCache);
        QVERIFY(failure.failed());
        QCOMPARE(failure.failure().code, long(UrlError::timedOut));

        storeCacheFile();
        StationAPI withCache(clock_, configuration(origin(*stalled_), 0.3), session);
        const Outcome<CatalogResult> result = fetchTimingOut(withCache);
        QCOMPARE(describe(result), QStringLiteral("cached"));
        QCOMPARE(result->catalog, catalogOf(ukraineOnly()));
    }

    void cancellationMidFlightNeverFallsBack() {
        storeCacheFile();
        const QByteArray stored = fileContent(cacheFile_);
        StationAPI client(clock_, configuration(origin(*stalled_)));
        const int connectionsBefore = upstream_.connections();
        CancelSource source;
        auto task = client.fetchCatalog(source.token());
        // Waits until the request hangs at the upstream, so cancellation happens mid-flight.
        QTRY_VERIFY(upstream_.connections() > connectionsBefore);
        QVERIFY(!task.isDone());
        QVERIFY(client.cache());  // the fallback was there to take

        source.cancel();
        // Cancelling completes the task at once; the result is cancelled, not the cached fallback.
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
        QCOMPARE(client.cache(), storedCache);
        QCOMPARE(fileContent(cacheFile_), stored);
    }

    void cancelledBeforeStartingIsCancelled() {
        storeCacheFile();
        StationAPI client(clock_, configuration(origin(*files_)));
        CancelSource source;
        source.cancel();
        // An already-cancelled token finishes the task before any request, even with a cache
        // available.
        auto task = client.fetchCatalog(source.token());
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
    }

    void destroyingTheClientCancelsItsFetch() {
        storeCacheFile();
        auto client = std::make_unique<StationAPI>(clock_, configuration(origin(*stalled_)));
        const int connectionsBefore = upstream_.connections();
        auto task = client->fetchCatalog();
        QTRY_VERIFY(upstream_.connections() > connectionsBefore);
        // The task outlives the client; destroying the client ends the hanging request as
        // cancelled.
        client.reset();
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
    }

    void firstStartOffline() {
        StationAPI withoutCache(clock_, configuration(nobodyListening()));
        const Outcome<CatalogResult> failure = fetch(withoutCache);
        QVERIFY(failure.failed());
        QCOMPARE(failure.failure().code, long(UrlError::cannotConnectToHost));

        storeCacheFile();
        StationAPI withCache(clock_, configuration(nobodyListening()));
        const Outcome<CatalogResult> result = fetch(withCache);
        QCOMPARE(describe(result), QStringLiteral("cached"));
        QCOMPARE(result->catalog, catalogOf(ukraineOnly()));
    }

    void corruptOrForeignCacheFileIsIgnoredThenReplaced_data() {
        QTest::addColumn<QByteArray>("content");
        // Rows cover bytes that are not JSON, a record cut short, JSON of another shape, a record
        // with a different format number, and a well-formed record whose catalog has duplicate
        // ids.
        QTest::newRow("garbage") << QByteArray(
            "\x7f"
            "ELF\x02\x01\x01\x00",
            8);
        // Drops the last 10 bytes, so the record's JSON no longer parses.
        QTest::newRow("truncated record") << storedCache.encode().chopped(10);
        QTest::newRow("foreign JSON") << QByteArray(R"({"version":3,"items":[]})");
        QTest::newRow("record of another format")
            << QByteArray(storedCache.encode()).replace("\"format\":1", "\"format\":2");
        // Shows that cached data is validated again when read, not just when downloaded.
        QTest::newRow("record holding an invalid catalog")
            << CatalogCache{1, storedCache.receivedAt, std::nullopt,
                            catalogDocument(stationJson("a") + "," + stationJson("a"))}
                   .encode();
    }
    void corruptOrForeignCacheFileIsIgnoredThenReplaced() {
        QFETCH(QByteArray, content);
        // Placed at the cache path before either client exists.
        QVERIFY(Folders::writeAtomically(cacheFile_, content).ok());

        StationAPI offline(clock_, configuration(nobodyListening()));
        // An unusable record counts as no cache, so the offline fetch fails instead of answering
        // "cached".
        const Outcome<CatalogResult> failure = fetch(offline);
        QVERIFY(failure.failed());
        QCOMPARE(failure.failure().code, long(UrlError::cannotConnectToHost));
        // Ignoring the file does not delete or rewrite it.
        QCOMPARE(fileContent(cacheFile_), content);

        StationAPI online(clock_, configuration(origin(*files_)));
        QCOMPARE(describe(fetch(online)), QStringLiteral("fresh"));
        // The next successful download replaces it with a valid record.
        QCOMPARE(readCatalogCacheFile(cacheFile_)->data, worshipAndLounge());
    }

    void unwritableCacheFileStillGivesTheCatalog() {
        // A plain file where the cache folder should be.
        QVERIFY(Folders::writeAtomically(dir_->filePath(QStringLiteral("blocked")), "x").ok());
        StationAPI client(clock_, StationAPI::Configuration{
                                      origin(*files_),
                                      dir_->filePath(QStringLiteral("blocked/catalog.json")), 10});
        const Outcome<CatalogResult> result = fetch(client);
        QCOMPARE(describe(result), QStringLiteral("fresh"));
        // The failed write does not fail the fetch; the memory cache still holds the document.
        QCOMPARE(client.cache()->data, worshipAndLounge());
    }

    void clientWithoutCacheFileKeepsTheCatalogInMemory() {
        // No cache path: the record is kept in memory only.
        StationAPI client(clock_, StationAPI::Configuration{origin(*files_), std::nullopt, 10});
        QCOMPARE(describe(fetch(client)), QStringLiteral("fresh"));
        QVERIFY(client.cache());
        QVERIFY(!QFile::exists(cacheFile_));
        QCOMPARE(describe(fetch(client)), QStringLiteral("fresh"));
        // The second fetch still revalidates, using the tag held in memory.
        QTRY_VERIFY(requestLog(*files_).last().startsWith(QStringLiteral("304 ")));
    }
};

QTEST_GUILESS_MAIN(StationAPITest)
#include "test_station_api.moc"
