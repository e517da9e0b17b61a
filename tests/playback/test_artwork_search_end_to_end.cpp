/*
 * Runs a real PlaybackCoordinator with the real cover search hooks against a local nginx TLS
 * server. The server serves image files itself and relays every other request to a scripted
 * upstream. Every service origin points at that one server, so the upstream tells the services
 * apart only by request path. The test searches twice. The first run should query each service and
 * write the lookup file. The second run uses a fresh coordinator and services that read that file,
 * and it must send no requests at all. The upstream's received list grows across both runs, so
 * request counts are taken from a starting index.
 */
#include "CannedUpstream.h"
#include "CoordinatorHarness.h"
#include "ImageFixtures.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "app/wiring/ArtworkSearchServices.h"
#include "artwork/ArtworkLoader.h"
#include "playback/EngineEvent.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Release-group ids that the cover-art branch of the script matches exactly, to pick the album or
// the compilation image.
const QString compilationGroup = u"11111111-1111-4111-8111-111111111111"_s;
const QString albumGroup = u"22222222-2222-4222-8222-222222222222"_s;

// Stored as a personal station, so the catalog can stay empty and the station is still selectable.
const PersonalStation station =
    personal(u"000000000051"_s, u"Рок"_s, u"https://rock.example/live"_s);

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Content-Length comes from the body size, and the reply closes the connection after the body.
CannedUpstream::Reply jsonReply(const QByteArray& body, const QByteArray& status = "200 OK") {
    return CannedUpstream::Reply{"HTTP/1.1 " + status +
                                     "\r\nContent-Type: application/json\r\nContent-Length: " +
                                     QByteArray::number(body.size()) + "\r\nConnection: close",
                                 body, CannedUpstream::Body::thenClose};
}

// A release entry in the shape the recording answer nests. A non-empty secondary-types list such
// as {"Compilation"} marks the compilation.
QJsonObject release(const QString& group, const QString& title, const QStringList& types) {
    return QJsonObject{{u"status"_s, u"Official"_s},
                       {u"release-group"_s,
                        QJsonObject{{u"id"_s, group},
                                    {u"title"_s, title},
                                    {u"secondary-types"_s, QJsonArray::fromStringList(types)}}}};
}

}  // namespace

// The coordinator with the real cover search over the deployment's hosts,
// all answered on loopback over TLS: the music catalogs know nothing,
// MusicBrainz lists the song on a compilation before its album, and the
// Cover Art Archive points to a real image.
class ArtworkSearchEndToEndTest : public QObject {
    Q_OBJECT

private:
    NginxServer nginx_;
    CannedUpstream upstream_;
    TemporaryHome home_;
    // Set once in initTestCase and passed to each run's ArtworkSearchServices, so the second run
    // finds the file the first one wrote.
    QString lookupFile_;

    // Any request outside the known paths is counted as "other". It then appears in the map and
    // breaks the exact comparison in the test.
    QString kind(const QByteArray& target) const {
        if (target.startsWith("/search?term="))
            return u"itunes"_s;
        if (target.startsWith("/search?q=") || target.startsWith("/track/"))
            return u"deezer"_s;
        if (target.startsWith("/ws/2/recording/"))
            return u"musicbrainz"_s;
        if (target.startsWith("/release-group/"))
            return u"coverart"_s;
        return u"other"_s;
    }
    // Counts only the requests at indexes from first to the end, so a later run can be measured
    // apart from earlier ones.
    QMap<QString, int> requestsSince(qsizetype first) const {
        QMap<QString, int> counts;
        for (qsizetype index = first; index < upstream_.received().size(); ++index)
            counts[kind(upstream_.received()[index])] += 1;
        return counts;
    }

    // Plays the track on the station and waits (real network, manual pacing
    // clock moved along) until the coordinator shows a cover.
    std::optional<QUrl> coverFor(const QString& streamTitle) {
        CoordinatorHarness h;
        ArtworkLoader loader;
        ArtworkSearchServices services(h.clock, loader, lookupFile_);
        PlaybackCoordinator::Options options;
        installArtworkHooks(options, services);
        h.storePersonal({station});
        // autoAnswer makes loadCatalog finish at once. If it has not finished, the run returns no
        // cover and the comparison fails.
        h.api.autoAnswer = catalogOf({});
        h.make(std::move(options));
        if (!h.c().loadCatalog().isDone())
            return std::nullopt;
        h.c().select(station.stationId());
        // Both events carry the generation the state holds after select, so they are reported
        // against the current playback.
        h.engine.report(EngineEvent::playing(), h.state().generation);
        h.engine.report(EngineEvent::metadata(StreamSongFields{streamTitle, {}, {}}),
                        h.state().generation);
        // The pacing clock runs at twice real time: the waits between
        // requests pass quickly, while the 14 s MusicBrainz deadline still
        // leaves loopback answers several real seconds. It follows the real
        // time passed since the start, not the sum of each round's whole
        // milliseconds: rounds shorter than a millisecond would otherwise
        // leave it standing still.
        QDeadlineTimer deadline(30'000);
        QElapsedTimer real;
        real.start();
        double moved = 0;
        // For example, after 1.5 s of real time the target is 3.0 s. The clock is advanced by 3.0
        // minus what it has already moved.
        while (!h.c().currentArtworkURL() && !deadline.hasExpired()) {
            QTest::qWait(5);
            const double target = 2.0 * double(real.nsecsElapsed()) / 1e9;
            h.clock.advance(target - moved);
            moved = target;
        }
        const std::optional<QUrl> shown = h.c().currentArtworkURL();
        // Locals are destroyed in reverse order and h was declared before services. Without this
        // reset, the coordinator would outlive the services and loader.
        h.coordinator.reset();  // before the services it searches with
        return shown;
    }

private slots:
    void initTestCase() {
        // Makes the test certificate authority trusted, so TLS to the loopback nginx passes
        // verification.
        QVERIFY(trustTestCertificates());
        NginxServer::Options options;
        // nginx serves /img/ from the files written below and relays every other path to the
        // scripted upstream's port.
        options.tlsServerConfig =
            u"location /img/ { } location / { %1 }"_s.arg(NginxServer::relayTo(upstream_.port()));
        QVERIFY(nginx_.start(options));
        QVERIFY(nginx_.writeFile(u"img/album.jpg"_s, jpegOfSize({600, 600})));
        QVERIFY(nginx_.writeFile(u"img/compilation.jpg"_s, jpegOfSize({600, 600})));
        const QByteArray origin = nginx_.httpsUrl(QString()).toString().toUtf8();
        // Points all six service origins at the one server, so each service is known only by its
        // request path.
        for (const char* variable :
             {"ORVANTA_ITUNES_URL", "ORVANTA_DEEZER_URL", "ORVANTA_MUSICBRAINZ_URL",
              "ORVANTA_COVERART_URL", "ORVANTA_TAVR_URL", "ORVANTA_LOUNGE_URL"})
            qputenv(variable, origin);
        lookupFile_ = QDir(home_.path()).filePath(u"lookup/"_s + ArtworkLookupCache::fileName);

        const QString cover = nginx_.httpsUrl(u"/img/"_s).toString();
        upstream_.script([cover](const QByteArray& target) -> std::optional<CannedUpstream::Reply> {
            if (target.startsWith("/search?term="))
                return jsonReply(R"({"resultCount":0,"results":[]})");
            if (target.startsWith("/search?q="))
                return jsonReply(R"({"data":[],"total":0})");
            if (target.startsWith("/ws/2/recording/")) {
                const QJsonObject recording{
                    {u"title"_s, u"Обійми"_s},
                    {u"artist-credit"_s, QJsonArray{QJsonObject{{u"name"_s, u"Океан Ельзи"_s}}}},
                    {u"releases"_s,
                     QJsonArray{release(compilationGroup, u"Найкраще"_s, {u"Compilation"_s}),
                                release(albumGroup, u"Суперсиметрія"_s, {})}}};
                // The compilation is listed before the album. The test expects the album cover, so
                // the search has to skip past the first release.
                return jsonReply(json({{u"recordings"_s, QJsonArray{recording}}}));
            }
            // Each group gets one approved front image whose 500 thumbnail is the matching file on
            // nginx.
            for (const auto& [group, file] : {std::pair(albumGroup, u"album.jpg"_s),
                                              std::pair(compilationGroup, u"compilation.jpg"_s)}) {
                if (target == "/release-group/" + group.toUtf8()) {
                    const QJsonObject image{
                        {u"front"_s, true},
                        {u"approved"_s, true},
                        {u"thumbnails"_s, QJsonObject{{u"500"_s, cover + file}}}};
                    return jsonReply(json({{u"images"_s, QJsonArray{image}}}));
                }
            }
            return std::nullopt;
        });
    }

    // The first time every service is asked; the second time (a new
    // search reading the lookup file) none is.
    void trackChangeShowsTheAlbumCover() {
        const std::optional<QUrl> first = coverFor(u"Океан Ельзи - Обійми"_s);
        const QMap<QString, int> firstRequests = requestsSince(0);
        qInfo() << "requests for the first cover:" << firstRequests;
        QCOMPARE(first, std::optional(nginx_.httpsUrl(u"/img/album.jpg"_s)));
        // Two requests each to the two music catalogs, one recording lookup, and a single
        // cover-art request. The compilation's group is never asked for.
        QCOMPARE(
            firstRequests,
            (QMap<QString, int>{
                {u"itunes"_s, 2}, {u"deezer"_s, 2}, {u"musicbrainz"_s, 1}, {u"coverart"_s, 1}}));
        QVERIFY(QFile::exists(lookupFile_));

        const qsizetype before = upstream_.received().size();
        const std::optional<QUrl> again = coverFor(u"Океан Ельзи - Обійми"_s);
        QCOMPARE(again, first);
        qInfo() << "requests for the cover from the lookup file:" << requestsSince(before);
        // The second run must leave the received count unchanged: not one request to any service.
        QCOMPARE(upstream_.received().size(), before);
    }
};

QTEST_MAIN(ArtworkSearchEndToEndTest)
#include "test_artwork_search_end_to_end.moc"
