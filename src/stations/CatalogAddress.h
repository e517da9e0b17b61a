#pragma once

#include "stations/WebUrl.h"

#include <QString>

#include <optional>

namespace orvanta {

// Address rules of the catalog server's streams. Each programme is served
// under two addresses, e.g. "/worship" and "/worship.mp3"; the rules below
// map between the two and tell which addresses belong to the catalog server.

// The percent-encoded path, unchanged, when `url` is a plain https address of
// the catalog server (scheme compared case-insensitively, host equal to the
// catalog host ignoring case, the catalog origin's port, no user, password
// or fragment; a query is ignored); none otherwise.
std::optional<QString> catalogPath(const WebUrl& url);

// The ".mp3" address of a catalog programme mapped to its plain form, with
// everything but the path kept; any other address unchanged.
WebUrl canonicalStreamURL(const WebUrl& url);

// The ".mp3" address of a catalog programme, from either of its addresses;
// none for anything else.
std::optional<WebUrl> mp3StreamURL(const WebUrl& url);

// The programme a catalog address plays, whichever of its addresses is used:
// the plain form's path, with "/spotify.mp3" (which has no plain form) as
// "/spotify"; none off the catalog server. Two addresses with the same key are
// the same stream.
std::optional<QString> catalogStreamKey(const WebUrl& url);

// Whether `url` is one of the catalog server's own MP3 streams. Those carry
// in-band titles the server writes for this program and are played through the
// program's own live player rather than the platform's.
bool isCatalogLiveStream(const WebUrl& url);

// The programme path of a stream address after its ".mp3" form is mapped to
// the plain one (e.g. "/lounge" for ".../lounge.mp3"); none off the catalog
// server.
std::optional<QString> housePath(const WebUrl& url);
// Whether `url` plays one of the catalog server's three own programmes
// ("/worship", "/ukraine", "/lounge"), which the windows list first.
bool isHouseProgramme(const WebUrl& url);

}  // namespace orvanta
