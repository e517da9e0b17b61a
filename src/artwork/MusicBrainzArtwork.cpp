/*
 * Looks up a cover for a track in two steps. It searches MusicBrainz recordings by display title
 * and artist and ranks them. It then asks the Cover Art Archive for the top release groups in rank
 * order and returns the first cover chosen. request() makes each HTTP call under the lookup's
 * shared deadline, accepts only https answers from the service hosts, and sets nextRequest_
 * forward on overload. nextRequest_ lives in the object, so every lookup on it shares one
 * schedule.
 */
#include "artwork/MusicBrainzArtwork.h"

#include <algorithm>

namespace orvanta {

namespace {

using namespace Qt::Literals::StringLiterals;

const QByteArray userAgent = "OrvantaRadio/1.5 (https://radio.orvanta.com)";

}  // namespace

MusicBrainzArtwork::MusicBrainzArtwork(HttpFetch fetch, Clock& clock, QUrl musicBrainzOrigin,
                                       QUrl coverArtOrigin)
    : fetch_(std::move(fetch)),
      clock_(clock),
      musicBrainzOrigin_(std::move(musicBrainzOrigin)),
      coverArtOrigin_(std::move(coverArtOrigin)) {}

Task<Outcome<std::optional<RadioTrack>>> MusicBrainzArtwork::findArtwork(RadioTrack track,
                                                                         CancelToken token) {
    using Answer = Outcome<std::optional<RadioTrack>>;
    const std::optional<QString> title = track.displayTitle();
    const std::optional<QString> artist = track.displayArtist();
    if (!title || !artist)
        co_return std::optional<RadioTrack>();
    // An absolute time on the clock that bounds every wait and request of this lookup; at now =
    // 100 it is 114.
    const double deadline = clock_.now() + lookupSeconds;

    // This is a loop rather than one sleep because another lookup on the same object may move
    // nextRequest_ while this one is suspended, for example by starting an overload pause.
    while (nextRequest_ > clock_.now()) {
        // A wait that would end at or past the deadline fails at once instead of sleeping to no
        // purpose.
        if (nextRequest_ >= deadline)
            co_return Failure::url(UrlError::resourceUnavailable,
                                   u"MusicBrainz asked to wait longer than the lookup may."_s);
        Task<Outcome<Done>> sleeping = clock_.sleep(nextRequest_ - clock_.now(), token);
        const Outcome<Done> slept = co_await sleeping;
        if (!slept)
            co_return slept.propagate<std::optional<RadioTrack>>();
    }
    if (token.isCancelled())
        co_return Cancelled{};
    // No suspension lies between the loop's last check and this step, so overlapping lookups stay
    // spaced. Only the search moves the schedule; cover requests do not.
    nextRequest_ = clock_.now() + searchSpacing;

    QUrl search = musicBrainzOrigin_;
    search.setPath(u"/ws/2/recording/"_s);
    search = withQuery(search, {{u"query"_s, MusicBrainzAnswers::searchQuery(*title, *artist)},
                                {u"fmt"_s, u"json"_s},
                                {u"limit"_s, u"25"_s}});

    Task<Outcome<std::optional<QByteArray>>> searching = request(search, deadline, token);
    const Outcome<std::optional<QByteArray>> found = co_await searching;
    if (!found)
        co_return found.propagate<std::optional<RadioTrack>>();
    // A 404 from the search means no match, not a failure.
    if (!*found)
        co_return std::optional<RadioTrack>();
    const Outcome<QList<MusicBrainzAnswers::Candidate>> candidates =
        MusicBrainzAnswers::rankRecordings(**found, *title, *artist);
    if (!candidates)
        co_return candidates.failure();

    // With 5 ranked candidates only 2 release groups are asked; with none the loop is skipped and
    // the answer is nothing.
    const qsizetype asked = std::min<qsizetype>(candidates->size(), coverRequests);
    for (qsizetype index = 0; index < asked; ++index) {
        const MusicBrainzAnswers::Candidate& candidate = candidates->at(index);
        QUrl coverAddress = coverArtOrigin_;
        coverAddress.setPath(u"/release-group/"_s + candidate.groupId);
        Task<Outcome<std::optional<QByteArray>>> covering = request(coverAddress, deadline, token);
        const Outcome<std::optional<QByteArray>> cover = co_await covering;
        if (!cover)
            co_return cover.propagate<std::optional<RadioTrack>>();
        // The release group has no cover entry, so the next candidate is tried.
        if (!*cover)
            continue;
        const Outcome<std::optional<QUrl>> chosen =
            MusicBrainzAnswers::chooseCover(**cover, coverArtOrigin_);
        if (!chosen)
            co_return chosen.failure();
        if (!*chosen)
            continue;
        RadioTrack answer;
        answer.title = track.title;
        answer.artist = track.artist;
        // The station's own album wins; the release group title only fills a gap.
        answer.album = track.album ? track.album : candidate.groupTitle;
        answer.artworkUrl = **chosen;
        co_return Answer(answer);
    }
    co_return std::optional<RadioTrack>();
}

Task<Outcome<std::optional<QByteArray>>> MusicBrainzArtwork::request(QUrl url, double deadline,
                                                                     CancelToken token) {
    const double remaining = deadline - clock_.now();
    if (remaining <= 0)
        co_return Failure::url(UrlError::timedOut, u"The MusicBrainz lookup ran out of time."_s);
    // Each request waits at most the shorter of the time left and requestTimeout; with 3 s left
    // that is 3 s.
    HttpRequest request(url, std::min(remaining, requestTimeout));
    request.setHeader("User-Agent", userAgent);
    request.setHeader("Accept", "application/json");
    Task<Outcome<HttpBody>> fetching = fetch_(std::move(request), maximumBodyBytes, token);
    const Outcome<HttpBody> answer = co_await fetching;
    // The token is checked too, so a fetch that finishes after cancellation still ends as
    // Cancelled.
    if (answer.cancelled() || token.isCancelled())
        co_return Cancelled{};
    if (answer.failed()) {
        if (answer.failure().isUrl(UrlError::dataLengthExceedsMaximum))
            co_return Failure::url(UrlError::badServerResponse, answer.failure().message);
        co_return answer.failure();
    }
    const HttpResponse& response = answer->response;
    // The scheme is judged on the final URL after any redirects.
    if (!response.isHTTP || response.finalUrl.scheme() != "https"_L1)
        co_return Failure::url(UrlError::badServerResponse, url.toString());
    // This is checked before the status test so a missing resource yields nothing instead of a
    // failure.
    if (response.status == 404)
        co_return std::optional<QByteArray>();
    const QString host = response.finalUrl.host().toLower();
    // Only answers to MusicBrainz itself, judged by the requested host, start the pause. A 429 at
    // now = 50 blocks searches until 110, so a later lookup with an earlier deadline fails at the
    // wait.
    if ((response.status == 503 || response.status == 429) &&
        url.host().toLower() == musicBrainzOrigin_.host().toLower())
        nextRequest_ = clock_.now() + overloadPause;
    if (response.status != 200 || answer->data.size() > maximumBodyBytes ||
        !MusicBrainzAnswers::isServiceHost(host, musicBrainzOrigin_, coverArtOrigin_))
        co_return Failure::url(UrlError::badServerResponse,
                               u"MusicBrainz answered with status %1."_s.arg(response.status));
    co_return std::optional<QByteArray>(answer->data);
}

}  // namespace orvanta
