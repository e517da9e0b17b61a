/*
 * Drives the station editor's save and stream lookup against real servers: icecast relayed through
 * nginx over TLS, plus a second nginx whose certificate is not trusted. Each test builds a
 * ModelHarness, marks it seeded, plugs in the program's stream check built on the system clock
 * (and, where needed, a stream lookup or station info lookup), makes a RadioModel and works
 * through its editor. Saving runs as a task: save() starts it, and the test waits on saveTask()
 * before checking whether the editor is still shown, what error it holds and which personal
 * stations the harness stored.
 */
#include "Await.h"
#include "LiveStreamServers.h"
#include "ModelHarness.h"
#include "app/model/RadioModel.h"
#include "app/model/StationEditor.h"
#include "app/wiring/SystemServices.h"

#include <QRegularExpression>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

// The editor's save with the program's own stream check, against icecast
// behind nginx over TLS.
class StationEditorStreamTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test and started once in initTestCase, serving the /live.mp3 mount under the
    // /relay/ and /with-logo/ prefixes.
    LiveStreamServers servers_;
    // A separate nginx with an untrusted certificate, so an address on it fails at the TLS step
    // before any stream is read.
    NginxServer untrusted_;

private slots:
    void initTestCase() {
        // Makes the icecast source announce a genre, which savedStationShowsWhatItsStreamAnnounces
        // later expects as the station's subtitle.
        servers_.icecast.sourceOptions = {u"-ice_genre"_s, u"Jazz"_s};
        // Only /with-logo/ adds an icy-logo header, so only stations saved through it get artwork;
        // the empty types blocks stop nginx from picking a MIME type by extension, so default_type
        // gives each playlist its audio type.
        QVERIFY(servers_.start(
            u"/live.mp3"_s,
            {{u"/relay/"_s, {}}, {u"/with-logo/"_s, u"add_header icy-logo /logos/live.png;"_s}},
            uR"(
            location = /page { default_type text/html; return 200 "<html></html>"; }
            location = /listen.pls { types { } default_type audio/x-scpls; }
            location = /plain.m3u { types { } default_type audio/x-mpegurl; }
        )"_s));
        // The entry is a relative path, which has to be resolved against the playlist's own https
        // address to reach the relayed stream.
        QVERIFY(servers_.nginx.writeFile(u"listen.pls"_s,
                                         "[playlist]\nFile1=/relay/live.mp3\nTitle1=Live\n"));
        // The entry is plain http, which the save refuses with the address validation message
        // rather than a network error.
        QVERIFY(servers_.nginx.writeFile(u"plain.m3u"_s, "http://127.0.0.1/relay/live.mp3\n"));
        NginxServer::Options options;
        options.untrustedCertificate = true;
        QVERIFY(untrusted_.start(options));
    }

    // Qt's HTTP reply warns now and then that an error answer was reported
    // twice when the check drops it as soon as its head is in; that says
    // nothing about the editor. Every other warning fails the test.
    void init() {
        // The negative lookahead matches every message that does not start with that reply
        // warning.
        QTest::failOnWarning(
            QRegularExpression(u"^(?!QNetworkReplyImplPrivate::error: Internal problem)"_s));
    }

    // An empty error column means the save should succeed and close the editor.
    void savingChecksTheRealStream_data() {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("a live stream")
            << servers_.nginx.httpsUrl(u"/relay/live.mp3"_s) << QString();
        QTest::newRow("a missing mount")
            << servers_.nginx.httpsUrl(u"/relay/gone.mp3"_s) << u"Потік тимчасово недоступний"_s;
        QTest::newRow("a web page")
            << servers_.nginx.httpsUrl(u"/page"_s) << u"Потік тимчасово недоступний"_s;
        QTest::newRow("a playlist link") << servers_.nginx.httpsUrl(u"/listen.pls"_s) << QString();
        QTest::newRow("a playlist of plain-HTTP streams")
            << servers_.nginx.httpsUrl(u"/plain.m3u"_s)
            << PersonalStation::message(PersonalStation::ValidationError::address);
        QTest::newRow("an untrusted certificate") << untrusted_.httpsUrl(u"/relay/live.mp3"_s)
                                                  << u"Не вдалося перевірити захищене з’єднання"_s;
    }
    void savingChecksTheRealStream() {
        QFETCH(QUrl, address);
        QFETCH(QString, error);
        ModelHarness h;
        h.markSeeded();
        // Uses the program's real stream check, so every row's save reaches the servers.
        h.checkStream = streamCheck(Clock::system());
        RadioModel& m = h.make();
        m.showAddStation();
        StationEditor& editor = *m.editor();
        editor.setName(u"Тон"_s);
        editor.setAddress(address.toString());
        editor.save();
        // Checked right after save() returns, while the check is still running.
        QVERIFY(editor.isSaving());
        QVERIFY(waitFor(*editor.saveTask()));

        // On success the station keeps the address exactly as typed, so a playlist link is stored
        // as the link and not as the stream it lists.
        QCOMPARE(m.showsEditor(), !error.isEmpty());
        const QList<PersonalStation>& stations = h.c().personalStations();
        if (error.isEmpty()) {
            QCOMPARE(stations.size(), 1);
            QCOMPARE(stations[0].url.text(), address.toString());
        } else {
            QCOMPARE(editor.error(), error);
            QVERIFY(!editor.isSaving());
            QVERIFY(stations.isEmpty());
        }
    }

    // A playlist link is kept as typed; editing the station shows the
    // stream it plays beneath it, until the address is changed.
    void editedPlaylistStationShowsItsStream() {
        ModelHarness h;
        h.markSeeded();
        const QString link = servers_.nginx.httpsUrl(u"/listen.pls"_s).toString();
        // The station is stored up front, so the editor loads it without a save.
        h.storePersonal({PersonalStation(QUuid::createUuid(), u"Список"_s, *WebUrl::parse(link))});
        h.checkStream = streamCheck(Clock::system());
        h.lookUpStream = streamCheck(Clock::system());
        RadioModel& m = h.make();
        // The editor is opened by the id as an uppercase UUID without braces.
        m.editStation(h.c().personalStations()[0].id.toString(QUuid::WithoutBraces).toUpper());
        StationEditor& editor = *m.editor();
        QCOMPARE(editor.address(), link);
        // QTRY because the lookup finishes some time after the editor opens.
        QTRY_COMPARE(editor.resolvedStream(),
                     servers_.nginx.httpsUrl(u"/relay/live.mp3"_s).toString());
        // Any change to the address, even an added query, clears the resolved stream at once, with
        // no waiting.
        editor.setAddress(link + u"?other"_s);
        QCOMPARE(editor.resolvedStream(), QString());
    }

    // The program's discovery: a station saved in the editor gets the
    // genre and logo its stream announces in its row.
    void savedStationShowsWhatItsStreamAnnounces() {
        ModelHarness h;
        h.markSeeded();
        h.checkStream = streamCheck(Clock::system());
        // Unlike the stream check, the info lookup runs on the harness clock.
        h.coordinatorOptions.stationInfoLookup = stationInfoLookup(h.clock);
        RadioModel& m = h.make();
        m.showAddStation();
        StationEditor& editor = *m.editor();
        editor.setName(u"Джаз"_s);
        editor.setAddress(servers_.nginx.httpsUrl(u"/with-logo/live.mp3"_s).toString());
        editor.save();
        QVERIFY(waitFor(*editor.saveTask()));
        QCOMPARE(h.c().personalStations().size(), 1);

        // Re-reads the listed station on each call so QTRY_COMPARE sees details that arrive after
        // the save.
        const auto listed = [&] { return h.c().listedStation(h.c().personalStations()[0]); };
        QTRY_COMPARE(listed().subtitle, std::optional(u"Jazz"_s));
        // The icy-logo header holds a relative path, expected resolved against the stream's https
        // origin.
        QCOMPARE(listed().artworkUrl->text(),
                 servers_.nginx.httpsUrl(u"/logos/live.png"_s).toString());
    }
};

QTEST_MAIN(StationEditorStreamTest)
#include "test_station_editor_stream.moc"
