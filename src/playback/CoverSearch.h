#pragma once

#include "nowplaying/RadioTrack.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/Outcome.h"
#include "platform/Task.h"
#include "playback/BackgroundTask.h"
#include "stations/Station.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// What an artwork search was run for; the same query is not searched twice.
struct ArtworkQuery {
    QString stationID;
    std::optional<WebUrl> streamURL;
    RadioTrack track;

    friend bool operator==(const ArtworkQuery&, const ArtworkQuery&) = default;
};

// The cover search for the track on air: one search per track and station,
// started after a short quiet time so that quick title changes search once,
// and a miss not repeated for a while.
class CoverSearch {
public:
    // Finds the track's cover (the track with cover data), if any.
    using Search = std::function<Task<Outcome<std::optional<RadioTrack>>>(RadioTrack, ArtworkQuery,
                                                                          Station, CancelToken)>;

    // Quiet time before a search.
    static constexpr double searchDelay = 0.3;
    // How long a search that found nothing is not repeated for the same track.
    static constexpr double emptyRetrySeconds = 60.0;

    // `found` runs with the query's station id when a search has ended.
    CoverSearch(Clock& clock, Search search, std::function<void(const QString&)> found);
    ~CoverSearch();

    CoverSearch(const CoverSearch&) = delete;
    CoverSearch& operator=(const CoverSearch&) = delete;

    bool canSearch() const { return static_cast<bool>(search_); }
    // The track with the cover found for it on `station`; until a search has
    // found one, the track as it is (a new track starts a search).
    RadioTrack resolve(const RadioTrack& track, const Station& station);
    // The next resolve searches the same track again at once.
    void retryNow();

private:
    Task<Done> run(ArtworkQuery query, Station station, CancelToken token);

    Clock& clock_;
    Search search_;
    std::function<void(const QString&)> found_;
    std::optional<ArtworkQuery> query_;
    std::optional<RadioTrack> result_;
    std::optional<QDateTime> retryAt_;
    BackgroundTask<Done> task_;

    Lifetime lifetime_;
};

}  // namespace orvanta
