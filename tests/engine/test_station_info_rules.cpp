#include "engine/HtmlIconLinks.h"
#include "engine/StationInfoRules.h"
#include "platform/Deployment.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QUrl page(u"https://radio.example/about/index.html"_s);

QString textOf(const std::optional<WebUrl>& url) {
    return url ? url->text() : QString();
}

QString broadcasterStream(const QString& path, const QString& portPart = {}) {
    return u"https://"_s + Deployment::broadcasterStreamHost() + portPart + path;
}

StationDetailsChannel channel(const QString& streamUrl, std::optional<QString> image) {
    return StationDetailsChannel{QUrl(streamUrl), std::move(image)};
}

}  // namespace

// The pure rules of station info discovery.
class StationInfoRulesTest : public QObject {
    Q_OBJECT

private slots:
    void webAddresses_data() {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<QString>("expected");  // empty: none
        const std::optional<QString> none;
        QTest::newRow("absent") << none << true << QString();
        QTest::newRow("empty") << std::optional(u""_s) << true << QString();
        QTest::newRow("blank") << std::optional(u" \r\n\t"_s) << true << QString();
        QTest::newRow("absolute, trimmed")
            << std::optional(u"\n https://cdn.example/logo.png \r\n"_s) << false
            << u"https://cdn.example/logo.png"_s;
        QTest::newRow("upper-case scheme") << std::optional(u"HTTPS://cdn.example/a.png"_s) << false
                                           << u"https://cdn.example/a.png"_s;
        QTest::newRow("path relative to the base")
            << std::optional(u"/img/logo.png"_s) << true << u"https://radio.example/img/logo.png"_s;
        QTest::newRow("relative path next to the page")
            << std::optional(u"logo.png?v=2"_s) << true
            << u"https://radio.example/about/logo.png?v=2"_s;
        QTest::newRow("scheme-relative")
            << std::optional(u"//cdn.example/x.png"_s) << true << u"https://cdn.example/x.png"_s;
        QTest::newRow("relative without base")
            << std::optional(u"/img/logo.png"_s) << false << QString();
        QTest::newRow("plain HTTP")
            << std::optional(u"http://cdn.example/a.png"_s) << true << QString();
        QTest::newRow("data URL") << std::optional(u"data:image/png;base64,AAAA"_s) << true
                                  << QString();
        QTest::newRow("user") << std::optional(u"https://me@cdn.example/a.png"_s) << true
                              << QString();
        QTest::newRow("user and password")
            << std::optional(u"https://me:secret@cdn.example/a.png"_s) << true << QString();
        QTest::newRow("no host") << std::optional(u"https:///a.png"_s) << false << QString();
    }
    void webAddresses() {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, withBase);
        QFETCH(QString, expected);
        QCOMPARE(textOf(webAddress(text, withBase ? std::optional(page) : std::nullopt)), expected);
    }

    void headerLogos_data() {
        QTest::addColumn<HttpHeaders>("headers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative icy-logo against the final address")
            << HttpHeaders{{"icy-logo", "/logo.png"}} << u"https://radio.example/logo.png"_s;
        QTest::newRow("plain-HTTP icy-logo is passed over for the next header")
            << HttpHeaders{{"icy-logo-url", "https://c.example/3.png"},
                           {"icy-logo", "http://a.example/1.png"},
                           {"ice-logo", "https://b.example/2.png"}}
            << u"https://b.example/2.png"_s;
        QTest::newRow("icy-logo-url last")
            << HttpHeaders{{"Icy-Logo-Url", "https://c.example/3.png"}}
            << u"https://c.example/3.png"_s;
        QTest::newRow("none usable")
            << HttpHeaders{{"icy-logo", ""}, {"icy-url", "https://radio.example/"}} << QString();
    }
    void headerLogos() {
        QFETCH(HttpHeaders, headers);
        QFETCH(QString, expected);
        QCOMPARE(textOf(headerLogo(headers, page)), expected);
    }

    void stationDetailsSlugs_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("slug");  // empty: none
        QTest::newRow("romantic") << broadcasterStream(u"/lux-fm-romantic-sd"_s) << u"romantic"_s;
        QTest::newRow("hits") << broadcasterStream(u"/tilky-hity-sd"_s) << u"hits"_s;
        QTest::newRow("ukrainian hits")
            << broadcasterStream(u"/ukrayinski-hiti-sd"_s) << u"ukrainian-hits"_s;
        QTest::newRow("lux hits") << broadcasterStream(u"/suchasni-hiti-sd"_s) << u"lux-hits"_s;
        QTest::newRow("golden hits") << broadcasterStream(u"/zoloti-hiti-sd"_s) << u"golden-hits"_s;
        QTest::newRow("chill") << broadcasterStream(u"/chill-sd"_s) << u"chill"_s;
        QTest::newRow("with a query") << broadcasterStream(u"/chill-sd?x=1"_s) << u"chill"_s;
        QTest::newRow("port 443") << broadcasterStream(u"/chill-sd"_s, u":443"_s) << u"chill"_s;
        QTest::newRow("other port") << broadcasterStream(u"/chill-sd"_s, u":8443"_s) << QString();
        QTest::newRow("unknown path") << broadcasterStream(u"/chill-hd"_s) << QString();
        QTest::newRow("trailing slash") << broadcasterStream(u"/chill-sd/"_s) << QString();
        QTest::newRow("plain HTTP")
            << u"http://"_s + Deployment::broadcasterStreamHost() + u"/chill-sd"_s << QString();
        QTest::newRow("other host") << u"https://elsewhere.example/chill-sd"_s << QString();
    }
    void stationDetailsSlugs() {
        QFETCH(QString, stream);
        QFETCH(QString, slug);
        QCOMPARE(stationDetailsSlug(*WebUrl::parse(stream)).value_or(QString()), slug);
    }

    void stationDetailsAddressKeepsTheServicePath() {
        const QUrl address = stationDetailsAddress(u"golden-hits"_s);
        QCOMPARE(address.path(), u"/station-details/golden-hits"_s);
        QCOMPARE(address.host(), Deployment::stationDetailsBase().host());
    }

    void channelDecoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("image");
        QTest::newRow("both, other keys ignored")
            << QByteArray(
                   "{\"streamUrl\":\"https://s.example/chill-sd\",\"image\":\"https://i/a.png\","
                   "\"title\":\"Chill\",\"n\":[1,{}]}")
            << true << u"https://i/a.png"_s;
        QTest::newRow("image null")
            << QByteArray("{\"streamUrl\":\"https://s.example/x\",\"image\":null}") << true
            << QString();
        QTest::newRow("no streamUrl")
            << QByteArray("{\"image\":\"https://i/a.png\"}") << false << QString();
        QTest::newRow("empty streamUrl")
            << QByteArray("{\"streamUrl\":\"\"}") << false << QString();
        QTest::newRow("streamUrl not text")
            << QByteArray("{\"streamUrl\":7}") << false << QString();
        QTest::newRow("image not text")
            << QByteArray("{\"streamUrl\":\"https://s.example/x\",\"image\":{}}") << false
            << QString();
        QTest::newRow("array") << QByteArray("[{\"streamUrl\":\"https://s.example/x\"}]") << false
                               << QString();
        QTest::newRow("cut off") << QByteArray("{\"streamUrl\":\"https://s.exa") << false
                                 << QString();
    }
    void channelDecoding() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, image);
        const Outcome<StationDetailsChannel> decoded = decodeStationDetailsChannel(json);
        QCOMPARE(decoded.ok(), ok);
        if (ok)
            QCOMPARE(decoded->image.value_or(QString()), image);
    }

    void stationDetailsImages_data() {
        const QString imageHost = Deployment::stationImagesOrigin().host();
        const QString stream = broadcasterStream(u"/chill-sd"_s);
        QTest::addColumn<QString>("streamUrl");
        QTest::addColumn<std::optional<QString>>("image");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upload on the image host is asked for at 512 pixels")
            << stream << std::optional(u"https://%1/uploads/chill.png"_s.arg(imageHost))
            << u"https://%1/uploads/chill.png?width=512"_s.arg(imageHost);
        QTest::newRow("upload with a query of its own is kept")
            << stream << std::optional(u"https://%1/uploads/chill.png?w=64"_s.arg(imageHost))
            << u"https://%1/uploads/chill.png?w=64"_s.arg(imageHost);
        QTest::newRow("elsewhere on the image host")
            << stream << std::optional(u"https://%1/static/chill.png"_s.arg(imageHost))
            << u"https://%1/static/chill.png"_s.arg(imageHost);
        QTest::newRow("another host")
            << stream << std::optional(u"https://cdn.example/uploads/c.png"_s)
            << u"https://cdn.example/uploads/c.png"_s;
        QTest::newRow("stream host in other letter case")
            << broadcasterStream(u"/chill-sd"_s).toUpper().replace(u"/CHILL-SD"_s, u"/chill-sd"_s)
            << std::optional(u"https://cdn.example/c.png"_s) << u"https://cdn.example/c.png"_s;
        QTest::newRow("different path")
            << broadcasterStream(u"/chill-hd"_s) << std::optional(u"https://cdn.example/c.png"_s)
            << QString();
        QTest::newRow("different host")
            << u"https://elsewhere.example/chill-sd"_s
            << std::optional(u"https://cdn.example/c.png"_s) << QString();
        QTest::newRow("relative image")
            << stream << std::optional(u"/uploads/c.png"_s) << QString();
        QTest::newRow("plain-HTTP image")
            << stream << std::optional(u"http://cdn.example/c.png"_s) << QString();
        QTest::newRow("no image") << stream << std::optional<QString>() << QString();
    }
    void stationDetailsImages() {
        QFETCH(QString, streamUrl);
        QFETCH(std::optional<QString>, image);
        QFETCH(QString, expected);
        const WebUrl stream = *WebUrl::parse(broadcasterStream(u"/chill-sd"_s));
        QCOMPARE(textOf(stationDetailsImage(channel(streamUrl, image), stream)), expected);
    }

    void linkTags_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<HtmlLinkTag>>("tags");
        const auto tag = [](std::optional<QString> rel, std::optional<QString> href) {
            return HtmlLinkTag{std::move(rel), std::move(href)};
        };
        const std::optional<QString> none;
        QTest::newRow("three quotings")
            << u"<link rel=\"icon\" href='/a.png'><LINK REL=icon HREF=/b.png>"_s
            << QList{tag(u"icon"_s, u"/a.png"_s), tag(u"icon"_s, u"/b.png"_s)};
        QTest::newRow("spaces around =, new lines in values")
            << u"<link\n\trel =  \"shortcut\nicon\"\nhref\t=\t'x.ico'>"_s
            << QList{tag(u"shortcut\nicon"_s, u"x.ico"_s)};
        QTest::newRow("a later attribute wins")
            << u"<link rel=a rel=b href=1 href=2>"_s << QList{tag(u"b"_s, u"2"_s)};
        QTest::newRow("no word boundary, no space before the name")
            << u"<links rel=a><link/rel=a href=b><link x-rel=a ahref=b>"_s
            << QList{tag(none, u"b"_s), tag(none, none)};
        QTest::newRow("attribute without value")
            << u"<link rel href=/a.png><link rel= href=/b.png>"_s
            << QList{tag(none, u"/a.png"_s), tag(u"href=/b.png"_s, none)};
        QTest::newRow("unclosed quote reads as a bare value")
            << u"<link rel=\"icon href=/a.png>"_s << QList{tag(u"\"icon"_s, u"/a.png"_s)};
        QTest::newRow("tag ends at the first >")
            << u"<link rel=\"a>b\" href=c>"_s << QList{tag(u"\"a"_s, none)};
        QTest::newRow("a tag inside a tag is swallowed")
            << u"<link rel=a <link rel=b href=c> <link href=d>"_s
            << QList{tag(u"b"_s, u"c"_s), tag(none, u"d"_s)};
        QTest::newRow("unclosed last tag")
            << u"<link href=a><link href=b"_s << QList{tag(none, u"a"_s)};
        QTest::newRow("Kelvin sign") << u"<lin\u212A href=a>"_s << QList{tag(none, u"a"_s)};
    }
    void linkTags() {
        QFETCH(QString, html);
        QFETCH(QList<HtmlLinkTag>, tags);
        const QList<HtmlLinkTag> found = htmlLinkTags(html);
        QCOMPARE(found.size(), tags.size());
        for (qsizetype i = 0; i < tags.size(); ++i) {
            QCOMPARE(found[i].rel, tags[i].rel);
            QCOMPARE(found[i].href, tags[i].href);
        }
    }

    void iconLinks_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("touch icon after an icon wins")
            << u"<link rel=\"icon\" href=\"/favicon.ico\"><link rel=\"apple-touch-icon\" href=\"/touch.png\">"_s
            << u"https://radio.example/touch.png"_s;
        QTest::newRow("precomposed touch icon")
            << u"<link rel=icon href=/a.ico><link rel=\"Apple-Touch-Icon-Precomposed\" href=t.png>"_s
            << u"https://radio.example/about/t.png"_s;
        QTest::newRow("shortcut icon")
            << u"<link rel=\"stylesheet\" href=\"/s.css\"><link rel=\"shortcut icon\" href=\"/f.ico\">"_s
            << u"https://radio.example/f.ico"_s;
        QTest::newRow("first icon is kept")
            << u"<link rel=icon href=/1.png><link rel=icon href=/2.png>"_s
            << u"https://radio.example/1.png"_s;
        QTest::newRow("&amp; is unescaped")
            << u"<link rel=icon href=\"/i.php?a=1&amp;b=2&amp;amp;c\">"_s
            << u"https://radio.example/i.php?a=1&b=2&amp;c"_s;
        QTest::newRow("plain-HTTP touch icon is skipped")
            << u"<link rel=apple-touch-icon href=http://a.example/t.png><link rel=icon href=/i.png>"_s
            << u"https://radio.example/i.png"_s;
        QTest::newRow("icon without href, then one with")
            << u"<link rel=icon><link rel=icon href=/i.png>"_s << u"https://radio.example/i.png"_s;
        QTest::newRow("no icon at all")
            << u"<link rel=stylesheet href=/s.css><img src=/i.png>"_s << QString();
        QTest::newRow("icon token must stand alone")
            << u"<link rel=iconic href=/a.png><link rel=mask-icon href=/b.svg>"_s << QString();
    }
    void iconLinks() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(textOf(htmlIconLink(html, page)), expected);
    }

    // Pages built to make a backtracking scan take quadratic time: the scan
    // finishes them (a quadratic one would run into the test's time-out)
    // and still finds what is there.
    void hostilePages() {
        const QString unclosed = u"<link "_s.repeated(160 * 1024 / 6);
        QVERIFY(htmlLinkTags(unclosed).isEmpty());

        QString valueless = u"<link"_s + u" rel href"_s.repeated(160 * 1024 / 9) + u">"_s;
        QCOMPARE(htmlLinkTags(valueless), (QList<HtmlLinkTag>{{std::nullopt, std::nullopt}}));

        QString quotes = u"<link"_s + u" rel=\"a href='b"_s.repeated(160 * 1024 / 14) + u">"_s;
        QCOMPARE(htmlLinkTags(quotes).size(), 1);

        QString longLine = u"<link rel=icon href=/first.png>"_s + QString(1 << 20, u'x') +
                           u"<link rel=apple-touch-icon href=/t.png>"_s;
        QCOMPARE(textOf(htmlIconLink(longLine, page)), u"https://radio.example/t.png"_s);
        // Cut at the page limit in the middle of the long line, the touch
        // icon is never seen.
        QCOMPARE(textOf(htmlIconLink(QStringView(longLine).first(163840), page)),
                 u"https://radio.example/first.png"_s);
    }
};

QTEST_GUILESS_MAIN(StationInfoRulesTest)
#include "test_station_info_rules.moc"
