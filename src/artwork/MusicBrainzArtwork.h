#pragma once

#include "artwork/MusicBrainzAnswers.h"
#include "nowplaying/RadioTrack.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/HttpFetch.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace orvanta {

// The last resort of the cover search: the recording in MusicBrainz, the
// front cover of one of its official release groups in the Cover Art
// Archive. The service asks its clients to keep their distance, so searches
// are spaced by 1.1 s (60 s after it signalled overload) across all callers,
// and the whole lookup ends after 14 s. Used on the thread that made it.
class MusicBrainzArtwork {
public:
    static constexpr double lookupSeconds = 14.0;
    static constexpr double searchSpacing = 1.1;
    static constexpr double overloadPause = 60.0;
    static constexpr double requestTimeout = 5.0;
    static constexpr double resourceTimeout = 7.0;
    static constexpr qint64 maximumBodyBytes = 1'048'576;
    // How many release groups are asked for a cover at most.
    static constexpr int coverRequests = 2;

    MusicBrainzArtwork(HttpFetch fetch, Clock& clock, QUrl musicBrainzOrigin, QUrl coverArtOrigin);

    // The track with a cover (not yet checked as an image) and, when the
    // track has none, the release group's title as album; nothing when the
    // service knows no fitting cover. Transport and service failures, and an
    // overload pause longer than the lookup may wait, fail.
    Task<Outcome<std::optional<RadioTrack>>> findArtwork(RadioTrack track, CancelToken token = {});

    // The monotonic time before which no search is sent.
    double nextRequest() const { return nextRequest_; }

private:
    // The body, or none for "not found" (404).
    Task<Outcome<std::optional<QByteArray>>> request(QUrl url, double deadline, CancelToken token);

    HttpFetch fetch_;
    Clock& clock_;
    QUrl musicBrainzOrigin_;
    QUrl coverArtOrigin_;
    double nextRequest_ = -1e300;
};

}  // namespace orvanta
