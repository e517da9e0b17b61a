/*
 * Decides whether an address is an https address of the catalog server, and maps between the plain
 * and ".mp3" addresses of each programme. catalogPath is the gate every other function passes
 * through. canonicalStreamURL strips ".mp3" only when what remains is one of the three programme
 * paths, and the key, live-stream and house-programme checks all work on that canonical form.
 * "/spotify.mp3" is never canonicalised, so catalogStreamKey maps it to "/spotify" by hand.
 */
#include "stations/CatalogAddress.h"

#include "platform/Deployment.h"

#include <algorithm>
#include <array>

namespace orvanta {

namespace {

constexpr std::array<QStringView, 3> programmePaths = {u"/worship", u"/ukraine", u"/lounge"};
constexpr QStringView mp3Suffix = u".mp3";
// The Spotify programme is served under its ".mp3" address only.
constexpr QStringView spotifyKey = u"/spotify";
constexpr QStringView spotifyPath = u"/spotify.mp3";

bool isProgrammePath(QStringView path) {
    for (QStringView programme : programmePaths) {
        if (path == programme)
            return true;
    }
    return false;
}

bool isCatalogPort(const UrlComponents& components) {
    const std::optional<int> port = components.portNumber();
    const int catalogPort = Deployment::catalogPort();
    // A catalog port of -1 is treated as the https default: the address may name no port or 443.
    // Otherwise the ports must be equal, and an address without a port never matches, because an
    // empty optional never equals an int.
    if (catalogPort == -1)
        return !port || *port == 443;
    return port == catalogPort;
}

}  // namespace

std::optional<QString> catalogPath(const WebUrl& url) {
    const UrlComponents& components = url.components();
    if (!components.scheme || components.scheme->toLower() != u"https")
        return std::nullopt;
    // The ACE form: URL texts never hold Unicode host names.
    const QString catalogHost = Deployment::catalogOrigin().host(QUrl::FullyEncoded).toLower();
    if (!components.host || components.hostName().toLower() != catalogHost)
        return std::nullopt;
    if (!isCatalogPort(components))
        return std::nullopt;
    if (components.user || components.password || components.fragment)
        return std::nullopt;
    return components.path;
}

WebUrl canonicalStreamURL(const WebUrl& url) {
    const std::optional<QString> path = catalogPath(url);
    if (!path || !path->endsWith(mp3Suffix))
        return url;
    // For example, "/worship.mp3" loses its four suffix characters and becomes "/worship".
    const QString plainPath = path->chopped(mp3Suffix.size());
    if (!isProgrammePath(plainPath))
        return url;
    // If the path cannot be replaced, the address is kept as given rather than refused.
    return url.withPath(plainPath).value_or(url);
}

std::optional<WebUrl> mp3StreamURL(const WebUrl& url) {
    // Canonicalising first lets either address work: "/lounge.mp3" becomes "/lounge", and the
    // suffix is then added back.
    const WebUrl canonical = canonicalStreamURL(url);
    const std::optional<QString> path = catalogPath(canonical);
    if (!path || !isProgrammePath(*path))
        return std::nullopt;
    return canonical.withPath(*path + mp3Suffix.toString());
}

std::optional<QString> catalogStreamKey(const WebUrl& url) {
    const std::optional<QString> path = catalogPath(canonicalStreamURL(url));
    // "/spotify.mp3" is not a programme path, so canonicalStreamURL left it as it was; a plain
    // "/spotify" address reaches the same key unchanged.
    if (path == spotifyPath)
        return spotifyKey.toString();
    return path;
}

bool isCatalogLiveStream(const WebUrl& url) {
    const std::optional<QString> key = catalogStreamKey(url);
    // This is true for the three programme paths and for the Spotify key, whichever of its
    // addresses produced it.
    return key && (isProgrammePath(*key) || *key == spotifyKey);
}

std::optional<QString> housePath(const WebUrl& url) {
    return catalogPath(canonicalStreamURL(url));
}

bool isHouseProgramme(const WebUrl& url) {
    const std::optional<QString> path = housePath(url);
    return path && std::ranges::find(programmePaths, QStringView(*path)) != programmePaths.end();
}

}  // namespace orvanta
