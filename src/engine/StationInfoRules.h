#pragma once

#include "platform/HttpTypes.h"
#include "platform/Outcome.h"
#include "stations/WebUrl.h"

#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The pure rules of station info discovery: which texts are usable logo and
// site addresses, and what the station-details service's answers mean.

// An address fit to be fetched for a station's logo or site: the text,
// trimmed, read as a URL relative to `base` (when given), must be HTTPS with
// a host and without user or password. None otherwise, also for an absent
// or empty text.
std::optional<WebUrl> webAddress(const std::optional<QString>& text,
                                 const std::optional<QUrl>& base = std::nullopt);

// The logo a stream's response head names: the first of "icy-logo",
// "ice-logo" and "icy-logo-url" that is a web address relative to the
// stream's final address.
std::optional<WebUrl> headerLogo(const HttpHeaders& headers, const QUrl& finalUrl);

// The station-details slug of one of the outside broadcaster's streams: an
// HTTPS address on its stream host (and port) whose path is one of its
// known streams. None for every other address.
std::optional<QString> stationDetailsSlug(const WebUrl& stream);

// The service's address for a slug.
QUrl stationDetailsAddress(const QString& slug);

// A station-details answer ("streamUrl" required, "image" optional; other
// keys ignored).
struct StationDetailsChannel {
    QUrl streamUrl;
    std::optional<QString> image;

    friend bool operator==(const StationDetailsChannel&, const StationDetailsChannel&) = default;
};

Outcome<StationDetailsChannel> decodeStationDetailsChannel(QByteArrayView json);

// The logo an answer gives for `stream`: none unless the answer is about
// that stream (same host, same path) and its image is a web address. Images
// on the service's own image host under "/uploads/" are asked for at a width
// of 512 pixels.
std::optional<WebUrl> stationDetailsImage(const StationDetailsChannel& channel,
                                          const WebUrl& stream);

}  // namespace orvanta
