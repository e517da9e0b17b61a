#include "platform/Deployment.h"

namespace orvanta::Deployment {

namespace {

QUrl originFromEnvironment(const char* variable, const char* fallback) {
    const QByteArray value = qgetenv(variable);
    QUrl url(QString::fromUtf8(value.isEmpty() ? QByteArray(fallback) : value));
    url.setPath(QString());
    return url;
}

}  // namespace

QUrl catalogOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_CATALOG_URL", "https://radio.orvanta.com");
    return origin;
}

QUrl imageOrigin() {
    static const QUrl origin =
        originFromEnvironment("ORVANTA_IMAGE_URL", "https://images.orvanta.com");
    return origin;
}

QString catalogHost() {
    return catalogOrigin().host().toLower();
}

int catalogPort() {
    const int port = catalogOrigin().port(-1);
    return port == 443 ? -1 : port;
}

}  // namespace orvanta::Deployment

namespace orvanta::Deployment {

QUrl stationDetailsBase() {
    static const QUrl base = [] {
        QUrl url =
            originFromEnvironment("ORVANTA_STATION_DETAILS_URL", "https://api.luxnet.example");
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
    const int port = broadcasterStreamOrigin().port(-1);
    return port == 443 ? -1 : port;
}

}  // namespace orvanta::Deployment
