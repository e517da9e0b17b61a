#pragma once

#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/HttpSession.h"
#include "platform/HttpTypes.h"
#include "platform/Outcome.h"
#include "platform/Task.h"
#include "stations/StationGenreEntry.h"
#include "stations/WebUrl.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// What a stream check learnt from a stream's response head.
struct StreamCheckResult {
    WebUrl address;                // the address that answered; `resolve`'s address to play
    QUrl finalUrl;                 // after redirects
    int status = 0;                // the HTTP status, 2xx
    QString mimeType;              // lower-cased, without parameters
    std::optional<QString> genre;  // "icy-genre" as the server sent it
    HttpHeaders headers;           // the whole head, for the station logo headers

    friend bool operator==(const StreamCheckResult&, const StreamCheckResult&) = default;
};

// A page or answer read up to a byte limit, and where it came from.
struct LimitedBody {
    QByteArray data;
    QUrl finalUrl;
};

// The header-only check of a stream address before it is played or asked for
// its station details: one GET whose transfer is cancelled as soon as the
// response head is in, so a live stream costs a few bytes.
//
// Failures: an answer outside 2xx, a 2xx answer that is not audio or a
// playlist, or one that ended up on a plain-HTTP address, fail with a
// StreamResponseError (the latter two as status 415); transport failures
// (time-outs, TLS) are passed on unchanged; cancellation is Cancelled.
//
// On top of the check, the discovery of a station's genre and logo for the
// station list (StationInfoLookup.cpp, its rules in StationInfoRules.h and
// HtmlIconLinks.h).
//
// Stateless: the probe may be dropped while its checks run, but the session
// and the clock must outlive them. Used on the session's thread.
class StreamProbe {
public:
    explicit StreamProbe(HttpSession& session = HttpSession::shared(),
                         const Clock& clock = Clock::system())
        : session_(&session), clock_(&clock) {}

    static constexpr double timeoutSeconds = 10.0;

    Task<Outcome<StreamCheckResult>> check(WebUrl url, CancelToken token = {}) const;

    // Checks the canonical form of `url`. A catalog programme whose plain
    // address answers 404, 405 or 415 is checked once more at its ".mp3"
    // address; the result's address is the one that passed.
    Task<Outcome<StreamCheckResult>> resolve(WebUrl url, CancelToken token = {}) const;

    // Station info discovery: the stream's genre and logo. Fails only when
    // the stream check fails; every later step fails soft (no logo).
    // Cancellation is always Cancelled.
    Task<Outcome<StationGenreEntry>> stationInfo(WebUrl url, CancelToken token = {}) const;
    // The same after a check that has already passed on `checked`.
    Task<Outcome<StationGenreEntry>> stationInfo(StreamCheckResult checked,
                                                 CancelToken token = {}) const;
    // Only the genre the stream announces ("icy-genre", normalised).
    Task<Outcome<std::optional<QString>>> streamGenre(WebUrl url, CancelToken token = {}) const;

    // The steps of the discovery, each bounded in time and size.
    static constexpr double discoveryTimeoutSeconds = 5.0;
    static constexpr qint64 stationDetailsByteLimit = 131072;
    static constexpr qint64 webPageByteLimit = 163840;

    // A GET of at most `byteLimit` body bytes (a longer body is cut there):
    // only an HTTP 200 answer that ends on an HTTPS address counts, anything
    // else fails with badServerResponse.
    Task<Outcome<LimitedBody>> fetchLimited(QUrl address, QByteArray acceptedType, qint64 byteLimit,
                                            CancelToken token = {}) const;
    // The logo the station-details service gives for `slug`'s stream; none
    // when its answer does not fit the stream.
    Task<Outcome<std::optional<WebUrl>>> stationDetailsLogo(QString slug, WebUrl stream,
                                                            CancelToken token = {}) const;
    // The touch icon or icon a station's web page links to.
    Task<Outcome<std::optional<WebUrl>>> websiteIcon(WebUrl site, CancelToken token = {}) const;

    // The check's request and its judgement of a response head, without I/O.
    static HttpRequest request(const WebUrl& url);
    static Outcome<StreamCheckResult> judge(const WebUrl& url, const HttpResponse& response,
                                            const QDateTime& now);

private:
    static Task<Outcome<StreamCheckResult>> checkWith(HttpSession* session, const Clock* clock,
                                                      WebUrl url, CancelToken token);
    static Task<Outcome<StreamCheckResult>> resolveWith(HttpSession* session, const Clock* clock,
                                                        WebUrl url, CancelToken token);

    static Task<Outcome<StationGenreEntry>> stationInfoWith(HttpSession* session,
                                                            const Clock* clock, WebUrl url,
                                                            CancelToken token);
    static Task<Outcome<std::optional<QString>>> streamGenreWith(HttpSession* session,
                                                                 const Clock* clock, WebUrl url,
                                                                 CancelToken token);
    static Task<Outcome<StationGenreEntry>> discoverWith(HttpSession* session, const Clock* clock,
                                                         StreamCheckResult checked,
                                                         CancelToken token);
    static Task<Outcome<LimitedBody>> fetchLimitedWith(HttpSession* session, QUrl address,
                                                       QByteArray acceptedType, qint64 byteLimit,
                                                       CancelToken token);
    static Task<Outcome<std::optional<WebUrl>>> stationDetailsLogoWith(HttpSession* session,
                                                                       QString slug, WebUrl stream,
                                                                       CancelToken token);
    static Task<Outcome<std::optional<WebUrl>>> websiteIconWith(HttpSession* session, WebUrl site,
                                                                CancelToken token);

    HttpSession* session_;
    const Clock* clock_;
};

}  // namespace orvanta
