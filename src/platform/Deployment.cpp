/*
 * Gives the program's service origins, each taken from an environment variable or a built-in
 * fallback, and the host rules that compare addresses with them. Each origin is computed once on
 * first call and kept in a function-local static. Hosts compare case-insensitively, and port 443
 * counts as no port, so both spellings of the default match.
 */
#include "platform/Deployment.h"

namespace orvanta::Deployment {

namespace {

QUrl originFromEnvironment(const char* variable, const char* fallback) {
    const QByteArray value = qgetenv(variable);
    // An unset or empty variable uses the fallback; the text itself is not checked for scheme or
    // host.
    QUrl url(QString::fromUtf8(value.isEmpty() ? QByteArray(fallback) : value));
    // Clearing the path leaves scheme, host and port, so callers can set their own paths.
    url.setPath(QString());
    return url;
}

// An address's port as the host rules compare it: 443 is the same as none.
int portOrAbsent(const QUrl& address) {
    const int port = address.port(-1);
    return port == 443 ? -1 : port;
}

}  // namespace

QUrl catalogOrigin() {
    // Read once; changing the environment variable after the first call has no effect.
    static const QUrl origin =
        originFromEnvironment("ORVANTA_CATALOG_URL", "https://radio.orvanta.com");
    return origin;
}

QUrl imageOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_IMAGE_URL", "https://images.orvanta.com");
    return origin;
}

QUrl itunesOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_ITUNES_URL", "https://itunes.apple.com");
    return origin;
}

QUrl deezerOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_DEEZER_URL", "https://api.deezer.com");
    return origin;
}

QUrl musicBrainzOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_MUSICBRAINZ_URL", "https://musicbrainz.org");
    return origin;
}

QUrl coverArtOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_COVERART_URL", "https://coverartarchive.org");
    return origin;
}

QUrl tavrOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_TAVR_URL", "https://nowplaying.tavrmedia.ua");
    return origin;
}

QUrl loungeOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_LOUNGE_URL", "https://www.loungefm.com.ua");
    return origin;
}

bool isOnOrigin(const QUrl& url, const QUrl& origin) {
    // Only the host, compared case-insensitively, and the normalised port are compared; the scheme
    // and the path are not.
    return url.host().toLower() == origin.host().toLower() &&
           portOrAbsent(url) == portOrAbsent(origin);
}

QString catalogHost() {
    return catalogOrigin().host().toLower();
}

int catalogPort() {
    return portOrAbsent(catalogOrigin());
}

QUrl stationDetailsBase() {
    static const QUrl base = [] {
        QUrl url =
            originFromEnvironment("ORVANTA_STATION_DETAILS_URL", "https://api.luxnet.example");
        // The trailing slash makes relative references resolved against this base land under
        // "station-details" rather than replace it.
        url.setPath(QStringLiteral("/station-details/"));
        return url;
    }();
    return base;
}

QUrl stationImagesOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_STATION_IMAGES_URL", "https://media.luxnet.example");
    return origin;
}

QUrl broadcasterStreamOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_BROADCASTER_STREAM_URL", "https://stream.luxnet.example");
    return origin;
}

QString broadcasterStreamHost() {
    return broadcasterStreamOrigin().host().toLower();
}

int broadcasterStreamPort() {
    return portOrAbsent(broadcasterStreamOrigin());
}

}  // namespace orvanta::Deployment
