#pragma once

// Pages, answers and server set-up of the station info discovery tests (kept
// apart from the test class, whose source moc reads).

#include "LiveStreamServers.h"
#include "TestServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvanta::test {

// A page naming an icon before its touch icon, and the other pages the
// sites of the tests serve.
inline const QByteArray touchPage =
    "<!doctype html><html><head>\n"
    "<link rel=\"stylesheet\" href=\"/style.css\">\n"
    "<link rel=\"icon\" href=\"/favicon.ico\">\n"
    "<LINK REL=\"apple-touch-icon\" HREF=\"touch.png\">\n"
    "</head><body>Радіо</body></html>";
inline const QByteArray shortcutPage =
    "<html><head><link rel=\"shortcut icon\" href=\"/favicon.ico\">";
inline const QByteArray ampersandPage =
    "<html><head><link rel=icon href=\"/icon.php?size=192&amp;format=png\"></head>";

// The stream "/stream.mp3" of icecast relayed under four prefixes: without
// logo headers, and with a relative, a plain-HTTP-then-absolute and an
// absolute one.
inline QList<LiveStreamServers::Relay> discoveryRelays() {
    return {
        {QStringLiteral("/live/"), {}},
        {QStringLiteral("/relative/"),
         QStringLiteral("add_header icy-logo \"/logos/relative.png\";")},
        {QStringLiteral("/plain-first/"),
         QStringLiteral("add_header icy-logo \"http://127.0.0.1:{{PLAIN_PORT}}/logos/plain.png\";\n"
                        "             add_header ice-logo \" "
                        "https://localhost:{{TLS_PORT}}/logos/second.png \";\n"
                        "             add_header icy-logo-url "
                        "\"https://localhost:{{TLS_PORT}}/logos/third.png\";")},
        {QStringLiteral("/absolute/"),
         QStringLiteral(
             "add_header icy-logo-url \"https://localhost:{{TLS_PORT}}/logos/absolute.png\";")},
    };
}

// nginx's own streams, the stalling site (relayed to the silent server on
// `silentPort`) and the locations that check the page fetch.
inline QString discoveryServerConfig(quint16 silentPort) {
    return QStringLiteral(
               "\n"
               "        location ~ ^/(chill-sd|zoloti-hiti-sd)$ { default_type audio/mpeg; }\n"
               "        location = /lux-fm-romantic-sd {\n"
               "            default_type audio/mpeg;\n"
               "            add_header icy-url "
               "\"https://127.0.0.1:{{TLS_PORT}}/site/shortcut.html\";\n"
               "        }\n"
               "        location = /placeholder.mp3 { add_header icy-genre \"N/A\"; }\n"
               "        location = /stalling-site.mp3 { add_header icy-url "
               "\"https://127.0.0.1:{{TLS_PORT}}/stall\"; }\n"
               "        location = /stall { ") +
           NginxServer::relayTo(silentPort) +
           QStringLiteral(
               " }\n"
               "        location = /echo {\n"
               "            default_type text/html;\n"
               "            return 200 \"$http_user_agent|$http_accept\";\n"
               "        }\n"
               "        location = /to-plain { return 302 "
               "http://127.0.0.1:{{PLAIN_PORT}}/site/touch.html; }\n"
               "        location = /created { return 204; }\n"
               "    ");
}

// An icon near the top, a touch icon past the page limit.
inline QByteArray bigPage() {
    return "<link rel=\"icon\" href=\"/early.png\">" + QByteArray(200 * 1024, ' ') +
           "<link rel=\"apple-touch-icon\" href=\"/late.png\">";
}

// A station-details answer.
inline QByteArray channelAnswer(const QString& streamUrl, const QString& image) {
    return QStringLiteral("{\"streamUrl\":\"%1\",\"image\":\"%2\",\"title\":\"Chill\"}")
        .arg(streamUrl, image)
        .toUtf8();
}

}  // namespace orvanta::test
