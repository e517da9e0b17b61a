/*
 * Tests the Playlist parser and the helpers that turn playlist bodies into location and title
 * entries. parsing feeds a format and bytes to Playlist::parse and compares the result as text,
 * one "location | title" line per entry, while every refusals row must fail. The remaining slots
 * check HLS detection and format choice from a response's content type and path, or from a file
 * name and its first bytes. They also check that entry locations resolve against a base URL and
 * that writeM3u8 output parses back.
 */
#include "stations/Playlist.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

using Entries = QList<PlaylistEntry>;
// Lets PlaylistFormat serve as a QTest data column.
Q_DECLARE_METATYPE(PlaylistFormat)

namespace {

// Gives the names used in formatOfAnswer's expected column. "?" is reached only for a value
// outside the three enumerators.
const char* formatName(PlaylistFormat format) {
    switch (format) {
        case PlaylistFormat::pls:
            return "pls";
        case PlaylistFormat::m3u:
            return "m3u";
        case PlaylistFormat::xspf:
            return "xspf";
    }
    return "?";
}

// Compares entries as text so that a mismatch shows every location and title in the failure
// message.
QString describe(const Entries& entries) {
    QStringList parts;
    for (const PlaylistEntry& entry : entries)
        parts.append(entry.location + u" | "_s + entry.title);
    return parts.join(u"\n"_s);
}

// Only track titles count, never the playlist's own title. A track with two locations yields two
// entries that share its title, and locations are trimmed. &amp; is decoded, a title inside
// extension is ignored, and a track without a location yields nothing.
const QByteArray xspfTracks =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
    "  <title>Playlist title is not a track</title>\n"
    "  <trackList>\n"
    "    <track><title>Перша</title><location>https://a.example/1</location>\n"
    "           <location> https://a.example/1b </location></track>\n"
    "    <!-- comment -->\n"
    "    <track><location>https://b.example/2?x=1&amp;y=2</location><extension "
    "application=\"x\"><title>no</title></extension></track>\n"
    "    <track><title>No location</title></track>\n"
    "  </trackList>\n"
    "</playlist>";

// Nested internal entities: b expands to eight copies of a. Parsing must fail rather than expand
// them.
const QByteArray xspfLaughs =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE playlist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
    "<playlist><trackList><track><location>&b;</location></track></trackList></playlist>";

// An external entity that points at a local file must make parsing fail, not be read in.
const QByteArray xspfExternal =
    "<!DOCTYPE playlist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
    "<playlist><trackList><track><location>&x;</location></track></trackList></playlist>";

}  // namespace

class PlaylistsTest : public QObject {
    Q_OBJECT

private slots:
    void parsing_data() {
        QTest::addColumn<PlaylistFormat>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Entries>("expected");
        const auto pls = PlaylistFormat::pls;
        const auto m3u = PlaylistFormat::m3u;
        const auto xspf = PlaylistFormat::xspf;

        // Entries are ordered by their number, not by position: File2 comes first, yet entry 1 is
        // listed first. Spaces around = and around the value are trimmed, Length and Version are
        // ignored, and CRLF endings work.
        QTest::newRow("pls: numbered in any order, titles, CRLF")
            << pls
            << QByteArray(
                   "[playlist]\r\nNumberOfEntries=2\r\nFile2=https://b.example/2\r\n"
                   "Title1=Перша\r\nFile1 = https://a.example/1 \r\nLength1=-1\r\n"
                   "Version=2\r\n")
            << Entries{{u"https://a.example/1"_s, u"Перша"_s}, {u"https://b.example/2"_s, {}}};
        // The section name and keys match in any case, and ; lines are comments. Title3 without a
        // File3 and the empty File4 add nothing, and FileX without a number is ignored.
        QTest::newRow("pls: key case, comments, title without file, empty file")
            << pls
            << QByteArray(
                   "[Playlist]\n; note\nfile1=https://a.example/x\nTITLE3=Lost\n"
                   "File4=\nFileX=https://bad.example\n")
            << Entries{{u"https://a.example/x"_s, {}}};
        QTest::newRow("pls: no entries")
            << pls << QByteArray("[playlist]\nNumberOfEntries=0\n") << Entries{};
        // The UTF-8 BOM is skipped. The lone byte 0xE9 still comes out as é, so text that is not
        // UTF-8 falls back to Latin-1.
        QTest::newRow("pls: utf-8 BOM and Latin-1 title")
            << pls
            << QByteArray("\xEF\xBB\xBF[playlist]\nFile1=https://a.example/\nTitle1=Caf\xE9\n")
            << Entries{{u"https://a.example/"_s, u"Café"_s}};

        // Lines are trimmed, # lines and blank lines are skipped, and a lone CR also ends a line.
        QTest::newRow("m3u: plain lines, blank lines, comments")
            << m3u << QByteArray("# a comment\n\nhttps://a.example/1\r\n  https://b.example/2  \r")
            << Entries{{u"https://a.example/1"_s, {}}, {u"https://b.example/2"_s, {}}};
        // An EXTINF title attaches only to the next address line. The title is everything after
        // the first comma outside quotes, so the comma in tvg-name="a, b" does not split it but
        // the one in "Rock, loud" stays. Other # directives between EXTINF and its address are
        // skipped.
        QTest::newRow("m3u8: EXTINF titles name only the next address")
            << m3u
            << QByteArray(
                   "#EXTM3U\n#EXTINF:-1,Нічний джаз\nhttps://a.example/jazz\n"
                   "https://b.example/untitled\n#EXTINF:120 tvg-name=\"a, b\",Rock, loud\n"
                   "#EXTGRP:music\nhttps://c.example/rock\n")
            << Entries{{u"https://a.example/jazz"_s, u"Нічний джаз"_s},
                       {u"https://b.example/untitled"_s, {}},
                       {u"https://c.example/rock"_s, u"Rock, loud"_s}};
        // EXTINF without a comma gives no title. Relative entries are kept as written, since
        // parsing does no resolving.
        QTest::newRow("m3u: EXTINF without comma, relative entry")
            << m3u << QByteArray("#EXTINF:-1\nstream/high\n") << Entries{{u"stream/high"_s, {}}};

        QTest::newRow("xspf: tracks, several locations, namespace, comments")
            << xspf << xspfTracks
            << Entries{{u"https://a.example/1"_s, u"Перша"_s},
                       {u"https://a.example/1b"_s, u"Перша"_s},
                       {u"https://b.example/2?x=1&y=2"_s, {}}};
        QTest::newRow("xspf: empty track list")
            << xspf << QByteArray("<playlist><trackList/></playlist>") << Entries{};
    }

    void parsing() {
        QFETCH(PlaylistFormat, format);
        QFETCH(QByteArray, bytes);
        QFETCH(Entries, expected);
        const Outcome<Entries> parsed = Playlist::parse(format, bytes);
        // failure() is read only when the outcome has failed.
        QVERIFY2(parsed.ok(), parsed.failed() ? qPrintable(parsed.failure().describe()) : "");
        QCOMPARE(describe(*parsed), describe(expected));
    }

    void refusals_data() {
        QTest::addColumn<PlaylistFormat>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("xspf: internal entities (billion laughs)")
            << PlaylistFormat::xspf << xspfLaughs;
        QTest::newRow("xspf: external entity") << PlaylistFormat::xspf << xspfExternal;
        QTest::newRow("xspf: undeclared entity")
            << PlaylistFormat::xspf
            << QByteArray(
                   "<playlist><trackList><track><location>&x;</location></track>"
                   "</trackList></playlist>");
        QTest::newRow("xspf: not a playlist")
            << PlaylistFormat::xspf << QByteArray("<html><body/></html>");
        QTest::newRow("xspf: broken")
            << PlaylistFormat::xspf << QByteArray("<playlist><trackList><track>");
        // One byte past maximumBytes is refused for every format, whatever the content.
        const QByteArray huge(Playlist::maximumBytes + 1, '#');
        QTest::newRow("m3u: too large") << PlaylistFormat::m3u << huge;
        QTest::newRow("pls: too large") << PlaylistFormat::pls << huge;
        QTest::newRow("xspf: too large") << PlaylistFormat::xspf << huge;
    }

    void refusals() {
        QFETCH(PlaylistFormat, format);
        QFETCH(QByteArray, bytes);
        const Outcome<Entries> parsed = Playlist::parse(format, bytes);
        // "cancelled" is printed when the outcome is neither ok nor failed.
        QVERIFY2(parsed.failed(), parsed.ok() ? qPrintable(describe(*parsed)) : "cancelled");
    }

    void hlsIsAStream() {
        // Any #EXT-X- tag at the start of a line marks HLS. A plain #EXTM3U list with only EXTINF
        // does not, and #EXT-X- inside a value does not count.
        QVERIFY(Playlist::isHls("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nlow/index.m3u8\n"));
        QVERIFY(
            Playlist::isHls("#EXTM3U\r\n#EXT-X-TARGETDURATION:6\r\n#EXTINF:6,\r\nseg1.aac\r\n"));
        QVERIFY(!Playlist::isHls("#EXTM3U\n#EXTINF:-1,Radio\nhttps://a.example/live\n"));
        QVERIFY(!Playlist::isHls("[playlist]\nFile1=https://a.example/#EXT-X-\n"));
    }

    // A playlist content type decides the format, in any letter case. Generic types such as
    // text/plain and application/octet-stream fall back to the extension of the path's last
    // segment, matched in any case. Audio, HLS and HTML types stay streams even when the path ends
    // in a playlist extension.
    void formatOfAnswer_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");  // empty: a stream
        QTest::newRow("pls type") << "audio/x-scpls"
                                  << "/listen"
                                  << "pls";
        QTest::newRow("m3u type") << "audio/x-mpegurl"
                                  << "/x.mp3"
                                  << "m3u";
        QTest::newRow("m3u other type") << "AUDIO/MPEGURL"
                                        << "/"
                                        << "m3u";
        QTest::newRow("xspf type") << "application/xspf+xml"
                                   << "/"
                                   << "xspf";
        QTest::newRow("text by extension") << "text/plain"
                                           << "/radio/Live.PLS"
                                           << "pls";
        QTest::newRow("octets by extension") << "application/octet-stream"
                                             << "/a/b.m3u8"
                                             << "m3u";
        QTest::newRow("text, xspf extension") << "text/plain"
                                              << "/a.xspf"
                                              << "xspf";
        QTest::newRow("text, extension of a folder only") << "text/plain"
                                                          << "/a.pls/stream"
                                                          << "";
        QTest::newRow("text, no extension") << "text/plain"
                                            << "/stream"
                                            << "";
        QTest::newRow("audio stream") << "audio/mpeg"
                                      << "/x.pls"
                                      << "";
        QTest::newRow("HLS type stays a stream") << "application/vnd.apple.mpegurl"
                                                 << "/x.m3u8"
                                                 << "";
        QTest::newRow("html") << "text/html"
                              << "/x.m3u"
                              << "";
    }

    void formatOfAnswer() {
        QFETCH(QString, type);
        QFETCH(QString, path);
        QFETCH(QString, format);
        const std::optional<PlaylistFormat> found = Playlist::formatOfAnswer(type, path);
        QCOMPARE(found ? QString::fromLatin1(formatName(*found)) : QString(), format);
    }

    void formatOfFile() {
        // A known extension wins over the contents, so a.M3U8 holding a pls header is m3u.
        // Otherwise leading blanks are skipped: [playlist] in any case means pls, <?xml means
        // xspf, and anything else falls back to m3u.
        QCOMPARE(Playlist::formatOfFile(u"a.M3U8"_s, "[playlist]"), PlaylistFormat::m3u);
        QCOMPARE(Playlist::formatOfFile(u"stations"_s, "  [Playlist]\n"), PlaylistFormat::pls);
        QCOMPARE(Playlist::formatOfFile(u"stations.txt"_s, "<?xml?><playlist/>"),
                 PlaylistFormat::xspf);
        QCOMPARE(Playlist::formatOfFile(u"stations"_s, "https://a.example/\n"),
                 PlaylistFormat::m3u);
    }

    void entryAddress_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");  // empty: none
        // Absolute locations are only trimmed, keeping host case and escapes. Relative ones
        // resolve by URL rules against the base, so high/stream.mp3 replaces main.pls inside
        // /lists/ and ../live climbs to the root. An all-blank location gives none.
        QTest::newRow("absolute kept as written") << "  https://A.example/%2f?q=%41 "
                                                  << "https://A.example/%2f?q=%41";
        QTest::newRow("plain http kept for the address rules") << "http://a.example/x"
                                                               << "http://a.example/x";
        QTest::newRow("relative path") << "high/stream.mp3"
                                       << "https://radio.example:8443/lists/high/stream.mp3";
        QTest::newRow("root relative") << "/live"
                                       << "https://radio.example:8443/live";
        // A network-relative location takes only the base's scheme, so the base port is dropped.
        QTest::newRow("network relative") << "//other.example/live"
                                          << "https://other.example/live";
        QTest::newRow("parent") << "../live"
                                << "https://radio.example:8443/live";
        QTest::newRow("empty") << "   "
                               << "";
    }

    void entryAddress() {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        const QUrl base(u"https://radio.example:8443/lists/main.pls"_s);
        QCOMPARE(Playlist::entryAddress(location, base).value_or(QString()), expected);
    }

    void writtenM3u8ReadsBack() {
        // The second title has a line break and a comma, to test what the written form can carry.
        const Entries entries{{u"https://a.example/1"_s, u"Нічний джаз"_s},
                              {u"https://b.example/2?a=1&b=2"_s, u"Line\nbreak, comma"_s},
                              {u"https://c.example/3"_s, {}}};
        const QByteArray written = Playlist::writeM3u8(entries);
        // Each title is written as #EXTINF:-1 followed by the title, after the #EXTM3U header.
        QVERIFY(written.startsWith("#EXTM3U\n#EXTINF:-1,Нічний джаз\nhttps://a.example/1\n"));
        const Outcome<Entries> read = Playlist::parseM3u(written);
        QVERIFY(read.ok());
        Entries expected = entries;
        // The line break comes back as a space, so each title stays on its EXTINF line. The comma
        // survives because the title is everything after the first comma.
        expected[1].title = u"Line break, comma"_s;
        QCOMPARE(describe(*read), describe(expected));
    }
};

QTEST_GUILESS_MAIN(PlaylistsTest)
#include "test_playlists.moc"
