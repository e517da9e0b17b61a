/*
 * Fetches the lounge playlist feed on demand and answers cover lookups from the last good copy. A
 * fetch happens only once the refresh time has passed. A good answer replaces entries_ and
 * schedules the next fetch 30 s later. A failed one keeps the old entries and retries after 15 s.
 * Scheduling uses clock_.now(), while matching uses wall time because playlist starts are in epoch
 * seconds.
 */
#include "artwork/LoungePlaylistArtwork.h"

namespace orvanta {

LoungePlaylistArtwork::LoungePlaylistArtwork(HttpFetch fetch, Clock& clock, QUrl site)
    : fetch_(std::move(fetch)), clock_(clock), site_(std::move(site)) {}

Task<QList<QUrl>> LoungePlaylistArtwork::candidates(RadioTrack track, CancelToken token) {
    // The first call always fetches, because no refresh time is set yet.
    if (!refreshAfter_ || clock_.now() >= *refreshAfter_) {
        QUrl address = site_;
        address.setPath(QStringLiteral("/export/playlist"));
        address = withQuery(address, {{QStringLiteral("stream"), QStringLiteral("loungefm")}});
        HttpRequest request(address, requestTimeout);
        // The request bypasses caches so that a stale playlist is not served.
        request.cachePolicy = CachePolicy::reloadIgnoringCache;
        request.setHeader("Cache-Control", "no-cache");
        Task<Outcome<HttpBody>> fetching =
            fetch_(std::move(request), LoungePlaylist::maximumBodyBytes, token);
        const Outcome<HttpBody> answer = co_await fetching;
        // A cancelled call returns empty without touching refreshAfter_, so the next call fetches
        // again.
        if (answer.cancelled() || token.isCancelled())
            co_return QList<QUrl>();
        std::optional<QList<LoungePlaylist::Entry>> playlist;
        // The answer must be HTTP 200 and, after any redirects, still on the site's host over
        // HTTPS.
        if (answer.ok() && answer->response.isHTTP && answer->response.status == 200 &&
            answer->response.finalUrl.scheme() == QStringLiteral("https") &&
            answer->response.finalUrl.host().toLower() == site_.host().toLower()) {
            if (Outcome<QList<LoungePlaylist::Entry>> decoded =
                    LoungePlaylist::decode(answer->data))
                playlist = std::move(decoded).value();
        }
        if (playlist) {
            entries_ = std::move(*playlist);
            refreshAfter_ = clock_.now() + refreshSeconds;
        } else {
            refreshAfter_ = clock_.now() + retrySeconds;
        }
    }
    // After a failed refresh, the entries from the last good fetch still answer.
    co_return LoungePlaylist::candidates(entries_, track, clock_.wallNow(), site_);
}

}  // namespace orvanta
