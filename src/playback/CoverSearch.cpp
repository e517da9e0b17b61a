#include "playback/CoverSearch.h"

#include <QTimeZone>

namespace orvanta {

CoverSearch::CoverSearch(Clock& clock, Search search, std::function<void(const QString&)> found)
    : clock_(clock), search_(std::move(search)), found_(std::move(found)) {}

CoverSearch::~CoverSearch() {
    lifetime_.end();
    task_.cancelAndClear();
}

RadioTrack CoverSearch::resolve(const RadioTrack& track, const Station& station) {
    ArtworkQuery query{station.id,
                       station.stream ? std::optional<WebUrl>(station.stream->url) : std::nullopt,
                       track};
    const bool retryDue = retryAt_ && *retryAt_ <= clock_.wallNow();
    if (query_ == query && !retryDue)
        return result_.value_or(track);

    query_ = query;
    result_.reset();
    retryAt_.reset();
    task_.restart(
        [&](CancelToken token) { return run(std::move(query), station, std::move(token)); });
    // The cover follows when the search ends.
    return track;
}

void CoverSearch::retryNow() {
    retryAt_ = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
}

Task<Done> CoverSearch::run(ArtworkQuery query, Station station, CancelToken token) {
    co_await tieTo(lifetime_);
    // A new title within the pause cancels this search before it is sent, so
    // quick title changes cost one search, for the last title.
    const Outcome<Done> waited = co_await clock_.sleep(searchDelay, token);
    if (!waited.ok())
        co_return Done{};

    const Outcome<std::optional<RadioTrack>> found =
        co_await search_(query.track, query, station, token);
    if (token.isCancelled() || found.cancelled() || query_ != query)
        co_return Done{};

    task_ = {};
    // A failed search counts as a miss: it is tried again after the same
    // pause instead of on every tick.
    result_ = found.ok() ? *found : std::nullopt;
    if (result_)
        retryAt_.reset();
    else
        retryAt_ = clock_.wallNow().addMSecs(static_cast<qint64>(emptyRetrySeconds * 1000.0));
    if (found_)
        found_(query.stationID);
    co_return Done{};
}

}  // namespace orvanta
