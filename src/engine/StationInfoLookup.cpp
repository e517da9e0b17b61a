// Station info discovery: the genre and logo of a personal station's stream,
// from its response head, the station-details service and its web site.

#include "engine/HtmlIconLinks.h"
#include "engine/StationInfoRules.h"
#include "engine/StreamProbe.h"
#include "nowplaying/RadioMetadataText.h"

#include <memory>

namespace orvanta {

namespace {

std::optional<QString> announcedGenre(const StreamCheckResult& checked) {
    return normalizeGenre(checked.genre, RadioMetadataText::clean);
}

}  // namespace

// Each public entry point passes the probe's stored session and clock to a static coroutine, so
// the running task never touches the probe object itself.
Task<Outcome<StationGenreEntry>> StreamProbe::stationInfo(WebUrl url, CancelToken token) const {
    return stationInfoWith(session_, clock_, std::move(url), std::move(token));
}

Task<Outcome<StationGenreEntry>> StreamProbe::stationInfo(StreamCheckResult checked,
                                                          CancelToken token) const {
    return discoverWith(session_, clock_, std::move(checked), std::move(token));
}

Task<Outcome<std::optional<QString>>> StreamProbe::streamGenre(WebUrl url,
                                                               CancelToken token) const {
    return streamGenreWith(session_, clock_, std::move(url), std::move(token));
}

// The stream check runs first. Its failure or cancellation is returned unchanged except for the
// value type, and only a passing check goes on to discovery.
Task<Outcome<StationGenreEntry>> StreamProbe::stationInfoWith(HttpSession* session,
                                                              const Clock* clock, WebUrl url,
                                                              CancelToken token) {
    const Outcome<StreamCheckResult> checked = co_await checkWith(session, clock, url, token);
    if (!checked)
        co_return checked.propagate<StationGenreEntry>();
    co_return co_await discoverWith(session, clock, *checked, token);
}

Task<Outcome<std::optional<QString>>> StreamProbe::streamGenreWith(HttpSession* session,
                                                                   const Clock* clock, WebUrl url,
                                                                   CancelToken token) {
    const Outcome<StreamCheckResult> checked = co_await checkWith(session, clock, url, token);
    if (!checked)
        co_return checked.propagate<std::optional<QString>>();
    // Only the announced genre is returned, and no logo request is made. It is normalised the same
    // way discovery does it, through announcedGenre.
    co_return announcedGenre(*checked);
}

Task<Outcome<LimitedBody>> StreamProbe::fetchLimited(QUrl address, QByteArray acceptedType,
                                                     qint64 byteLimit, CancelToken token) const {
    return fetchLimitedWith(session_, std::move(address), std::move(acceptedType), byteLimit,
                            std::move(token));
}

Task<Outcome<std::optional<WebUrl>>> StreamProbe::stationDetailsLogo(QString slug, WebUrl stream,
                                                                     CancelToken token) const {
    return stationDetailsLogoWith(session_, std::move(slug), std::move(stream), std::move(token));
}

Task<Outcome<std::optional<WebUrl>>> StreamProbe::websiteIcon(WebUrl site,
                                                              CancelToken token) const {
    return websiteIconWith(session_, std::move(site), std::move(token));
}

// Logo sources are tried in a fixed order until one gives an address: the stream's own logo
// headers, then the station-details service for known broadcaster streams, then the icon of the
// site named by "icy-url". A cancellation ends discovery at once. Any other failure of a later
// step only leaves the logo empty and moves on.
Task<Outcome<StationGenreEntry>> StreamProbe::discoverWith(HttpSession* session, const Clock* clock,
                                                           StreamCheckResult checked,
                                                           CancelToken token) {
    std::optional<WebUrl> logo = headerLogo(checked.headers, checked.finalUrl);
    if (!logo) {
        // A slug exists only for the broadcaster's known stream paths, so other stations never
        // reach the service.
        if (const std::optional<QString> slug = stationDetailsSlug(checked.address)) {
            const Outcome<std::optional<WebUrl>> found =
                co_await stationDetailsLogoWith(session, *slug, checked.address, token);
            if (found.cancelled())
                co_return Cancelled{};
            // A service answer that does not fit the stream is still ok but empty, so the site
            // icon is tried next.
            if (found.ok())
                logo = *found;
        }
    }
    if (!logo) {
        // The header text is read through a temporary HttpResponse holding the checked headers, as
        // headerLogo also does.
        HttpResponse head;
        head.headers = checked.headers;
        // No base is given here, so a relative "icy-url" stays relative and is refused. Only an
        // absolute HTTPS address with a host is fetched.
        if (const std::optional<WebUrl> site = webAddress(head.headerText("icy-url"))) {
            const Outcome<std::optional<WebUrl>> found =
                co_await websiteIconWith(session, *site, token);
            if (found.cancelled())
                co_return Cancelled{};
            if (found.ok())
                logo = *found;
        }
    }
    // The header-only path awaits nothing, so a cancellation made before it is caught here.
    if (token.isCancelled())
        co_return Cancelled{};
    StationGenreEntry entry;
    entry.genre = announcedGenre(checked);
    // The time comes from the injected clock, not from the system time directly.
    entry.checkedAt = clock->wallNow();
    entry.logoURL = std::move(logo);
    // This flag is set even when no logo was found, so it records that the lookup ran, not that it
    // found something.
    entry.checkedLogo = true;
    co_return entry;
}

Task<Outcome<LimitedBody>> StreamProbe::fetchLimitedWith(HttpSession* session, QUrl address,
                                                         QByteArray acceptedType, qint64 byteLimit,
                                                         CancelToken token) {
    // An already cancelled token opens no connection.
    if (token.isCancelled())
        co_return Cancelled{};
    // Discovery requests use the shorter discoveryTimeoutSeconds (5 s) instead of the check's 10
    // s.
    HttpRequest request(std::move(address), discoveryTimeoutSeconds);
    request.setHeader("User-Agent", "OrvantaRadio/1.2");
    request.setHeader("Accept", acceptedType);
    std::unique_ptr<HttpStream> stream = session->openStream(request);
    const Outcome<HttpResponse> head = co_await stream->response(token);
    if (!head)
        co_return head.propagate<LimitedBody>();
    // The scheme is judged on the address after redirects. An HTTPS address that redirects to
    // plain HTTP is refused, and so is an invalid final address.
    const bool secure =
        head->finalUrl.isValid() && head->finalUrl.scheme().toLower() == QLatin1StringView("https");
    if (!head->isHTTP || head->status != 200 || !secure)
        co_return Failure::url(UrlError::badServerResponse);
    LimitedBody body{QByteArray(), head->finalUrl};
    // Each read asks only for the remaining allowance. With a limit of 131072 and 100000 bytes
    // read, the next read asks for 31072. An empty piece means the body has ended.
    while (body.data.size() < byteLimit) {
        const Outcome<std::optional<QByteArray>> piece =
            co_await stream->read(token, byteLimit - body.data.size());
        if (!piece)
            co_return piece.propagate<LimitedBody>();
        if (!*piece)
            break;
        body.data += **piece;
    }
    // An oversized page is cut rather than refused: its head is what counts.
    stream->cancel();
    body.data.truncate(byteLimit);
    co_return body;
}

Task<Outcome<std::optional<WebUrl>>> StreamProbe::stationDetailsLogoWith(HttpSession* session,
                                                                         QString slug,
                                                                         WebUrl stream,
                                                                         CancelToken token) {
    const Outcome<LimitedBody> answer = co_await fetchLimitedWith(
        session, stationDetailsAddress(slug), "application/json", stationDetailsByteLimit, token);
    if (!answer)
        co_return answer.propagate<std::optional<WebUrl>>();
    const Outcome<StationDetailsChannel> channel = decodeStationDetailsChannel(answer->data);
    // An answer that cannot be decoded gives no logo rather than an error. Transport failures are
    // still passed on.
    if (!channel)
        co_return std::optional<WebUrl>();
    co_return stationDetailsImage(*channel, stream);
}

Task<Outcome<std::optional<WebUrl>>> StreamProbe::websiteIconWith(HttpSession* session, WebUrl site,
                                                                  CancelToken token) {
    const Outcome<LimitedBody> page =
        co_await fetchLimitedWith(session, site.toQUrl(), "text/html", webPageByteLimit, token);
    if (!page)
        co_return page.propagate<std::optional<WebUrl>>();
    // The page is read as UTF-8, and its icon links are resolved against the address it was
    // finally served from.
    const QString html = QString::fromUtf8(page->data);
    co_return htmlIconLink(html, page->finalUrl);
}

}  // namespace orvanta
