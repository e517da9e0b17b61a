#include "Await.h"
#include "CoordinatorHarness.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "engine/StreamProbe.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

// The coordinator's refresh schedule driving the real discovery against a
// stream on nginx over TLS: what it finds shows in the station's row, and a
// stale entry is looked up again. The wall clock jumps (the monotonic one
// stands still, so no tick runs in between).
class StationInfoRefreshTest : public QObject {
    Q_OBJECT

private:
    NginxServer nginx_;

private slots:
    void initTestCase() {
        QVERIFY(trustTestCertificates());
        NginxServer::Options options;
        // The station changes its genre once the file "retuned" exists.
        options.tlsServerConfig =
            uR"(
            location = /jazz.mp3 {
                set $genre "Smooth  Jazz";
                if (-f {{ROOT}}/retuned) { set $genre "Rock"; }
                add_header icy-genre $genre;
                add_header icy-logo /logos/jazz.png;
            }
        )"_s;
        QVERIFY(nginx_.start(options));
        QVERIFY(nginx_.writeFile(u"jazz.mp3"_s, QByteArray(4096, '\xff')));
    }

    void genreAndLogoAppearAndAreRefreshedWhenStale() {
        CoordinatorHarness h;
        h.api.autoAnswer = catalogOf({});
        const StreamProbe probe(HttpSession::shared(), h.clock);
        QStringList lookups;
        PlaybackCoordinator::Options options;
        options.stationInfoLookup = [&](WebUrl address, CancelToken token) {
            lookups.append(address.text());
            return probe.stationInfo(std::move(address), std::move(token));
        };
        h.make(std::move(options));
        h.startMonitoring();
        QVERIFY(lookups.isEmpty());

        // A new personal station is looked up at once.
        const QString stream = nginx_.httpsUrl(u"/jazz.mp3"_s).toString();
        const Outcome<PersonalStation> saved =
            h.c().savePersonalStation(std::nullopt, u"Джаз"_s, stream, std::nullopt, false);
        QVERIFY(saved.ok());
        QCOMPARE(lookups, QStringList{stream});
        const auto listed = [&] { return h.c().listedStation(*saved); };
        QTRY_COMPARE(listed().subtitle, std::optional(u"Smooth Jazz"_s));
        const WebUrl logo = address(nginx_.httpsUrl(u"/logos/jazz.png"_s).toString());
        QCOMPARE(listed().artworkUrl, std::optional(logo));
        const StationGenreEntry stored = readStationGenres(h.preferences).value(stream);
        QCOMPARE(stored.genre, std::optional(u"Smooth Jazz"_s));
        QCOMPARE(stored.checkedAt, h.clock.wallNow());
        QCOMPARE(stored.checkedLogo, std::optional(true));

        // A day old entry with a genre is looked up again, not sooner.
        QVERIFY(nginx_.writeFile(u"retuned"_s, {}));
        const QDateTime found = h.clock.wallNow();
        h.clock.setWallNow(found.addSecs(23 * 3600));
        QVERIFY(waitFor(h.c().loadCatalog()));
        QCOMPARE(lookups.size(), 1);
        h.clock.setWallNow(found.addSecs(24 * 3600));
        QVERIFY(waitFor(h.c().loadCatalog()));
        QCOMPARE(lookups.size(), 2);
        QTRY_COMPARE(listed().subtitle, std::optional(u"Rock"_s));
        QCOMPARE(listed().artworkUrl, std::optional(logo));
        QCOMPARE(readStationGenres(h.preferences).value(stream).checkedAt, h.clock.wallNow());
    }
};

QTEST_GUILESS_MAIN(StationInfoRefreshTest)
#include "test_station_info_refresh.moc"
