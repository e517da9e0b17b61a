/*
 * Holds the TrackArtworkSearch requests to the iTunes search and to the Deezer API. Each sent
 * request first waits in waitForTurn on its own service's next-request time. It then moves that
 * time forward by the service's spacing and counts the request before fetching. Deezer requests go
 * through deezerGet, which also checks the final scheme and host; decodeDeezerTracks turns the
 * body into tracks. Each coroutine first awaits tieTo(lifetime_).
 */
#include "artwork/TrackArtworkSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

// The requests of the cover search to the two music catalogs, each paced on
// its own schedule.

namespace orvanta {

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace CatalogMatching;
using Results = QList<CatalogMatching::Result>;

Failure badResponse(const QString& message) {
    return Failure::url(UrlError::badServerResponse, message);
}

// The "data" of a Deezer answer; one track that does not decode fails it.
Outcome<QList<DeezerTrack>> decodeDeezerTracks(const QByteArray& body) {
    // A body that does not parse, or is not an object, is a decoding failure. A missing or null
    // "data" is a bad server response instead.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure::decoding(u"The Deezer answer is not a JSON object."_s);
    const QJsonValue data = document.object().value(u"data"_s);
    if (data.isUndefined() || data.isNull())
        return badResponse(u"The Deezer answer has no data."_s);
    if (!data.isArray())
        return Failure::decoding(u"The Deezer answer's data is not a list."_s);
    QList<DeezerTrack> tracks;
    // One entry that is not an object, or that fails to decode, fails the whole answer. Entries
    // that decode with a type other than "track" are skipped.
    for (const QJsonValue& value : data.toArray()) {
        if (!value.isObject())
            return Failure::decoding(u"A Deezer track is not an object."_s);
        Outcome<DeezerTrack> track = DeezerTrack::fromJson(value.toObject());
        if (!track)
            return track.failure();
        if (track->type == u"track"_s)
            tracks.append(std::move(track).value());
    }
    return tracks;
}

}  // namespace

Task<Outcome<Done>> TrackArtworkSearch::waitForTurn(double& nextRequest, CancelToken token) {
    co_await tieTo(lifetime_);
    // The time is taken by reference and rechecked after each sleep, because another request may
    // move it meanwhile. std::max keeps the sleep from going negative if the clock passes the time
    // between the test and the call.
    while (nextRequest > clock_.now()) {
        Task<Outcome<Done>> sleeping =
            clock_.sleep(std::max(0.0, nextRequest - clock_.now()), token);
        const Outcome<Done> slept = co_await sleeping;
        if (!slept)
            co_return slept;
    }
    // This catches a token cancelled when no sleep was needed.
    if (token.isCancelled())
        co_return Cancelled{};
    co_return Done{};
}

Task<Outcome<Results>> TrackArtworkSearch::searchApple(QString term, CancelToken token) {
    co_await tieTo(lifetime_);
    // A substituted search is returned as is, without pacing or counting.
    if (services_.appleSearch) {
        Task<Outcome<Results>> replaced = services_.appleSearch(term, token);
        co_return co_await replaced;
    }
    Task<Outcome<Done>> waiting = waitForTurn(nextRequest_, token);
    const Outcome<Done> turn = co_await waiting;
    if (!turn)
        co_return turn.propagate<Results>();
    // No wait between the test above and this: requests stay spaced even
    // across overlapping lookups.
    nextRequest_ = clock_.now() + appleSpacing;
    // Only requests that got past the wait are counted.
    ++appleRequests_;

    QUrl address = services_.itunesOrigin;
    address.setPath(u"/search"_s);
    // Songs only, from the UA store, at most 50 results.
    address = withQuery(address, {{u"term"_s, term},
                                  {u"entity"_s, u"song"_s},
                                  {u"media"_s, u"music"_s},
                                  {u"country"_s, u"UA"_s},
                                  {u"limit"_s, u"50"_s}});
    Task<Outcome<HttpBody>> fetching =
        services_.fetch(HttpRequest(address, requestTimeout), maximumBodyBytes, token);
    const Outcome<HttpBody> answer = co_await fetching;
    if (answer.cancelled() || token.isCancelled())
        co_return Cancelled{};
    if (answer.failed()) {
        // An oversized body is reported as a bad server response, not a transport error.
        if (answer.failure().isUrl(UrlError::dataLengthExceedsMaximum))
            co_return badResponse(answer.failure().message);
        co_return answer.failure();
    }
    // Any status other than 200, including 404, fails here.
    if (!answer->response.isHTTP || answer->response.status != 200 ||
        answer->data.size() > maximumBodyBytes)
        co_return badResponse(
            u"The iTunes search answered with status %1."_s.arg(answer->response.status));
    co_return decodeITunesResults(answer->data);
}

Task<Outcome<QList<DeezerTrack>>> TrackArtworkSearch::searchDeezer(QString term,
                                                                   CancelToken token) {
    co_await tieTo(lifetime_);
    QUrl address = services_.deezerOrigin;
    address.setPath(u"/search"_s);
    // At most 25 results.
    address = withQuery(address, {{u"q"_s, term}, {u"limit"_s, u"25"_s}});
    Task<Outcome<QByteArray>> getting = deezerGet(address, token);
    const Outcome<QByteArray> body = co_await getting;
    if (!body)
        co_return body.propagate<QList<DeezerTrack>>();
    co_return decodeDeezerTracks(*body);
}

Task<Outcome<QByteArray>> TrackArtworkSearch::deezerGet(QUrl url, CancelToken token) {
    co_await tieTo(lifetime_);
    Task<Outcome<Done>> waiting = waitForTurn(nextDeezerRequest_, token);
    const Outcome<Done> turn = co_await waiting;
    if (!turn)
        co_return turn.propagate<QByteArray>();
    // This is set before the fetch with no suspension after the wait, so overlapping Deezer
    // requests stay spaced.
    nextDeezerRequest_ = clock_.now() + deezerSpacing;
    ++deezerRequests_;

    Task<Outcome<HttpBody>> fetching =
        services_.fetch(HttpRequest(url, requestTimeout), maximumBodyBytes, token);
    const Outcome<HttpBody> answer = co_await fetching;
    if (answer.cancelled() || token.isCancelled())
        co_return Cancelled{};
    if (answer.failed()) {
        if (answer.failure().isUrl(UrlError::dataLengthExceedsMaximum))
            co_return badResponse(answer.failure().message);
        co_return answer.failure();
    }
    const HttpResponse& response = answer->response;
    // After redirects the answer must still be https on the Deezer origin's host, compared
    // case-insensitively; any other host fails.
    if (!response.isHTTP || response.status != 200 || response.finalUrl.scheme() != "https"_L1 ||
        response.finalUrl.host().toLower() != services_.deezerOrigin.host().toLower() ||
        answer->data.size() > maximumBodyBytes)
        co_return badResponse(
            u"The Deezer API answered with status %1 from %2."_s.arg(response.status)
                .arg(response.finalUrl.host()));
    co_return answer->data;
}

}  // namespace orvanta
