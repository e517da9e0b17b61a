/*
 * Fetches the feed of one of the two station keys from the configured origin and turns the answer
 * into a snapshot. nowPlaying checks the key, builds the endpoint path from it, and awaits the
 * fetch with a body limit and the caller's cancel token. It then checks the answer's status,
 * scheme, host and size, applies the Last-Modified staleness test, and finally decodes the body
 * and builds the snapshot through TavrFeed.
 */
#include "nowplaying/TavrMetadata.h"

namespace orvanta {

using namespace Qt::Literals::StringLiterals;

TavrMetadata::TavrMetadata(HttpFetch fetch, Clock& clock, QUrl origin)
    : fetch_(std::move(fetch)), clock_(clock), origin_(std::move(origin)) {}

Task<Outcome<NowPlayingSnapshot>> TavrMetadata::nowPlaying(QString key, CancelToken token) {
    if (key != TavrFeed::relaxKey && key != TavrFeed::melodiaKey)
        co_return Failure::url(UrlError::unsupportedURL, key);
    QUrl endpoint = origin_;
    // "website:relax" becomes the path "/relax", and "website:melodia" becomes "/melodia".
    endpoint.setPath(u'/' + key.mid(u"website:"_s.size()));
    HttpRequest request(endpoint, requestTimeout);
    // The cache policy and the header both ask for a fresh answer, because a cached body would
    // show an old item as current.
    request.cachePolicy = CachePolicy::reloadIgnoringCache;
    request.setHeader("Cache-Control", "no-cache");

    Task<Outcome<HttpBody>> fetching =
        fetch_(std::move(request), TavrFeed::maximumBodyBytes, token);
    const Outcome<HttpBody> answer = co_await fetching;
    // The token is checked as well, so a cancellation arriving after the fetch completed still
    // gives Cancelled rather than a snapshot.
    if (answer.cancelled() || token.isCancelled())
        co_return Cancelled{};
    if (answer.failed()) {
        // A body over the limit is reported as a bad server response, the same as the size check
        // below.
        if (answer.failure().isUrl(UrlError::dataLengthExceedsMaximum))
            co_return Failure::url(UrlError::badServerResponse, answer.failure().message);
        co_return answer.failure();
    }
    const HttpResponse& response = answer->response;
    if (!response.isHTTP || response.status != 200 || response.finalUrl.scheme() != "https"_L1 ||
        response.finalUrl.host().toLower() != origin_.host().toLower() ||
        answer->data.size() > TavrFeed::maximumBodyBytes)
        co_return Failure::url(
            UrlError::badServerResponse,
            u"The now-playing feed answered with status %1."_s.arg(response.status));

    const QDateTime now = clock_.wallNow();
    // A missing or unparseable header skips this test, and a date after `now` gives a negative
    // age, which passes. A feed modified 901 s ago fails.
    if (std::optional<QByteArray> header = response.header("Last-Modified")) {
        if (std::optional<QDateTime> modified = TavrFeed::lastModified(*header);
            modified && modified->secsTo(now) > TavrFeed::itemSeconds)
            co_return Failure::url(UrlError::resourceUnavailable,
                                   u"The now-playing feed has stopped."_s);
    }
    const Outcome<QList<TavrFeed::Entry>> entries = TavrFeed::decodeEntries(answer->data);
    if (!entries)
        co_return entries.failure();
    // `now` was read once above, so the staleness test and the on-air window use the same instant.
    co_return TavrFeed::snapshot(*entries, key, now);
}

}  // namespace orvanta
