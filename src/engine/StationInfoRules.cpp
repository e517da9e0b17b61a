/*
 * Pure address rules behind station info discovery, with no I/O. webAddress is the common gate for
 * logo and site addresses: headerLogo applies it to response headers, and stationDetailsImage
 * applies it to the service's image. stationDetailsSlug maps a broadcaster stream to a slug, and
 * stationDetailsAddress turns that slug into the service URL. The decoded answer is then matched
 * against the stream before its image is used.
 */
#include "engine/StationInfoRules.h"

#include "platform/Deployment.h"
#include "platform/JsonReader.h"

#include <QUrlQuery>

#include <array>
#include <utility>

namespace orvanta {

namespace {

// The outside broadcaster's streams the station-details service knows.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 6> slugsByStreamPath = {{
    {u"/lux-fm-romantic-sd", u"romantic"},
    {u"/tilky-hity-sd", u"hits"},
    {u"/ukrayinski-hiti-sd", u"ukrainian-hits"},
    {u"/suchasni-hiti-sd", u"lux-hits"},
    {u"/zoloti-hiti-sd", u"golden-hits"},
    {u"/chill-sd", u"chill"},
}};

// This width is added only to upload images on the service's own image host that carry no query
// yet.
constexpr int imageWidth = 512;

// Empty or unparsable text gives no URL, so the field is reported with json::BadValue::url.
std::optional<QUrl> parseChannelUrl(const QString& text) {
    const QUrl url(text);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

// "streamUrl" goes through the URL parser above, while "image" is read into an optional string.
void readChannel(json::ObjectReader& fields, StationDetailsChannel& channel) {
    fields.readText(QStringLiteral("streamUrl"), channel.streamUrl, parseChannelUrl,
                    json::BadValue::url);
    fields.read(QStringLiteral("image"), channel.image);
}

int portOrDefault(const QUrl& url) {
    const int port = url.port(-1);
    return port == 443 ? -1 : port;
}

}  // namespace

std::optional<WebUrl> webAddress(const std::optional<QString>& text,
                                 const std::optional<QUrl>& base) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl relative(trimmed);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl absolute = base ? base->resolved(relative) : relative;
    // Addresses carrying user or password are refused, as are hostless ones.
    if (!absolute.isValid() || absolute.scheme().toLower() != QLatin1StringView("https") ||
        absolute.host().isEmpty() || !absolute.userInfo().isEmpty()) {
        return std::nullopt;
    }
    return WebUrl::fromQUrl(absolute);
}

std::optional<WebUrl> headerLogo(const HttpHeaders& headers, const QUrl& finalUrl) {
    HttpResponse head;
    head.headers = headers;
    // The first header that yields a usable address wins, even when a later header would also
    // qualify.
    for (const char* name : {"icy-logo", "ice-logo", "icy-logo-url"}) {
        if (std::optional<WebUrl> logo = webAddress(head.headerText(name), finalUrl))
            return logo;
    }
    return std::nullopt;
}

std::optional<QString> stationDetailsSlug(const WebUrl& stream) {
    const QUrl url = stream.toQUrl();
    if (!url.isValid() || url.scheme().toLower() != QLatin1StringView("https") ||
        url.host().toLower() != Deployment::broadcasterStreamHost() ||
        portOrDefault(url) != Deployment::broadcasterStreamPort()) {
        return std::nullopt;
    }
    // The path is compared fully decoded and exactly, so a trailing slash or an extra segment
    // gives no slug.
    const QString path = url.path(QUrl::FullyDecoded);
    for (const auto& [streamPath, slug] : slugsByStreamPath) {
        if (path == QStringView(streamPath))
            return QString::fromUtf16(slug);
    }
    return std::nullopt;
}

QUrl stationDetailsAddress(const QString& slug) {
    QUrl address = Deployment::stationDetailsBase();
    // The slug is appended to the base path as is. A base path of "/channels/" with "chill" gives
    // "/channels/chill".
    address.setPath(address.path() + slug);
    return address;
}

Outcome<StationDetailsChannel> decodeStationDetailsChannel(QByteArrayView json) {
    return json::decodeRecordDocument<StationDetailsChannel>(json, json::Style::keyed, readChannel);
}

std::optional<WebUrl> stationDetailsImage(const StationDetailsChannel& channel,
                                          const WebUrl& stream) {
    const QUrl streamUrl = stream.toQUrl();
    // The host is compared case-insensitively and the path exactly after decoding. Scheme and port
    // are not compared.
    if (channel.streamUrl.host().toLower() != streamUrl.host().toLower() ||
        channel.streamUrl.path(QUrl::FullyDecoded) != streamUrl.path(QUrl::FullyDecoded)) {
        return std::nullopt;
    }
    const std::optional<WebUrl> image = webAddress(channel.image);
    if (!image)
        return std::nullopt;
    QUrl address = image->toQUrl();
    if (address.host().toLower() == Deployment::stationImagesOrigin().host().toLower() &&
        address.path(QUrl::FullyDecoded).startsWith(QLatin1StringView("/uploads/")) &&
        !address.hasQuery()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("width"), QString::number(imageWidth));
        address.setQuery(query);
        return WebUrl::fromQUrl(address);
    }
    return image;
}

}  // namespace orvanta
