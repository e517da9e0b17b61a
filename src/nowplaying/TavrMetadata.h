#pragma once

#include "nowplaying/NowPlayingSnapshot.h"
#include "nowplaying/TavrFeed.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/HttpFetch.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QString>
#include <QUrl>

namespace orvanta {

// The now-playing feed of Radio Relax and Melodia FM, turned into snapshots
// like the catalog server's own. Used on the thread that made it.
class TavrMetadata {
public:
    static constexpr double requestTimeout = 8.0;
    static constexpr double resourceTimeout = 12.0;

    // `origin` is the feed's endpoint; its host is the only one an answer
    // may come from.
    TavrMetadata(HttpFetch fetch, Clock& clock, QUrl origin);

    // The snapshot of "website:relax" or "website:melodia" at the clock's
    // wall time. Other keys fail with unsupportedURL; an answer that is not
    // HTTP 200 over HTTPS from the endpoint's host, or is too long, with
    // badServerResponse; a feed last modified more than 15 minutes ago with
    // resourceUnavailable; a body that is not a list of items with a decoding
    // failure. Problems inside a well-formed feed give the unavailable
    // snapshot.
    Task<Outcome<NowPlayingSnapshot>> nowPlaying(QString key, CancelToken token = {});

private:
    HttpFetch fetch_;
    Clock& clock_;
    QUrl origin_;
};

}  // namespace orvanta
