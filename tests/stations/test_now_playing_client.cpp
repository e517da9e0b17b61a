/*
 * Runs StationAPI's now-playing fetch against a local TLS nginx serving fixed files, with time
 * supplied by a manual clock. initTestCase trusts the test certificates, starts the server and
 * writes the snapshot files. Each test then builds a fresh StationAPI through fetch and waits for
 * its outcome. A matching snapshot yields its current track. A snapshot naming another station, a
 * missing file and an oversized body are each refused with a url-domain code.
 */
#include "Await.h"
#include "ManualClock.h"
#include "OutcomePrinting.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "stations/StationAPI.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

// The snapshot fetch against a real server: the catalog server's answer
// shapes, the wrong-station rule and the body bound.
class NowPlayingClientTest : public QObject {
    Q_OBJECT

private:
    NginxServer nginx_;
    // Wall time is fixed at 18:04:30 UTC. That lies between the snapshot's observedAt and its
    // expiresAt, which is 18:05:30 UTC once the +02:00 offset is applied, so the track counts as
    // current.
    ManualClock clock_{1000, QDateTime(QDate(2025, 1, 31), QTime(18, 4, 30), QTimeZone::utc())};

    Outcome<NowPlayingSnapshot> fetch(const QString& id) {
        StationAPI api(clock_, StationAPIConfiguration{nginx_.httpsUrl(""), std::nullopt, 5});
        return waitForOutcome(api.nowPlaying(id));
    }

private slots:
    void initTestCase() {
        QVERIFY(trustTestCertificates());
        NginxServer::Options options;
        // Tells nginx to label the extension-less snapshot files as JSON.
        options.tlsServerConfig = "location /api/ { default_type application/json; }";
        QVERIFY(nginx_.start(options));
        const QByteArray snapshot =
            "{\"stationId\":\"worship\",\"observedAt\":\"2025-01-31T18:04:00.500Z\","
            "\"expiresAt\":\"2025-01-31T20:05:30+02:00\",\"status\":\"current\","
            "\"track\":{\"title\":\"Обійми\",\"artist\":\"Океан Ельзи\"}}";
        QVERIFY(nginx_.writeFile("api/v1/stations/worship/now-playing", snapshot));
        // lounge serves the worship snapshot, so its stationId does not match the id that was
        // requested.
        QVERIFY(nginx_.writeFile("api/v1/stations/lounge/now-playing", snapshot));
        QByteArray huge = "{\"stationId\":\"big\",\"status\":\"current\",\"pad\":\"";
        // The padding alone is 1,000,001 bytes, so this otherwise well-formed body exceeds the
        // bound.
        huge += QByteArray(1'000'001, 'x') + "\"}";
        QVERIFY(nginx_.writeFile("api/v1/stations/big/now-playing", huge));
    }

    void aCurrentSnapshotGivesTheTrack() {
        auto result = fetch("worship");
        QVERIFY2(result.ok(), qPrintable(describe(result)));
        QCOMPARE(result->stationId, QStringLiteral("worship"));
        const auto track = result->currentTrack(clock_.wallNow());
        QVERIFY(track.has_value());
        QCOMPARE(track->title, QStringLiteral("Обійми"));
    }

    void refusedAnswers_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<long>("code");
        QTest::newRow("another station's snapshot")
            << "lounge" << long(UrlError::cannotParseResponse);
        // A missing file and an oversized body share badServerResponse; only the mismatched
        // station gives cannotParseResponse.
        QTest::newRow("404") << "nobody" << long(UrlError::badServerResponse);
        QTest::newRow("body over the bound") << "big" << long(UrlError::badServerResponse);
    }
    void refusedAnswers() {
        QFETCH(QString, id);
        QFETCH(long, code);
        auto result = fetch(id);
        QVERIFY(result.failed());
        QCOMPARE(result.failure().code, code);
    }
};

QTEST_GUILESS_MAIN(NowPlayingClientTest)
#include "test_now_playing_client.moc"
