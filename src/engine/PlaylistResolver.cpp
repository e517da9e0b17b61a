/*
 * Turns a station address into an HTTPS stream address by following PLS, M3U or XSPF playlists in
 * coroutines. streamForWith first runs the header-only StreamProbe and, when its answer is not a
 * playlist, returns that address after a single request. Otherwise, or when the probe refused the
 * answer with status 415, it calls resolveWith. resolveWith opens the address, classifies the
 * answer by media type and path, reads a bounded body, parses it and recurses depth-first into
 * each acceptable entry, returning the first success. Failures travel as Outcome values, and
 * cancellation is checked after the awaits.
 */
#include "engine/PlaylistResolver.h"

#include "engine/StreamProbe.h"
#include "engine/StreamResponseError.h"
#include "platform/Logging.h"
#include "stations/PersonalStation.h"
#include "stations/Playlist.h"

#include <memory>
#include <optional>
#include <variant>

namespace orvanta {

namespace {

// Used only for answers that are not a playlist format: such an answer must carry an audio type or
// one of the two HLS playlist types to count as a stream.
bool isPlayableMediaType(const QString& type) {
    return type.startsWith(QLatin1String("audio/")) ||
           type == QLatin1String("application/vnd.apple.mpegurl") ||
           type == QLatin1String("application/x-mpegurl");
}

bool isHttps(const QUrl& url) {
    // The scheme is compared case-insensitively, and an invalid URL never counts as HTTPS.
    return url.isValid() && url.scheme().toLower() == QLatin1String("https");
}

HttpRequest playlistRequest(const WebUrl& address) {
    HttpRequest request(address.toQUrl(), PlaylistResolver::timeoutSeconds);
    // Ignores any cached copy, so each resolution reads the server's current answer.
    request.cachePolicy = CachePolicy::reloadIgnoringCache;
    request.setHeader("Accept",
                      "audio/*, application/vnd.apple.mpegurl, application/x-mpegurl, "
                      "application/xspf+xml, text/plain;q=0.5, */*;q=0.1");
    return request;
}

// An entry as the listener's own address would be taken: https only, no
// credentials, no fragment. Plain HTTP is told apart for the refusal.
struct EntryCheck {
    std::optional<WebUrl> address;
    bool plainHttp = false;
};

// Runs the entry through the same validation as an address the listener types. On refusal it also
// reports whether the scheme was http, so that a playlist holding only plain-HTTP entries can be
// refused with the validation failure.
EntryCheck checkEntry(const QString& text) {
    const auto checked = PersonalStation::validated(QStringLiteral("entry"), text);
    if (const auto* station = std::get_if<PersonalStation>(&checked))
        return EntryCheck{station->url, false};
    const std::optional<UrlComponents> parts = UrlComponents::parse(text);
    const bool plain =
        parts && parts->scheme && parts->scheme->compare(u"http", Qt::CaseInsensitive) == 0;
    return EntryCheck{std::nullopt, plain};
}

}  // namespace

// Every code gets a fixed listener message in the playlist domain and no further detail; the depth
// and size texts correspond to maximumDepth (3) and byteLimit (65536).
Failure PlaylistFailure::make(Code code) {
    QString message;
    switch (code) {
        case tooDeep:
            message = QStringLiteral("Плейлист вкладено надто глибоко: більше трьох рівнів.");
            break;
        case tooLarge:
            message = QStringLiteral("Плейлист завеликий: понад 64 КіБ.");
            break;
        case noStream:
            message = QStringLiteral("У плейлисті немає потоку, який можна відтворити.");
            break;
        case unreadable:
            message = QStringLiteral("Не вдалося прочитати плейлист.");
            break;
    }
    return Failure{domain, code, message, std::nullopt};
}

// Both entry points pass the stored pointers to static coroutines, so a running task never touches
// the resolver object itself.
Task<Outcome<ResolvedStream>> PlaylistResolver::streamFor(WebUrl address, CancelToken token) const {
    return streamForWith(session_, clock_, std::move(address), std::move(token));
}

Task<Outcome<ResolvedStream>> PlaylistResolver::resolve(WebUrl address, CancelToken token) const {
    return resolveWith(session_, clock_, std::move(address), 0, std::move(token));
}

Task<Outcome<ResolvedStream>> PlaylistResolver::streamForWith(HttpSession* session,
                                                              const Clock* clock, WebUrl address,
                                                              CancelToken token) {
    // A plain stream costs one request, as before playlists were followed:
    // only an answer that is, or may be, a playlist is opened again.
    const StreamProbe probe(*session, *clock);
    const Outcome<StreamCheckResult> checked = co_await probe.resolve(address, token);
    if (checked.cancelled())
        co_return Cancelled{};
    // The probe passed and neither the type nor the path marks a playlist, so the probe's address
    // plays without a second request.
    if (checked.ok() &&
        !Playlist::formatOfAnswer(checked->mimeType, checked->finalUrl.path(QUrl::FullyEncoded)))
        co_return ResolvedStream{checked->address, false};
    if (checked.failed()) {
        // Only a 2xx answer of the wrong type ("text/plain") may be a playlist.
        const std::optional<StreamResponseError> refusal =
            StreamResponseError::from(checked.failure());
        // Any other failure, such as a different status or a network error, is final.
        if (!refusal || refusal->status != 415)
            co_return checked.failure();
    }
    // After a successful probe the address it settled on is reopened; after a 415 refusal, the
    // original address is.
    const WebUrl opened = checked.ok() ? checked->address : address;
    Outcome<ResolvedStream> resolved = co_await resolveWith(session, clock, opened, 0, token);
    // Example: the probe refuses a text/plain answer with 415, and resolveWith also finds no
    // playlist format and refuses with 415. The probe's failure is returned rather than the second
    // one.
    if (resolved.failed() && checked.failed()) {
        const std::optional<StreamResponseError> refusal =
            StreamResponseError::from(resolved.failure());
        // Not a playlist either: the stream check's verdict stands.
        if (refusal && refusal->status == 415)
            co_return checked.failure();
    }
    co_return resolved;
}

Task<Outcome<ResolvedStream>> PlaylistResolver::resolveWith(HttpSession* session,
                                                            const Clock* clock, WebUrl address,
                                                            int depth, CancelToken token) {
    // depth is 0 for the address itself and grows by one for each playlist entry followed.
    if (token.isCancelled())
        co_return Cancelled{};
    std::unique_ptr<HttpStream> stream = session->openStream(playlistRequest(address));
    const Outcome<HttpResponse> head = co_await stream->response(token);
    if (token.isCancelled())
        co_return Cancelled{};
    if (!head)
        co_return head.propagate<ResolvedStream>();
    if (!head->isHTTP)
        co_return Failure::url(UrlError::badServerResponse);
    // For a non-2xx status, the status and any Retry-After (parsed against wall time) go into a
    // StreamResponseError.
    if (head->status < 200 || head->status > 299) {
        co_return StreamResponseError{
            head->status, parseRetryAfter(head->headerText("Retry-After"), clock->wallNow())}
            .toFailure();
    }
    const QString type = head->mimeType();
    const std::optional<PlaylistFormat> format =
        Playlist::formatOfAnswer(type, head->finalUrl.path(QUrl::FullyEncoded));
    // A final address that is not HTTPS, or an answer that is neither a playlist nor a playable
    // type, is refused as 415, which streamForWith reads as "not a playlist".
    if (!isHttps(head->finalUrl) || (!format && !isPlayableMediaType(type))) {
        stream->cancel();
        co_return StreamResponseError{415, std::nullopt}.toFailure();
    }
    if (!format) {
        stream->cancel();
        // A stream answer is returned unread; fromPlaylist is true only when it was reached
        // through an entry.
        co_return ResolvedStream{address, depth > 0};
    }
    // Checked before the body is read: a playlist at depth 3, the fourth nested level, is refused
    // without reading it.
    if (depth >= maximumDepth) {
        stream->cancel();
        co_return PlaylistFailure::make(PlaylistFailure::tooDeep);
    }

    // One byte past the limit tells an oversized playlist from one that
    // fills it exactly.
    QByteArray body;
    // Each read asks for at most the bytes left up to byteLimit + 1. For example, with 65,000
    // bytes read, the next request is for 537. The loop ends at end of stream (an empty optional)
    // or once the body exceeds byteLimit.
    while (body.size() <= byteLimit) {
        const Outcome<std::optional<QByteArray>> piece =
            co_await stream->read(token, byteLimit + 1 - body.size());
        if (!piece)
            co_return piece.propagate<ResolvedStream>();
        if (!*piece)
            break;
        body += **piece;
    }
    stream->cancel();
    if (body.size() > byteLimit)
        co_return PlaylistFailure::make(PlaylistFailure::tooLarge);
    // An HLS M3U is itself the stream, so its entries are not followed.
    if (*format == PlaylistFormat::m3u && Playlist::isHls(body))
        co_return ResolvedStream{address, depth > 0};

    const Outcome<QList<PlaylistEntry>> entries = Playlist::parse(*format, body);
    if (!entries) {
        qCInfo(lcPlayback).noquote() << "The playlist" << address.text()
                                     << "cannot be read:" << entries.failure().describe();
        co_return PlaylistFailure::make(PlaylistFailure::unreadable);
    }
    std::optional<Failure> firstFailure;
    bool sawPlainHttp = false;
    for (const PlaylistEntry& entry : *entries) {
        // Entry locations are taken relative to the playlist's final, post-redirect address, and
        // entries without a usable address are skipped.
        const std::optional<QString> text = Playlist::entryAddress(entry.location, head->finalUrl);
        if (!text)
            continue;
        const EntryCheck checked = checkEntry(*text);
        if (!checked.address) {
            sawPlainHttp = sawPlainHttp || checked.plainHttp;
            continue;
        }
        // Depth-first: the first entry that resolves wins, and later entries are never requested.
        const Outcome<ResolvedStream> found =
            co_await resolveWith(session, clock, *checked.address, depth + 1, token);
        // Cancellation ends the walk even when the nested call returned some other outcome.
        if (found.cancelled() || token.isCancelled())
            co_return Cancelled{};
        if (found.ok())
            co_return ResolvedStream{found->stream, true};
        qCInfo(lcPlayback).noquote() << "The playlist entry" << checked.address->text()
                                     << "was passed over:" << found.failure().describe();
        // Only the first entry failure is kept; it is returned when no entry succeeds.
        if (!firstFailure)
            firstFailure = found.failure();
    }
    // Order of precedence: an entry's failure, then the plain-HTTP refusal, then noStream.
    if (firstFailure)
        co_return *firstFailure;
    if (sawPlainHttp)
        co_return PersonalStation::failure(PersonalStation::ValidationError::address);
    co_return PlaylistFailure::make(PlaylistFailure::noStream);
}

}  // namespace orvanta
