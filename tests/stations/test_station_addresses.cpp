/*
 * Tests the address types behind station streams. UrlComponents splits a URL into its written
 * parts, and WebUrl wraps a parsed or leniently encoded address. The catalog helpers map addresses
 * on the catalog host to paths, canonical and .mp3 forms, and stream keys. Tables write the
 * catalog server as {host}, which onCatalog replaces with Deployment::catalogHost(), so the rows
 * follow the deployment's host. The Station tests then check playability, stream keys, stream
 * sameness and subtitle display built on these rules.
 */
#include "platform/Deployment.h"
#include "stations/CatalogAddress.h"
#include "stations/Station.h"
#include "stations/UrlComponents.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// Table texts name the catalog server as {host} (or {HOST} in upper case).
QString onCatalog(QString text) {
    // {HOST} gets the upper-cased host so that rows can check that host matching ignores case.
    return text.replace(u"{host}"_s, Deployment::catalogHost())
        .replace(u"{HOST}"_s, Deployment::catalogHost().toUpper());
}

// Table addresses are meant to parse, so a failure aborts the whole run through qFatal instead of
// failing one row.
WebUrl url(const QString& text) {
    std::optional<WebUrl> parsed = WebUrl::parse(onCatalog(text));
    if (!parsed)
        qFatal("test URL does not parse: %s", qPrintable(text));
    return *parsed;
}

QString describe(const std::optional<QString>& part) {
    return part ? *part : QStringLiteral("~");
}

// The path is a plain string and is never absent; the other seven parts may be.
QString describe(const UrlComponents& c) {
    return QStringList{describe(c.scheme), describe(c.user),    describe(c.password),
                       describe(c.host),   describe(c.port),    c.path,
                       describe(c.query),  describe(c.fragment)}
        .join(u'|');
}

// "~" stands for none in the tables.
std::optional<QString> optionalText(const QString& text) {
    // Present values also go through onCatalog, so {host} in expectations matches the real host.
    return text == u"~" ? std::nullopt : std::optional<QString>(onCatalog(text));
}

// A visible, enabled station with an audio/mpeg stream, on which each test changes only what it
// checks.
Station stationWithStream(const QString& id, const QString& streamUrl) {
    Station station;
    station.id = id;
    station.title = id;
    station.isVisible = true;
    station.isEnabled = true;
    station.stream = Station::Stream{url(streamUrl), QStringLiteral("audio/mpeg"), std::nullopt};
    return station;
}

}  // namespace

class StationAddressesTest : public QObject {
    Q_OBJECT

private slots:
    // Components keep the exact written form: scheme and host case, port text, escapes and
    // empty-but-present parts. Both UrlComponents and WebUrl must give back the input text
    // unchanged.
    void componentsKeepTheWrittenForm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>(
            "components");  // scheme|user|password|host|port|path|query|fragment
        // The escape keeps its lower-case hex; nothing is normalised to %2F.
        QTest::newRow("encoded slash kept in lower case") << "https://h.example/a%2fb"
                                                          << "https|~|~|h.example|~|/a%2fb|~|~";
        QTest::newRow("nothing folded or decoded") << "HTTPS://Radio.Example:443/x?q=%41#f"
                                                   << "HTTPS|~|~|Radio.Example|443|/x|q=%41|f";
        QTest::newRow("credentials") << "https://user:pw@h/x"
                                     << "https|user|pw|h|~|/x|~|~";
        // An @ with nothing before it is an empty user, not a missing one. Likewise a colon with
        // no digits is an empty port and a trailing # an empty fragment.
        QTest::newRow("empty user") << "https://@h/x"
                                    << "https||~|h|~|/x|~|~";
        QTest::newRow("ip literal") << "https://[::1]:8443/x"
                                    << "https|~|~|[::1]|8443|/x|~|~";
        QTest::newRow("empty port") << "https://h:/x"
                                    << "https|~|~|h||/x|~|~";
        QTest::newRow("no path") << "https://h"
                                 << "https|~|~|h|~||~|~";
        QTest::newRow("empty host") << "https:///x"
                                    << "https|~|~||~|/x|~|~";
        QTest::newRow("empty fragment") << "https://h/x#"
                                        << "https|~|~|h|~|/x|~|";
        // Without // there is no authority, so the host is absent rather than empty and the path
        // is not required to start with /.
        QTest::newRow("no authority") << "https:x"
                                      << "https|~|~|~|~|x|~|~";
        QTest::newRow("relative") << "/x?a"
                                  << "~|~|~|~|~|/x|a|~";
    }
    void componentsKeepTheWrittenForm() {
        QFETCH(QString, text);
        QFETCH(QString, components);
        const std::optional<UrlComponents> parsed = UrlComponents::parse(text);
        QVERIFY(parsed);
        QCOMPARE(describe(*parsed), components);
        QCOMPARE(parsed->text(), std::optional<QString>(text));
        QCOMPARE(WebUrl::parse(text)->text(), text);
    }

    // Blanks, tabs, non-ASCII letters and | in the path are refused. So are broken or cut escapes,
    // letters in the port, ports over five digits, a second @ or #, an unclosed bracket, and a
    // colon in a relative first segment.
    void malformedTextIsNoUrl_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank in path") << "https://h/a b";
        QTest::newRow("tab") << "https://h/a\tb";
        QTest::newRow("broken escape") << "https://h/%zz";
        QTest::newRow("cut escape") << "https://h/a%2";
        QTest::newRow("non-ascii") << "https://h/ü";
        QTest::newRow("letters in port") << "https://h:12a/x";
        QTest::newRow("six-digit port") << "https://h:123456/x";
        QTest::newRow("two at signs") << "https://a@b@h/x";
        QTest::newRow("open bracket") << "https://[::1/x";
        QTest::newRow("pipe") << "https://h/a|b";
        QTest::newRow("second hash") << "https://h/x#a#b";
        QTest::newRow("colon in first relative segment") << "1a:b";
    }
    void malformedTextIsNoUrl() {
        QFETCH(QString, text);
        // UrlComponents may accept the empty string, so only WebUrl is required to refuse it.
        QVERIFY(!UrlComponents::parse(text) || text.isEmpty());
        QVERIFY(!WebUrl::parse(text));
    }

    // The catalog's addresses are read as web addresses: what a URL cannot
    // hold is percent-encoded as UTF-8; what is no URL even so is refused
    // (an empty expectation).
    void webAddressesAreEncoded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a URL stays as written") << "HTTPS://h/%2f?q=%41#f"
                                                << "HTTPS://h/%2f?q=%41#f";
        QTest::newRow("blank in path") << "https://h/a b.jpg"
                                       << "https://h/a%20b.jpg";
        QTest::newRow("cyrillic file name")
            << "https://img.example/radio/Обійми.jpg"
            << "https://img.example/radio/%D0%9E%D0%B1%D1%96%D0%B9%D0%BC%D0%B8.jpg";
        QTest::newRow("query and fragment")
            << "https://h/p?назва=так і є#розділ"
            << "https://h/p?%D0%BD%D0%B0%D0%B7%D0%B2%D0%B0=%D1%82%D0%B0%D0%BA%20%D1%96%20%D1%94#"
               "%D1%80%D0%BE%D0%B7%D0%B4%D1%96%D0%BB";
        // A valid %XX escape is kept, while a % not followed by two hex digits becomes %25.
        QTest::newRow("escapes kept, stray percent encoded") << "https://h/100% %41"
                                                             << "https://h/100%25%20%41";
        QTest::newRow("characters outside the URL alphabet")
            << "https://h/a|b\\c\"d<e>{f}^`"
            << "https://h/a%7Cb%5Cc%22d%3Ce%3E%7Bf%7D%5E%60";
        // The first # starts the fragment, and any later # is encoded as %23.
        QTest::newRow("second hash") << "https://h/x#a#b"
                                     << "https://h/x#a%23b";
        // A character outside the BMP is encoded from its four UTF-8 bytes, not from its two
        // UTF-16 units.
        QTest::newRow("emoji as one character") << "https://h/🎵"
                                                << "https://h/%F0%9F%8E%B5";
        // A non-ASCII host is converted to its ASCII-compatible IDNA form rather than
        // percent-encoded, and the port is kept.
        QTest::newRow("non-ascii host") << "https://радіо.укр:8443/a"
                                        << "https://xn--80ai4af6i.xn--j1amh:8443/a";
        QTest::newRow("user info") << "https://ім я:pw@h/"
                                   << "https://%D1%96%D0%BC%20%D1%8F:pw@h/";
        // Encoding cannot repair the authority: an empty text, a bad port, a blank in the host or
        // an unclosed bracket still gives no URL.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letters in port") << "https://h:12a/x"
                                         << "";
        QTest::newRow("blank in host") << "https://a b/x"
                                       << "";
        QTest::newRow("open bracket") << "https://[::1/x"
                                      << "";
    }
    void webAddressesAreEncoded() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<WebUrl> url = WebUrl::parseEncoding(text);
        QCOMPARE(url ? url->text() : QString(), expected);
        if (url) {
            // The encoded text must read back through the strict parser as an equal WebUrl,
            // needing no further encoding.
            QCOMPARE(WebUrl::parse(url->text()), url);  // a URL now, read again unchanged
        }
    }

    // Whatever parses must rebuild to exactly the text it came from, or the
    // address rules would silently change stored addresses.
    void parsedTextsRebuildExactly() {
        // The alphabet mixes delimiters, escape pieces, a non-ASCII letter and a blank, so random
        // texts hit both accepted and refused forms.
        const QString alphabet = u"hs:/?#[]@%2fF.1-~é "_s;
        // A fixed seed makes every run test the same 20,000 strings.
        QRandomGenerator random(20240611);
        int parsed = 0;
        for (int round = 0; round < 20000; ++round) {
            QString text = random.bounded(2) ? u"https://"_s : QString();
            const int length = random.bounded(12);
            for (int i = 0; i < length; ++i)
                text += alphabet[random.bounded(alphabet.size())];
            const std::optional<UrlComponents> components = UrlComponents::parse(text);
            if (!components)
                continue;
            ++parsed;
            QCOMPARE(components->text(), std::optional<QString>(text));
        }
        // Requires more than 1,000 accepted texts, so that a parser refusing nearly everything
        // cannot pass the rebuild check vacuously.
        QVERIFY(parsed > 1000);
    }

    // With an authority present, text() refuses a path it could not write back unchanged. That
    // covers one not starting with /, one with a blank, and one whose ? would read as a query.
    void componentsThatCannotFormAUrlAreRefused() {
        UrlComponents components = *UrlComponents::parse(u"https://h/x");
        components.path = QStringLiteral("relative");
        QVERIFY(!components.text());
        components.path = QStringLiteral("/a b");
        QVERIFY(!components.text());
        components.path = QStringLiteral("/a?b");
        QVERIFY(!components.text());
    }

    // catalogPath gives the path only for https on the catalog host, with no user and no fragment
    // and with port 443, an empty port or none. Scheme and host compare in any case, the path
    // keeps its case and escapes, and the query is left out.
    void catalogPathOfAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "https://{host}/worship.mp3"
                               << "/worship.mp3";
        QTest::newRow("scheme and host in capitals") << "HTTPS://{HOST}/Worship"
                                                     << "/Worship";
        QTest::newRow("port 443") << "https://{host}:443/x"
                                  << "/x";
        QTest::newRow("empty port") << "https://{host}:/x"
                                    << "/x";
        QTest::newRow("encoding and query kept out") << "https://{host}/a%2fb?q=%41"
                                                     << "/a%2fb";
        // An empty path stays empty rather than becoming /.
        QTest::newRow("empty path") << "https://{host}"
                                    << "";
        QTest::newRow("other port") << "https://{host}:8443/x"
                                    << "~";
        QTest::newRow("user") << "https://u@{host}/x"
                              << "~";
        QTest::newRow("user and password") << "https://u:p@{host}/x"
                                           << "~";
        QTest::newRow("fragment") << "https://{host}/x#f"
                                  << "~";
        // Even an empty fragment disqualifies the address.
        QTest::newRow("empty fragment") << "https://{host}/x#"
                                        << "~";
        QTest::newRow("http") << "http://{host}/x"
                              << "~";
        QTest::newRow("other host") << "https://other.example/x"
                                    << "~";
        // The host must match as a whole, so a longer name that begins with the catalog host is
        // refused.
        QTest::newRow("host as prefix") << "https://{host}.evil.example/x"
                                        << "~";
        QTest::newRow("relative") << "/worship"
                                  << "~";
    }
    void catalogPathOfAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QCOMPARE(catalogPath(url(address)), optionalText(path));
    }

    // A catalog .mp3 address maps to the same address without the extension, keeping its query and
    // written case. Spotify is the exception: its .mp3 address stays as it is. Addresses on other
    // hosts or ports pass through unchanged.
    void canonicalStreamURLMapsTheMp3Addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("worship") << "https://{host}/worship.mp3"
                                 << "https://{host}/worship";
        QTest::newRow("query kept") << "https://{host}/ukraine.mp3?x=%2f"
                                    << "https://{host}/ukraine?x=%2f";
        QTest::newRow("written form kept") << "HTTPS://{HOST}/lounge.mp3"
                                           << "HTTPS://{HOST}/lounge";
        QTest::newRow("spotify unchanged") << "https://{host}/spotify.mp3"
                                           << "https://{host}/spotify.mp3";
        // The path compares case-sensitively, so /Worship.mp3 is not mapped.
        QTest::newRow("case of path matters") << "https://{host}/Worship.mp3"
                                              << "https://{host}/Worship.mp3";
        QTest::newRow("plain unchanged") << "https://{host}/worship"
                                         << "https://{host}/worship";
        QTest::newRow("other host") << "https://other.example/worship.mp3"
                                    << "https://other.example/worship.mp3";
        QTest::newRow("other port") << "https://{host}:8443/worship.mp3"
                                    << "https://{host}:8443/worship.mp3";
    }
    void canonicalStreamURLMapsTheMp3Addresses() {
        QFETCH(QString, address);
        QFETCH(QString, canonical);
        // Both sides go through onCatalog, so the {HOST} row compares against the upper-cased
        // host.
        QCOMPARE(canonicalStreamURL(url(address)).text(), onCatalog(canonical));
    }

    // mp3StreamURL inserts .mp3 before the query and leaves an .mp3 address unchanged. It gives
    // none for spotify and for any address off the catalog host.
    void mp3StreamURLOfAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mp3");
        QTest::newRow("plain") << "https://{host}/worship"
                               << "https://{host}/worship.mp3";
        QTest::newRow("already mp3") << "https://{host}/ukraine.mp3"
                                     << "https://{host}/ukraine.mp3";
        QTest::newRow("query kept") << "https://{host}/lounge?a=1"
                                    << "https://{host}/lounge.mp3?a=1";
        QTest::newRow("spotify") << "https://{host}/spotify"
                                 << "~";
        QTest::newRow("other host") << "https://other.example/worship"
                                    << "~";
    }
    void mp3StreamURLOfAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, mp3);
        const std::optional<WebUrl> result = mp3StreamURL(url(address));
        QCOMPARE(result ? std::optional<QString>(result->text()) : std::nullopt, optionalText(mp3));
    }

    // The worship, ukraine, lounge and spotify paths count as live, plain or .mp3 and with a
    // query. The catalogPath conditions also apply: the host matches in any case, but the path
    // must match exactly.
    void catalogLiveStreams_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("live");
        QTest::newRow("worship") << "https://{host}/worship" << true;
        QTest::newRow("worship mp3") << "https://{host}/worship.mp3" << true;
        QTest::newRow("ukraine") << "https://{host}/ukraine" << true;
        QTest::newRow("ukraine mp3") << "https://{host}/ukraine.mp3" << true;
        QTest::newRow("lounge") << "https://{host}/lounge" << true;
        QTest::newRow("lounge mp3 with query") << "https://{host}/lounge.mp3?x=1" << true;
        QTest::newRow("spotify") << "https://{host}/spotify" << true;
        QTest::newRow("spotify mp3") << "https://{host}/spotify.mp3" << true;
        QTest::newRow("host in capitals") << "HTTPS://{HOST}/worship.mp3" << true;
        QTest::newRow("other programme path") << "https://{host}/news.mp3" << false;
        QTest::newRow("case of path matters") << "https://{host}/Worship" << false;
        QTest::newRow("root") << "https://{host}/" << false;
        QTest::newRow("other port") << "https://{host}:8443/worship" << false;
        QTest::newRow("fragment") << "https://{host}/worship#x" << false;
        QTest::newRow("plain http") << "http://{host}/worship" << false;
        QTest::newRow("other host") << "https://other.example/worship.mp3" << false;
    }
    void catalogLiveStreams() {
        QFETCH(QString, address);
        QFETCH(bool, live);
        QCOMPARE(isCatalogLiveStream(url(address)), live);
    }

    // A station is playable only when it is visible, enabled and streams over https to a non-empty
    // host. Unlike catalogPath, the scheme must be written in lower case.
    void playableStations_data() {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("stream");  // "~": no stream
        QTest::addColumn<bool>("playable");
        QTest::newRow("https") << true << true << "https://s.example/live" << true;
        QTest::newRow("hidden") << false << true << "https://s.example/live" << false;
        QTest::newRow("disabled") << true << false << "https://s.example/live" << false;
        QTest::newRow("no stream") << true << true << "~" << false;
        QTest::newRow("scheme in capitals") << true << true << "HTTPS://s.example/live" << false;
        QTest::newRow("http") << true << true << "http://s.example/live" << false;
        QTest::newRow("empty host") << true << true << "https:///live" << false;
        QTest::newRow("no authority") << true << true << "https:live" << false;
    }
    void playableStations() {
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        QFETCH(QString, stream);
        QFETCH(bool, playable);
        // Starts from a playable station and overrides visibility, enablement and the stream per
        // row.
        Station station = stationWithStream(QStringLiteral("s"), QStringLiteral("https://x/y"));
        station.isVisible = visible;
        station.isEnabled = enabled;
        if (stream == u"~") {
            // "~" removes the stream; any other value replaces only the URL and keeps the MIME
            // type.
            station.stream.reset();
        } else {
            station.stream->url = url(stream);
        }
        QCOMPARE(station.isPlayable(), playable);
    }

    // isPlayable and streamKey use different scheme rules: an HTTPS stream in capitals is not
    // playable, yet still has the catalog key /worship.
    void upperCaseSchemeStillHasACatalogPath() {
        const Station station = stationWithStream("s", "HTTPS://{host}/worship.mp3");
        QVERIFY(!station.isPlayable());
        QCOMPARE(station.streamKey(), std::optional<QString>(u"/worship"_s));
    }

    // The stream key is the catalog path with a trailing .mp3 removed, so both forms of a
    // programme share one key. Other catalog paths keep their written form, and an address without
    // a catalog path has no key.
    void streamKeys_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("key");
        QTest::newRow("mp3 form") << "https://{host}/worship.mp3"
                                  << "/worship";
        QTest::newRow("plain form") << "https://{host}/worship"
                                    << "/worship";
        QTest::newRow("spotify mp3") << "https://{host}/spotify.mp3"
                                     << "/spotify";
        QTest::newRow("spotify plain") << "https://{host}/spotify"
                                       << "/spotify";
        QTest::newRow("other path as written") << "https://{host}/a%2Fb"
                                               << "/a%2Fb";
        QTest::newRow("other port") << "https://{host}:8443/worship"
                                    << "~";
        QTest::newRow("credentials") << "https://u:p@{host}/worship"
                                     << "~";
        QTest::newRow("fragment") << "https://{host}/worship#x"
                                  << "~";
        QTest::newRow("other host") << "https://other.example/worship"
                                    << "~";
    }
    void streamKeys() {
        QFETCH(QString, stream);
        QFETCH(QString, key);
        QCOMPARE(stationWithStream("s", stream).streamKey(), optionalText(key));
    }

    // Stations share a stream only when both have stream keys and the keys match. Addresses off
    // the catalog host never match, not even a station compared with itself.
    void sameStreamOnlyOnTheCatalogServer() {
        const Station mp3 = stationWithStream("a", "https://{host}/worship.mp3");
        const Station plain = stationWithStream("b", "https://{host}/worship");
        QVERIFY(mp3.hasSameStream(plain));
        QVERIFY(plain.hasSameStream(mp3));
        QVERIFY(!mp3.hasSameStream(stationWithStream("c", "https://{host}/ukraine")));

        const Station outside = stationWithStream("personal:1", "https://s.example/live");
        QVERIFY(!outside.hasSameStream(stationWithStream("personal:2", "https://s.example/live")));
        QVERIFY(!outside.hasSameStream(outside));

        // A station without a stream matches nothing, itself included.
        Station silent = mp3;
        silent.stream.reset();
        QVERIFY(!silent.hasSameStream(silent));
        QVERIFY(!silent.hasSameStream(mp3));
    }

    // Catalog stations show their subtitle as given. A personal: station without one gets a fixed
    // fallback text, while an empty subtitle stays empty. The prefix check is case-sensitive.
    void displaySubtitles_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("catalog with subtitle") << "jazz"
                                               << "Джаз"
                                               << "Джаз";
        QTest::newRow("catalog without") << "jazz"
                                         << "~"
                                         << "~";
        QTest::newRow("personal without") << "personal:A"
                                          << "~"
                                          << "Власна станція";
        QTest::newRow("personal with empty") << "personal:A"
                                             << ""
                                             << "";
        QTest::newRow("prefix is case-sensitive") << "Personal:A"
                                                  << "~"
                                                  << "~";
    }
    void displaySubtitles() {
        QFETCH(QString, id);
        QFETCH(QString, subtitle);
        QFETCH(QString, shown);
        Station station;
        station.id = id;
        station.subtitle = optionalText(subtitle);
        QCOMPARE(station.displaySubtitle(), optionalText(shown));
    }

    // spotifyStation is built in, not decoded. Its stream is /spotify.mp3 on the catalog host and
    // its artwork sits on the image origin, so it is playable, keyed /spotify and not personal.
    void spotifyStationIsOnTheCatalogServer() {
        const Station& spotify = spotifyStation();
        QCOMPARE(spotify.id, u"spotify"_s);
        QCOMPARE(spotify.title, u"Spotify"_s);
        QVERIFY(!spotify.subtitle && !spotify.shareUrl);
        QCOMPARE(spotify.sortOrder, 0);
        QVERIFY(spotify.isPlayable());
        QCOMPARE(spotify.stream->mimeType, u"audio/mpeg"_s);
        QVERIFY(!spotify.stream->bitrateKbps);
        QCOMPARE(catalogPath(spotify.stream->url), std::optional<QString>(u"/spotify.mp3"_s));
        QCOMPARE(spotify.streamKey(), std::optional<QString>(u"/spotify"_s));
        QCOMPARE(spotify.artworkUrl->toQUrl().path(), u"/images/radio/spotify.jpg"_s);
        QCOMPARE(spotify.artworkUrl->toQUrl().host(), Deployment::imageOrigin().host());
        QVERIFY(!spotify.isPersonal());
    }
};

QTEST_GUILESS_MAIN(StationAddressesTest)
#include "test_station_addresses.moc"
