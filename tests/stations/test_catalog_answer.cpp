/*
 * Checks judgeCatalogDownload, which turns a finished catalog download, an optional cached catalog
 * and the current time into a CatalogAnswer. The answer holds a result that is a fresh catalog, a
 * cached one, a cancellation or a failure, plus an optional new cache record to store. The
 * download helper builds each kind of ending, and describe reduces a result to a short string.
 * That lets one table cover HTTP statuses, bodies that fail to decode, transport failures and
 * cancellation, each with and without a cache. Further tests check the stored record, entity tags
 * and a cache that fails its own check.
 */
#include "CatalogFixtures.h"
#include "OutcomePrinting.h"
#include "stations/CatalogAnswer.h"
#include "stations/CatalogDecoding.h"

#include <QTest>
#include <QTimeZone>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A fixed time is passed as now, so the accepted record's time can be compared exactly.
const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());

// How a download ended, for the tables.
enum class Ending { response, notHTTP, transportFailure, cancelled };

// The fallback cache, with entity tag "old" and the worshipAndLounge catalog; describe compares
// results against its decoded data.
const CatalogCache cached{CatalogCache::currentFormat,
                          QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()),
                          QStringLiteral("\"old\""), worshipAndLounge()};

// Cancelled and transport failure return before any body is built. notHTTP builds the same
// HttpBody as response but with isHTTP false. The etag header is added under its lowercase name
// only when non-empty.
Outcome<HttpBody> download(Ending ending, int status, const QByteArray& etag,
                           const QByteArray& body) {
    switch (ending) {
        case Ending::cancelled:
            return Cancelled{};
        case Ending::transportFailure:
            return Failure::url(UrlError::cannotConnectToHost, QStringLiteral("refused"));
        case Ending::notHTTP:
        case Ending::response:
            break;
    }
    HttpBody result;
    result.response.isHTTP = ending == Ending::response;
    result.response.status = status;
    if (!etag.isEmpty())
        result.response.headers.append({"etag", etag});
    result.data = body;
    return result;
}

// "fresh" and "cached" for results (with where the catalog came from),
// "cancelled", or the failure's domain and code.
QString describe(const Outcome<CatalogResult>& result) {
    if (result.cancelled())
        return QStringLiteral("cancelled");
    if (result.failed())
        return result.failure().domain + QLatin1Char(' ') + QString::number(result.failure().code);
    // The " cache" suffix marks a catalog equal to the cached one, so "fresh cache" is a fresh
    // answer carrying the cached catalog, as for a 304.
    const QString source =
        result->catalog == *decodeCatalog(cached.data) ? QStringLiteral(" cache") : QString();
    return (result->isCached ? QStringLiteral("cached") : QStringLiteral("fresh")) + source;
}

// Gives the string describe yields for a Failure::url failure, whose domain the table expects to
// be "url".
QString urlError(long code) {
    return QStringLiteral("url %1").arg(code);
}

}  // namespace

Q_DECLARE_METATYPE(Ending)

class CatalogAnswerTest : public QObject {
    Q_OBJECT

private slots:
    // Only a 200 whose body decodes produces a record to store. Otherwise a usable cache comes
    // back as "cached", and without a cache the failure says why. Cancellation never falls back to
    // the cache.
    void outcomes_data() {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withCache");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("replacesCache");

        const QByteArray fresh = ukraineOnly();
        const QByteArray schema2 = catalogDocument(stationJson("a"), 0, "2");
        const Ending response = Ending::response;
        const QString badResponse = urlError(UrlError::badServerResponse);

        QTest::newRow("200, no cache") << response << 200 << fresh << false << "fresh" << true;
        QTest::newRow("200 replaces the cache")
            << response << 200 << fresh << true << "fresh" << true;
        // The schema "2" document is JSON but is rejected with cannotParseResponse, while a body
        // that is not JSON fails in the decoding domain with code 0.
        QTest::newRow("200 invalid, no cache") << response << 200 << schema2 << false
                                               << urlError(UrlError::cannotParseResponse) << false;
        QTest::newRow("200 invalid, cache")
            << response << 200 << schema2 << true << "cached cache" << false;
        QTest::newRow("200 not JSON, no cache")
            << response << 200 << QByteArray("oops") << false << "decoding 0" << false;
        QTest::newRow("200 too long, no cache")
            << response << 200 << catalogDocument({}, 1'000'001) << false
            << urlError(UrlError::dataLengthExceedsMaximum) << false;
        // A 304 with a cache counts as fresh and carries the cached catalog without producing a
        // new record; with no cache it is a bad server response.
        QTest::newRow("304, cache confirmed")
            << response << 304 << QByteArray() << true << "fresh cache" << false;
        QTest::newRow("304, no cache")
            << response << 304 << QByteArray() << false << badResponse << false;
        QTest::newRow("500, cache") << response << 500 << fresh << true << "cached cache" << false;
        QTest::newRow("500, no cache") << response << 500 << fresh << false << badResponse << false;
        // Only 200 is accepted; 201 and 206 are treated like 500.
        QTest::newRow("201 is not 200")
            << response << 201 << fresh << false << badResponse << false;
        QTest::newRow("206 is not 200")
            << response << 206 << fresh << true << "cached cache" << false;
        QTest::newRow("not HTTP, no cache")
            << Ending::notHTTP << 200 << fresh << false << badResponse << false;
        QTest::newRow("not HTTP, cache")
            << Ending::notHTTP << 200 << fresh << true << "cached cache" << false;
        QTest::newRow("transport failure, no cache")
            << Ending::transportFailure << 0 << QByteArray() << false
            << urlError(UrlError::cannotConnectToHost) << false;
        QTest::newRow("transport failure, cache")
            << Ending::transportFailure << 0 << QByteArray() << true << "cached cache" << false;
        QTest::newRow("cancelled, no cache")
            << Ending::cancelled << 0 << QByteArray() << false << "cancelled" << false;
        QTest::newRow("cancelled never falls back")
            << Ending::cancelled << 0 << QByteArray() << true << "cancelled" << false;
    }
    // Every download carries entity tag "new". replacesCache checks whether a record to store was
    // produced.
    void outcomes() {
        QFETCH(Ending, ending);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, withCache);
        QFETCH(QString, expected);
        QFETCH(bool, replacesCache);
        const std::optional<CatalogCache> cache =
            withCache ? std::optional<CatalogCache>(cached) : std::nullopt;
        const CatalogAnswer answer =
            judgeCatalogDownload(download(ending, status, "\"new\"", body), cache, now);
        QCOMPARE(describe(answer.result), expected);
        QCOMPARE(answer.accepted.has_value(), replacesCache);
    }

    // The record stores format 1, the time now, the entity tag exactly as sent including its weak
    // prefix, and the body as downloaded.
    void acceptedDownloadBecomesTheRecord() {
        const CatalogAnswer answer = judgeCatalogDownload(
            download(Ending::response, 200, "W/\"1f-x\"", ukraineOnly()), cached, now);
        QVERIFY(answer.accepted);
        QCOMPARE(*answer.accepted,
                 (CatalogCache{1, now, QStringLiteral("W/\"1f-x\""), ukraineOnly()}));
    }

    // A null array adds no header, while an empty one adds an ETag header with no value.
    void answerWithoutEntityTagStoresNone_data() {
        QTest::addColumn<QByteArray>("etag");
        QTest::newRow("absent") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
    }
    // Both cases must leave the accepted record's etag as nullopt, so an empty header value is
    // stored as no tag. The header name here differs in case from the one download uses.
    void answerWithoutEntityTagStoresNone() {
        QFETCH(QByteArray, etag);
        Outcome<HttpBody> body = download(Ending::response, 200, {}, ukraineOnly());
        if (!etag.isNull())
            body->response.headers.append({"ETag", etag});
        const CatalogAnswer answer = judgeCatalogDownload(body, std::nullopt, now);
        QVERIFY(answer.accepted);
        QCOMPARE(answer.accepted->etag, std::nullopt);
    }

    // A Failure converts into the download outcome, and the result must carry the same failure,
    // compared whole.
    void transportFailureIsPassedOnWhole() {
        const Failure failure = Failure::url(UrlError::timedOut, QStringLiteral("slow"));
        const CatalogAnswer answer = judgeCatalogDownload(failure, std::nullopt, now);
        QVERIFY(answer.result.failed());
        QCOMPARE(answer.result.failure(), failure);
    }

    // The damaged cache holds a catalog that fails the check. Neither the 304 that would confirm
    // it nor the 500 that would fall back to it returns it; both report cannotParseResponse.
    void cacheThatFailsTheCheckIsNoFallback() {
        CatalogCache damaged = cached;
        damaged.data = catalogDocument(stationJson("personal:x"));
        for (int status : {304, 500}) {
            const CatalogAnswer answer =
                judgeCatalogDownload(download(Ending::response, status, {}, {}), damaged, now);
            QCOMPARE(describe(answer.result), urlError(UrlError::cannotParseResponse));
        }
    }
};

QTEST_GUILESS_MAIN(CatalogAnswerTest)
#include "test_catalog_answer.moc"
