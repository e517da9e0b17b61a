// Catalog entries as the iTunes Search API and the Deezer API describe them,
// and which of their addresses may be used.
#include "artwork/CatalogResult.h"
#include "artwork/ResultAcceptance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvanta;
using namespace orvanta::CatalogMatching;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(Result)
Q_DECLARE_METATYPE(Catalog)

namespace {

const QUrl appleArtwork(u"https://is1-ssl.mzstatic.com/image/thumb/a/100x100bb.jpg"_s);
const QUrl applePage(u"https://music.apple.com/ua/album/song/1?i=2"_s);
const QUrl deezerArtwork(u"https://e-cdns-images.dzcdn.net/images/cover/abc/500x500.jpg"_s);
const QUrl deezerPage(u"https://www.deezer.com/track/3135556"_s);

Result withAddresses(const QUrl& artwork, const QUrl& page) {
    return Result{u"Artist"_s, u"Song"_s, u"Album"_s, artwork, page, u"song"_s};
}

DeezerTrack deezerTrack(const QJsonObject& json) {
    const Outcome<DeezerTrack> track = DeezerTrack::fromJson(json);
    if (!track)
        qFatal("fixture does not decode: %s", qPrintable(track.failure().message));
    return track.value();
}

}  // namespace

class CatalogResultTest : public QObject {
    Q_OBJECT

private slots:
    void decodesITunesEntries() {
        const QJsonObject entry{
            {u"wrapperType"_s, u"track"_s},
            {u"kind"_s, u"song"_s},
            {u"artistName"_s, u"Artist"_s},
            {u"trackName"_s, u"Song"_s},
            {u"collectionName"_s, u"Album"_s},
            {u"trackId"_s, 7},
            {u"artworkUrl100"_s, u"https://is1-ssl.mzstatic.com/a/100x100bb.jpg"_s},
            {u"trackViewUrl"_s, u"https://music.apple.com/ua/album/song/1?i=2"_s}};
        const QJsonObject sparse{{u"kind"_s, QJsonValue::Null}, {u"artistName"_s, u"Other"_s}};
        const QJsonObject answer{{u"resultCount"_s, 2}, {u"results"_s, QJsonArray{entry, sparse}}};
        const Outcome<QList<Result>> results = decodeITunesResults(QJsonDocument(answer).toJson());
        QVERIFY(results.ok());
        QCOMPARE(results->size(), 2);
        QCOMPARE(results->at(0),
                 (Result{u"Artist"_s, u"Song"_s, u"Album"_s,
                         QUrl(u"https://is1-ssl.mzstatic.com/a/100x100bb.jpg"_s),
                         QUrl(u"https://music.apple.com/ua/album/song/1?i=2"_s), u"song"_s}));
        QCOMPARE(results->at(1), (Result{u"Other"_s, {}, {}, {}, {}, {}}));
    }

    void oneBadEntryFailsTheAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("address that is no URL") << QByteArray(
            "{\"results\": [{\"kind\": \"song\"}, {\"artworkUrl100\": \"https://[oops\"}]}");
        QTest::newRow("wrong type") << QByteArray("{\"results\": [{\"trackName\": 1984}]}");
        QTest::newRow("entry not an object") << QByteArray("{\"results\": [\"song\"]}");
        QTest::newRow("no results") << QByteArray("{\"resultCount\": 0}");
        QTest::newRow("not JSON") << QByteArray("<html>");
    }
    void oneBadEntryFailsTheAnswer() {
        QFETCH(QByteArray, body);
        const Outcome<QList<Result>> results = decodeITunesResults(body);
        QVERIFY(results.failed());
        QCOMPARE(results.failure().domain, ErrorDomain::decoding);
    }

    void convertsDeezerTracks_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<Result>("result");
        const QString big = u"https://e-cdns-images.dzcdn.net/images/cover/x/1000x1000.jpg"_s;
        const QString medium = u"https://e-cdns-images.dzcdn.net/images/cover/x/250x250.jpg"_s;
        const QString link = u"https://www.deezer.com/track/1"_s;
        const QJsonObject main{{u"name"_s, u"Main"_s}};
        QTest::newRow("contributors joined")
            << QJsonObject{{u"id"_s, 1},
                           {u"title"_s, u"Song"_s},
                           {u"link"_s, link},
                           {u"artist"_s, main},
                           {u"contributors"_s, QJsonArray{main, QJsonObject{{u"id"_s, 5}},
                                                          QJsonObject{{u"name"_s, u""_s}},
                                                          QJsonObject{{u"name"_s, u"Guest"_s}}}},
                           {u"album"_s, QJsonObject{{u"title"_s, u"Album"_s},
                                                    {u"cover_big"_s, big},
                                                    {u"cover_medium"_s, medium}}},
                           {u"type"_s, u"track"_s}}
            << Result{u"Main & Guest"_s, u"Song"_s, u"Album"_s, QUrl(big), QUrl(link), u"song"_s};
        QTest::newRow("no named contributor, medium cover")
            << QJsonObject{{u"title"_s, u"Song"_s},
                           {u"link"_s, link},
                           {u"artist"_s, main},
                           {u"contributors"_s, QJsonArray{QJsonObject{{u"id"_s, 5}}}},
                           {u"album"_s, QJsonObject{{u"cover_medium"_s, medium}}}}
            << Result{u"Main"_s, u"Song"_s, {}, QUrl(medium), QUrl(link), u"song"_s};
        QTest::newRow("bare") << QJsonObject() << Result{{}, {}, {}, {}, {}, u"song"_s};
    }
    void convertsDeezerTracks() {
        QFETCH(QJsonObject, json);
        QFETCH(Result, result);
        QCOMPARE(Result::fromDeezer(deezerTrack(json)), result);
    }

    void deezerTrackWithBadAddressFails() {
        const QJsonObject object =
            QJsonDocument::fromJson("{\"album\": {\"cover_big\": \"https://[oops\"}}").object();
        QVERIFY(DeezerTrack::fromJson(object).failed());
        QVERIFY(DeezerTrack::fromJson(QJsonDocument::fromJson("{\"contributors\": {}}").object())
                    .failed());
    }

    void acceptable_data() {
        QTest::addColumn<Result>("result");
        QTest::addColumn<Catalog>("catalog");
        QTest::addColumn<bool>("accepted");
        const auto apple = [](const char* artwork, const char* page) {
            return withAddresses(QUrl(QString::fromUtf8(artwork)), QUrl(QString::fromUtf8(page)));
        };
        const char* page = "https://music.apple.com/ua/album/song/1?i=2";
        const char* artwork = "https://is1-ssl.mzstatic.com/image/thumb/a/100x100bb.jpg";
        QTest::newRow("apple") << withAddresses(appleArtwork, applePage) << Catalog::apple << true;
        QTest::newRow("itunes page")
            << apple(artwork, "https://itunes.apple.com/ua/album/1") << Catalog::apple << true;
        QTest::newRow("explicit port 443")
            << apple("https://is1-ssl.mzstatic.com:443/a/100x100bb.jpg", page) << Catalog::apple
            << true;
        QTest::newRow("artwork on port 8443")
            << apple("https://is1-ssl.mzstatic.com:8443/a/100x100bb.jpg", page) << Catalog::apple
            << false;
        QTest::newRow("page host not a music host")
            << apple(artwork, "https://www.apple.com/ua/album/1") << Catalog::apple << false;
        QTest::newRow("artwork over http")
            << apple("http://is1-ssl.mzstatic.com/a/100x100bb.jpg", page) << Catalog::apple
            << false;
        QTest::newRow("artwork with user name")
            << apple("https://me@is1-ssl.mzstatic.com/a/100x100bb.jpg", page) << Catalog::apple
            << false;
        QTest::newRow("page with password")
            << apple(artwork, "https://me:secret@music.apple.com/ua/album/1") << Catalog::apple
            << false;
        QTest::newRow("page over http")
            << apple(artwork, "http://music.apple.com/ua/album/1") << Catalog::apple << false;
        QTest::newRow("look-alike artwork domain")
            << apple("https://evilmzstatic.com/a/100x100bb.jpg", page) << Catalog::apple << false;
        QTest::newRow("no artwork")
            << Result{u"Artist"_s, u"Song"_s, {}, std::nullopt, applePage, u"song"_s}
            << Catalog::apple << false;
        QTest::newRow("deezer") << withAddresses(deezerArtwork, deezerPage) << Catalog::deezer
                                << true;
        QTest::newRow("deezer, other cdn, bare site")
            << withAddresses(QUrl(u"https://cdn-images.dzcdn.net/images/cover/a/500x500.jpg"_s),
                             QUrl(u"https://deezer.com/track/1"_s))
            << Catalog::deezer << true;
        QTest::newRow("deezer addresses under apple rules")
            << withAddresses(deezerArtwork, deezerPage) << Catalog::apple << false;
        QTest::newRow("apple addresses under deezer rules")
            << withAddresses(appleArtwork, applePage) << Catalog::deezer << false;
    }
    void acceptable() {
        QFETCH(Result, result);
        QFETCH(Catalog, catalog);
        QFETCH(bool, accepted);
        QCOMPARE(CatalogMatching::acceptable(result, catalog), accepted);
    }

    void upsizeArtwork_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QUrl>("upsized");
        QTest::newRow("iTunes")
            << appleArtwork << QUrl(u"https://is1-ssl.mzstatic.com/image/thumb/a/600x600bb.jpg"_s);
        QTest::newRow("every occurrence")
            << QUrl(u"https://a.mzstatic.com/100x100bb/100x100bb.jpg"_s)
            << QUrl(u"https://a.mzstatic.com/600x600bb/600x600bb.jpg"_s);
        QTest::newRow("case-sensitive") << QUrl(u"https://a.mzstatic.com/100X100BB.jpg"_s)
                                        << QUrl(u"https://a.mzstatic.com/100X100BB.jpg"_s);
        QTest::newRow("deezer unchanged") << deezerArtwork << deezerArtwork;
    }
    void upsizeArtwork() {
        QFETCH(QUrl, url);
        QFETCH(QUrl, upsized);
        QCOMPARE(CatalogMatching::upsizeArtwork(url), upsized);
    }
};

QTEST_GUILESS_MAIN(CatalogResultTest)
#include "test_catalog_result.moc"
