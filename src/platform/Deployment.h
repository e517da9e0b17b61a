#pragma once

#include <QUrl>

namespace orvanta {

// Hosts of the product's own services. They are constants of the build; tests
// and local set-ups override them with ORVANTA_CATALOG_URL and
// ORVANTA_IMAGE_URL (an origin such as https://127.0.0.1:8443).
namespace Deployment {

QUrl catalogOrigin();
QUrl imageOrigin();

// The catalog origin's host (lower case) and the port a URL must carry to be
// one of its addresses: -1 means "absent or 443".
QString catalogHost();
int catalogPort();

// Outside services, each with its own override: ORVANTA_ITUNES_URL,
// ORVANTA_DEEZER_URL, ORVANTA_MUSICBRAINZ_URL, ORVANTA_COVERART_URL,
// ORVANTA_TAVR_URL (the radio group's now-playing feed) and
// ORVANTA_LOUNGE_URL (the lounge station's playlist feed).
QUrl itunesOrigin();
QUrl deezerOrigin();
QUrl musicBrainzOrigin();
QUrl coverArtOrigin();
QUrl tavrOrigin();
QUrl loungeOrigin();

// Whether `url` is on the origin's host and port: the host compared without
// regard to case, a port of 443 the same as none.
bool isOnOrigin(const QUrl& url, const QUrl& origin);

}  // namespace Deployment
}  // namespace orvanta

namespace orvanta::Deployment {

// The station-details service of the one outside broadcaster whose logos it
// knows: its base address (ending in "/station-details/"), the host of its
// images and the host of that broadcaster's streams. Overridden with
// ORVANTA_STATION_DETAILS_URL, ORVANTA_STATION_IMAGES_URL and
// ORVANTA_BROADCASTER_STREAM_URL, origins that keep the constants' paths.
QUrl stationDetailsBase();
QUrl stationImagesOrigin();
QUrl broadcasterStreamOrigin();

// The broadcaster's stream host (lower case) and the port its addresses
// must carry: -1 means "absent or 443".
QString broadcasterStreamHost();
int broadcasterStreamPort();

}  // namespace orvanta::Deployment
