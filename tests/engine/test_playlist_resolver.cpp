/*
 * Checks how PlaylistResolver turns an address into a playable stream, against a TLS nginx whose
 * folders each force one Content-Type, so the resolver must pick a parser from the media type or,
 * for generic types, from the file extension. initTestCase starts the server and writes every
 * fixture once. The data-driven followed and refused slots then each build a fresh resolver, await
 * streamFor, and compare the chosen stream address and fromPlaylist flag, or the failure's domain,
 * code and message. Expected addresses are written as paths and expanded through https() so they
 * carry the TLS port the server got at start.
 */
#include "Await.h"
#include "OutcomePrinting.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "engine/PlaylistResolver.h"
#include "engine/StreamResponseError.h"
#include "stations/PersonalStation.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Renders an outcome for QVERIFY2 messages, marking a success as either an entry taken from a
// playlist or the requested address itself.
QString describe(const Outcome<ResolvedStream>& outcome) {
    return test::describe(outcome, [](const ResolvedStream& resolved) {
        return (resolved.fromPlaylist ? u"playlist "_s : u"stream "_s) + resolved.stream.text();
    });
}

}  // namespace

// Playlists followed against a real TLS server, which serves each folder
// under one media type.
class PlaylistResolverTest : public QObject {
    Q_OBJECT

private:
    NginxServer nginx_;

    // The TLS port is only known once nginx_ has started, so addresses are built on demand; path
    // must start with a slash, as every caller's does.
    QString https(const QString& path) const {
        return u"https://127.0.0.1:%1%2"_s.arg(nginx_.tlsPort()).arg(path);
    }
    // Dereferences the parse result without checking it, so only well-formed paths may be passed.
    WebUrl address(const QString& path) const { return *WebUrl::parse(https(path)); }

    // Returns false on a failed write so each fixture can sit inside QVERIFY.
    bool write(const QString& path, const QString& text) const {
        return nginx_.writeFile(path, text.toUtf8());
    }

private slots:
    void initTestCase() {
        QVERIFY(trustTestCertificates());
        NginxServer::Options options;
        // Each location empties the types map and sets default_type, so every file in that folder
        // gets exactly that Content-Type whatever its extension; /mpegurl/ adds a charset
        // parameter the resolver has to look past, and /moved answers 302 to /pls/main.
        options.tlsServerConfig =
            uR"(
            location /streams/ { types { } default_type audio/mpeg; }
            location /pls/ { types { } default_type audio/x-scpls; }
            location /m3u/ { types { } default_type audio/x-mpegurl; }
            location /mpegurl/ { types { } default_type "audio/mpegurl; charset=utf-8"; }
            location /xspf/ { types { } default_type application/xspf+xml; }
            location /text/ { types { } default_type text/plain; }
            location /octets/ { types { } default_type application/octet-stream; }
            location = /moved { return 302 https://127.0.0.1:{{TLS_PORT}}/pls/main; }
        )"_s;
        QVERIFY(nginx_.start(options));
        // Stream files need only a body; the /streams/ location serves them as audio/mpeg.
        const QByteArray someAudio(4096, '\xff');
        QVERIFY(nginx_.writeFile(u"streams/live"_s, someAudio));
        QVERIFY(nginx_.writeFile(u"streams/other"_s, someAudio));
        // The same stream over plain HTTP, so the pls fixture can show a reachable entry is still
        // skipped for its scheme.
        const QString plain = u"http://127.0.0.1:%1/streams/live"_s.arg(nginx_.plainPort());

        // Plain HTTP and a dead entry are passed over; the relative entry
        // counts from the playlist's address.
        QVERIFY(
            write(u"pls/main"_s,
                  u"[playlist]\nNumberOfEntries=3\nFile1=%1\nFile2=%2\n"
                  "File3=../streams/live\nTitle3=Live\n"_s.arg(plain, https(u"/streams/dead"_s))));
        // The #EXTINF line must be passed over and the following line taken as the entry.
        QVERIFY(write(u"m3u/main"_s,
                      u"#EXTM3U\n#EXTINF:-1,Other\n%1\n"_s.arg(https(u"/streams/other"_s))));
        QVERIFY(write(u"mpegurl/main"_s, u"/streams/other\n"_s));
        QVERIFY(write(u"xspf/main"_s,
                      u"<?xml version=\"1.0\"?><playlist xmlns=\"http://xspf.org/ns/0/\">"
                      "<trackList><track><location>%1</location></track></trackList>"
                      "</playlist>"_s.arg(https(u"/streams/live"_s))));
        // Served as text/plain, this is only read as a playlist because of its .pls extension;
        // text/notes, without one, is refused with 415.
        QVERIFY(write(u"text/list.pls"_s, u"[playlist]\nFile1=/streams/other\n"_s));
        QVERIFY(write(u"octets/list.m3u8"_s, u"/streams/live\n"_s));
        QVERIFY(write(u"text/notes"_s, u"/streams/live\n"_s));
        // A chain of three playlists is followed; four are refused.
        QVERIFY(write(u"m3u/chain1"_s, u"../pls/chain2\n"_s));
        QVERIFY(write(u"pls/chain2"_s, u"[playlist]\nFile1=/xspf/chain3\n"_s));
        QVERIFY(write(u"xspf/chain3"_s,
                      u"<playlist><trackList><track><location>"
                      "/streams/other</location></track></trackList>"
                      "</playlist>"_s));
        // Each entry is relative to m3u/, so deep1 leads through four playlists before reaching a
        // stream, one level past the limit.
        QVERIFY(write(u"m3u/deep1"_s, u"deep2\n"_s));
        QVERIFY(write(u"m3u/deep2"_s, u"deep3\n"_s));
        QVERIFY(write(u"m3u/deep3"_s, u"deep4\n"_s));
        QVERIFY(write(u"m3u/deep4"_s, u"/streams/live\n"_s));
        // An HLS media playlist is not followed: the resolver returns the .m3u8 address itself
        // with fromPlaylist false.
        QVERIFY(write(u"m3u/hls.m3u8"_s,
                      u"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg1.aac\n"_s));
        QVERIFY(write(u"pls/plain-only"_s, u"[playlist]\nFile1=%1\n"_s.arg(plain)));
        QVERIFY(write(u"pls/empty"_s, u"[playlist]\nNumberOfEntries=0\n"_s));
        QVERIFY(write(u"xspf/broken"_s, u"<playlist><trackList><track>"_s));
        // byteLimit filler bytes after the header push the file past the limit, so the resolver
        // must stop with tooLarge.
        QVERIFY(nginx_.writeFile(u"pls/big"_s, "[playlist]\nFile1=/streams/live\n" +
                                                   QByteArray(PlaylistResolver::byteLimit, ';')));
        // The same content cut to exactly byteLimit bytes must still be read, which pins the limit
        // as inclusive.
        QVERIFY(nginx_.writeFile(
            u"pls/exactly-full"_s,
            ("[playlist]\nFile1=/streams/live\n" + QByteArray(PlaylistResolver::byteLimit, ';'))
                .left(PlaylistResolver::byteLimit)));
    }

    void followed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<bool>("fromPlaylist");
        QTest::newRow("a stream is itself") << u"/streams/live"_s << u"/streams/live"_s << false;
        QTest::newRow("pls: first playable https entry")
            << u"/pls/main"_s << u"/streams/live"_s << true;
        QTest::newRow("m3u") << u"/m3u/main"_s << u"/streams/other"_s << true;
        QTest::newRow("mpegurl with parameters")
            << u"/mpegurl/main"_s << u"/streams/other"_s << true;
        QTest::newRow("xspf") << u"/xspf/main"_s << u"/streams/live"_s << true;
        QTest::newRow("text/plain with .pls") << u"/text/list.pls"_s << u"/streams/other"_s << true;
        QTest::newRow("octet-stream with .m3u8")
            << u"/octets/list.m3u8"_s << u"/streams/live"_s << true;
        QTest::newRow("redirected: entries count from the final address")
            << u"/moved"_s << u"/streams/live"_s << true;
        QTest::newRow("three levels") << u"/m3u/chain1"_s << u"/streams/other"_s << true;
        QTest::newRow("HLS playlist is the stream")
            << u"/m3u/hls.m3u8"_s << u"/m3u/hls.m3u8"_s << false;
        QTest::newRow("playlist filling the limit exactly")
            << u"/pls/exactly-full"_s << u"/streams/live"_s << true;
    }

    void followed() {
        QFETCH(QString, path);
        QFETCH(QString, stream);
        QFETCH(bool, fromPlaylist);
        // Every row is resolved from the server root over HTTPS, and the expected stream is
        // compared as full text after the same https() expansion.
        const auto outcome = waitForOutcome(PlaylistResolver().streamFor(address(path)));
        QVERIFY2(outcome.ok(), qPrintable(describe(outcome)));
        QCOMPARE(outcome->stream.text(), https(stream));
        QCOMPARE(outcome->fromPlaylist, fromPlaylist);
    }

    void refused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");  // what the listener reads; empty: not checked
        QTest::newRow("four levels")
            << u"/m3u/deep1"_s << PlaylistFailure::domain << int(PlaylistFailure::tooDeep)
            << u"Плейлист вкладено надто глибоко: більше трьох рівнів."_s;
        // The message is compared verbatim, so changing the wording of the size limit means
        // changing this row.
        QTest::newRow("over 64 KiB")
            << u"/pls/big"_s << PlaylistFailure::domain << int(PlaylistFailure::tooLarge)
            << u"Плейлист завеликий: понад 64 КіБ."_s;
        // A playlist whose only entry is plain HTTP fails in the validation domain with
        // PersonalStation's own address code and message, not a playlist failure.
        QTest::newRow("plain-HTTP entries only")
            << u"/pls/plain-only"_s << ErrorDomain::validation
            << int(PersonalStation::ValidationError::address)
            << PersonalStation::message(PersonalStation::ValidationError::address);
        QTest::newRow("no entries") << u"/pls/empty"_s << PlaylistFailure::domain
                                    << int(PlaylistFailure::noStream) << QString();
        QTest::newRow("unreadable") << u"/xspf/broken"_s << PlaylistFailure::domain
                                    << int(PlaylistFailure::unreadable) << QString();
        // Stream-response failures carry the HTTP status as their code: 415 for an unrecognised
        // text body, 404 for a missing file.
        QTest::newRow("text without a playlist extension is no stream")
            << u"/text/notes"_s << ErrorDomain::streamResponse << 415 << QString();
        QTest::newRow("missing") << u"/pls/missing"_s << ErrorDomain::streamResponse << 404
                                 << QString();
    }

    void refused() {
        QFETCH(QString, path);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, message);
        const auto outcome = waitForOutcome(PlaylistResolver().streamFor(address(path)));
        QVERIFY2(outcome.failed(), qPrintable(describe(outcome)));
        QCOMPARE(outcome.failure().domain, domain);
        // The failure's code is a long, so the int column is widened before comparing.
        QCOMPARE(outcome.failure().code, long(code));
        if (!message.isEmpty())
            QCOMPARE(outcome.failure().message, message);
    }

    // Cancellation is requested right after streamFor returns, while the three-level chain still
    // needs several fetches, and the result must be reported as cancelled rather than as a
    // failure.
    void cancellationIsItsOwnOutcome() {
        CancelSource source;
        Task<Outcome<ResolvedStream>> task =
            PlaylistResolver().streamFor(address(u"/m3u/chain1"_s), source.token());
        source.cancel();
        const auto outcome = waitForOutcome(task);
        QVERIFY2(outcome.cancelled(), qPrintable(describe(outcome)));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(PlaylistResolverTest)
#include "test_playlist_resolver.moc"
