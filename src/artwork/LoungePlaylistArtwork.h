#pragma once

#include "artwork/LoungePlaylist.h"
#include "nowplaying/RadioTrack.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/HttpFetch.h"
#include "platform/Task.h"

#include <QList>
#include <QUrl>

namespace orvanta {

// Covers from the lounge station's playlist feed, for when the public
// catalogs know nothing of its track. The playlist is downloaded at most
// every 30 s (15 s after a failure, while the last one keeps serving). Used
// on the thread that made it.
class LoungePlaylistArtwork {
public:
    static constexpr double requestTimeout = 3.0;
    static constexpr double resourceTimeout = 4.0;
    static constexpr double refreshSeconds = 30.0;
    static constexpr double retrySeconds = 15.0;

    // `site` is the feed's web site: the feed lives there and its images too.
    LoungePlaylistArtwork(HttpFetch fetch, Clock& clock, QUrl site);

    // Cover addresses for the track, best first; never fails (empty when
    // cancelled or when nothing fits).
    Task<QList<QUrl>> candidates(RadioTrack track, CancelToken token = {});

private:
    HttpFetch fetch_;
    Clock& clock_;
    QUrl site_;
    QList<LoungePlaylist::Entry> entries_;
    std::optional<double> refreshAfter_;
};

}  // namespace orvanta
