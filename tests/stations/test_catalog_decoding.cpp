/*
 * Checks the catalog decoder's verdicts on raw response bodies, and the shape of the HTTP request
 * that fetches the catalog. Each validityRules row pairs a document built by the fixture helpers
 * with the verdict string it must produce. For an accepted document, decodeCatalog must return
 * exactly what StationCatalog::decode gives for the same bytes. So the validity rules only accept
 * or refuse a document and never alter its content. The request tests cover the URL, timeout,
 * cache policy and the If-None-Match header built from a stored entity tag.
 */
#include "CatalogFixtures.h"
#include "stations/CatalogDecoding.h"
#include "stations/CatalogRequest.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// "" for an accepted document, otherwise the failure's domain and code.
QString verdict(const Outcome<StationCatalog>& outcome) {
    if (outcome.ok())
        return {};
    // E.g. a url-domain failure with code cannotParseResponse becomes "url " followed by that
    // code's number, which is exactly the invalid constant below.
    return outcome.failure().domain + QLatin1Char(' ') + QString::number(outcome.failure().code);
}

// Default-constructed, so it compares equal to the empty string verdict returns for an ok outcome.
const QString accepted;
// tooLong and invalid are url-domain codes. undecodable is the decoding domain with code 0,
// expected for bodies whose JSON or field types the decoder cannot read.
const QString tooLong = QStringLiteral("url %1").arg(UrlError::dataLengthExceedsMaximum);
const QString invalid = QStringLiteral("url %1").arg(UrlError::cannotParseResponse);
const QString undecodable = QStringLiteral("decoding 0");

}  // namespace

class CatalogDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void validityRules_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("expected");

        QTest::newRow("two stations") << worshipAndLounge() << accepted;
        QTest::newRow("no stations") << catalogDocument({}) << accepted;
        // This row and the next bracket the size bound: one byte more flips the verdict from
        // accepted to tooLong.
        QTest::newRow("exactly 1,000,000 bytes")
            << catalogDocument(stationJson("a"), 1'000'000) << accepted;
        QTest::newRow("1,000,001 bytes") << catalogDocument(stationJson("a"), 1'000'001) << tooLong;
        // A megabyte of '{' is not JSON, yet the expected verdict is tooLong rather than
        // undecodable, so the size check has to run before any parsing.
        QTest::newRow("oversized garbage is refused before parsing")
            << QByteArray(1'000'001, '{') << tooLong;

        // The third argument is the schema version's raw JSON text. A number other than 1 is
        // invalid, while a quoted version is a type mismatch and fails decoding instead.
        QTest::newRow("schema version 2") << catalogDocument(stationJson("a"), 0, "2") << invalid;
        QTest::newRow("schema version 0") << catalogDocument(stationJson("a"), 0, "0") << invalid;
        QTest::newRow("schema version as text")
            << catalogDocument(stationJson("a"), 0, "'1'") << undecodable;

        // A repeat anywhere in the list is refused, not only next to its twin. Ids compare
        // case-sensitively, so a and A may both appear.
        QTest::newRow("duplicate ids")
            << catalogDocument(stationJson("a") + "," + stationJson("b") + "," + stationJson("a"))
            << invalid;
        QTest::newRow("ids differing in case only")
            << catalogDocument(stationJson("a") + "," + stationJson("A")) << accepted;

        // The personal: prefix is refused in catalog ids even with nothing after it. It is matched
        // literally: lower case only, at the start only, and only with its colon.
        QTest::newRow("personal id")
            << catalogDocument(stationJson("personal:9F1C2A3B-0000-4000-8000-000000000001"))
            << invalid;
        QTest::newRow("bare personal prefix")
            << catalogDocument(stationJson("personal:")) << invalid;
        QTest::newRow("prefix in another case")
            << catalogDocument(stationJson("Personal:x")) << accepted;
        QTest::newRow("prefix not at the start")
            << catalogDocument(stationJson("my-personal:x")) << accepted;
        QTest::newRow("prefix without its colon")
            << catalogDocument(stationJson("personal")) << accepted;

        // Only artworkUrl is checked for the file scheme, in any letter case and with or without a
        // host. shareUrl is not checked, and plain http artwork is accepted.
        QTest::newRow("artwork on a local file")
            << catalogDocument(stationJson("a", ",'artworkUrl':'file:///etc/passwd'")) << invalid;
        QTest::newRow("artwork on a local file, scheme in capitals")
            << catalogDocument(stationJson("a", ",'artworkUrl':'FILE:///etc/passwd'")) << invalid;
        QTest::newRow("artwork on a file host")
            << catalogDocument(stationJson("a", ",'artworkUrl':'file://server/share/a.jpg'"))
            << invalid;
        QTest::newRow("artwork over plain http")
            << catalogDocument(stationJson("a", ",'artworkUrl':'http://images.example/a.jpg'"))
            << accepted;
        QTest::newRow("share address on a local file is not artwork")
            << catalogDocument(stationJson("a", ",'shareUrl':'file:///tmp/x'")) << accepted;
        // A space and non-ASCII letters in an artwork address do not refuse the document, so such
        // addresses are read leniently rather than rejected.
        QTest::newRow("artwork with a Cyrillic file name and a space")
            << catalogDocument(
                   stationJson("a", ",'artworkUrl':'https://images.example/Ранок 1.jpg'"))
            << accepted;
        // A non-numeric port cannot form a URL, so decoding fails as a whole rather than just
        // dropping the field.
        QTest::newRow("share address that is no URL")
            << catalogDocument(stationJson("a", ",'shareUrl':'https://h:port/'")) << undecodable;
        QTest::newRow("artwork null")
            << catalogDocument(stationJson("a", ",'artworkUrl':null")) << accepted;

        // isEnabled is required: a station object lacking it fails the whole document instead of
        // being skipped.
        QTest::newRow("station without isEnabled")
            << catalogDocument(quoted("{'id':'a','title':'A','sortOrder':0,'isVisible':true}"))
            << undecodable;
        // An HTML error page, an empty body and a top-level array all give the same decoding
        // failure.
        QTest::newRow("not JSON") << QByteArray("<html>502</html>") << undecodable;
        QTest::newRow("empty body") << QByteArray() << undecodable;
        QTest::newRow("array at the top") << QByteArray("[]") << undecodable;
    }
    void validityRules() {
        QFETCH(QByteArray, document);
        QFETCH(QString, expected);
        // The direct StationCatalog::decode is dereferenced for accepted rows, so it must succeed
        // whenever decodeCatalog does.
        const Outcome<StationCatalog> catalog = decodeCatalog(document);
        QCOMPARE(verdict(catalog), expected);
        if (catalog.ok()) {
            // Accepted documents come back exactly as decoded: no filtering,
            // no reordering.
            QCOMPARE(*catalog, *StationCatalog::decode(document));
        }
    }

    void requestIsAnUncachedGetOfTheCatalogPath() {
        // With no entity tag given (std::nullopt), the request must carry no headers at all.
        const HttpRequest request =
            catalogRequest(QUrl(QStringLiteral("https://127.0.0.1:8443")), std::nullopt);
        // The catalog path is appended to the base address and its port 8443 is kept.
        QCOMPARE(request.url, QUrl(QStringLiteral("https://127.0.0.1:8443/api/v1/stations")));
        QCOMPARE(request.timeout, 15.0);
        // With the local cache ignored, any conditional request comes only from the If-None-Match
        // header.
        QCOMPARE(request.cachePolicy, CachePolicy::reloadIgnoringCache);
        QVERIFY(request.headers.isEmpty());
    }

    // Each row gives a stored tag and the If-None-Match value expected for it. An empty expected
    // value means no header may be sent.
    void entityTagIsSentBackUnchanged_data() {
        QTest::addColumn<QString>("etag");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("strong") << QStringLiteral("\"65a1b2c3-1f4\"")
                                << QByteArray("\"65a1b2c3-1f4\"");
        QTest::newRow("weak") << QStringLiteral("W/\"x\"") << QByteArray("W/\"x\"");
        // The tag is sent as Latin-1 bytes, so é becomes the single byte 0xE9.
        QTest::newRow("Latin-1 byte")
            << QStringLiteral("\"caf\u00e9\"") << QByteArray("\"caf\xe9\"");
        // An empty tag, a CR LF that would begin another header line, a control character or a
        // letter outside Latin-1 each drop the header entirely rather than alter the tag.
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("line break") << QStringLiteral("\"a\"\r\nX-Injected: 1") << QByteArray();
        QTest::newRow("control character")
            << QStringLiteral("\"a") + QChar(0x01) + QStringLiteral("\"") << QByteArray();
        QTest::newRow("beyond Latin-1") << QStringLiteral("\"Ж\"") << QByteArray();
    }
    void entityTagIsSentBackUnchanged() {
        QFETCH(QString, etag);
        QFETCH(QByteArray, header);
        const HttpRequest request =
            catalogRequest(QUrl(QStringLiteral("https://radio.example")), etag);
        // An empty expectation demands no headers at all, not an empty If-None-Match.
        if (header.isEmpty()) {
            QVERIFY(request.headers.isEmpty());
        } else {
            QCOMPARE(request.headers, (HttpHeaders{{"If-None-Match", header}}));
        }
    }
};

// Uses a core application object only, since no widgets are involved.
QTEST_GUILESS_MAIN(CatalogDecodingTest)
#include "test_catalog_decoding.moc"
