/*
 * Queries the public station directory over HTTPS, trying its servers in turn. knownServers finds
 * the server origins once through DirectoryServers and caches the HTTPS ones in origins_. search
 * walks that list from current_, remembers the server that answered, and clears the cache when
 * every server fails, so the next search looks them up again. askServer sends one request and
 * refuses non-200 statuses, answers that ended off HTTPS and undecodable bodies. reportClick sends
 * a request to the current server on the client's own lifetime token.
 */
#include "directory/DirectoryClient.h"

#include "platform/Failure.h"

// Messages at info level and above are shown by default; debug messages are off.
Q_LOGGING_CATEGORY(lcDirectory, "com.orvanta.radio.Directory", QtInfoMsg)

namespace orvanta {

namespace {

using namespace Qt::StringLiterals;

// The click report's answer is a small JSON object nobody reads.
constexpr qint64 clickAnswerBytes = 16 * 1024;

HttpRequest directoryRequest(const QUrl& url) {
    HttpRequest request(url, DirectoryClient::requestTimeout);
    request.setHeader("User-Agent", DirectoryClient::userAgent());
    request.setHeader("Accept", "application/json");
    return request;
}

// The scheme is compared without case, so "HTTPS" passes, while an address with an empty host
// fails.
bool isHttps(const QUrl& url) {
    return url.scheme().compare("https"_L1, Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

}  // namespace

QByteArray DirectoryClient::userAgent() {
#ifdef ORVANTA_VERSION
    return QByteArrayLiteral("OrvantaRadio/" ORVANTA_VERSION);
#else
    return QByteArrayLiteral("OrvantaRadio");
#endif
}

DirectoryClient::DirectoryClient(HttpFetch fetch, std::unique_ptr<DirectoryServers> servers)
    : fetch_(std::move(fetch)), servers_(std::move(servers)) {}

// Ends the lifetime in the body, before fetch_ and servers_ are destroyed.
DirectoryClient::~DirectoryClient() {
    lifetime_.end();
}

// current_ stays a valid index whenever origins_ is non-empty: it is reset to 0 with each new list
// and otherwise set only from indexOf.
std::optional<QUrl> DirectoryClient::currentServer() const {
    if (origins_.isEmpty())
        return std::nullopt;
    return origins_.at(current_);
}

// A cached list is returned without a new lookup. A failure or cancellation from find is passed on
// unchanged. Non-HTTPS origins are dropped, and none left gives cannotFindHost, so a successful
// list is never empty.
Task<Outcome<QList<QUrl>>> DirectoryClient::knownServers(CancelToken token) {
    co_await tieTo(lifetime_);
    if (!origins_.isEmpty())
        co_return origins_;
    Task<Outcome<QList<QUrl>>> finding = servers_->find(token);
    Outcome<QList<QUrl>> found = co_await finding;
    if (!found)
        co_return found;
    QList<QUrl> usable;
    for (const QUrl& origin : *found) {
        if (isHttps(origin))
            usable.append(origin);
        else
            qCWarning(lcDirectory).noquote()
                << "A directory server that is not HTTPS is skipped:" << origin.toString();
    }
    if (usable.isEmpty())
        co_return Failure::url(UrlError::cannotFindHost, u"No HTTPS directory server."_s);
    origins_ = usable;
    current_ = 0;
    co_return origins_;
}

// The servers are tried in a rotation from current_: with 3 servers and current_ 2, the order is
// 2, 0, 1. Because every successful list has at least one server, last is set whenever the loop
// ends without an answer. Cancellation returns at once, without trying the others or clearing the
// list.
Task<Outcome<QList<DirectoryStation>>> DirectoryClient::search(DirectoryQuery query,
                                                               CancelToken token) {
    co_await tieTo(lifetime_);
    Task<Outcome<QList<QUrl>>> finding = knownServers(token);
    const Outcome<QList<QUrl>> servers = co_await finding;
    if (!servers)
        co_return servers.propagate<QList<DirectoryStation>>();

    const qsizetype count = servers->size();
    const qsizetype first = current_;
    std::optional<Failure> last;
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype index = (first + step) % count;
        const QUrl origin = servers->at(index);
        Task<Outcome<QList<DirectoryStation>>> asking = askServer(origin, query, token);
        Outcome<QList<DirectoryStation>> answer = co_await asking;
        if (answer.cancelled())
            co_return Cancelled{};
        if (answer) {
            // The list may have been found again meanwhile; keep to it.
            if (const qsizetype at = origins_.indexOf(origin); at >= 0)
                current_ = at;
            co_return answer;
        }
        qCInfo(lcDirectory).noquote() << "The directory server" << origin.toString()
                                      << "failed:" << answer.failure().describe();
        last = answer.failure();
    }
    // Every server failed: find them again next time, they may have moved.
    origins_.clear();
    current_ = 0;
    co_return *last;
}

// Transport failures and cancellation are passed on unchanged. An empty finalUrl is accepted. A
// decoding failure keeps its message but is reclassified as cannotParseResponse.
Task<Outcome<QList<DirectoryStation>>> DirectoryClient::askServer(QUrl origin, DirectoryQuery query,
                                                                  CancelToken token) {
    Task<Outcome<HttpBody>> fetching =
        fetch_(directoryRequest(DirectoryAnswer::searchUrl(origin, query)),
               DirectoryAnswer::maximumBodyBytes, token);
    const Outcome<HttpBody> body = co_await fetching;
    if (!body)
        co_return body.propagate<QList<DirectoryStation>>();
    const HttpResponse& response = body->response;
    if (response.status != 200)
        co_return Failure::url(UrlError::badServerResponse,
                               u"The directory answered with status %1."_s.arg(response.status));
    if (!response.finalUrl.isEmpty() && !isHttps(response.finalUrl))
        co_return Failure::url(UrlError::badServerResponse,
                               u"The directory's answer came over plain HTTP."_s);
    Outcome<QList<DirectoryStation>> stations = DirectoryAnswer::decodeStations(body->data);
    if (stations.failed())
        co_return Failure::url(UrlError::cannotParseResponse, stations.failure().message);
    co_return stations;
}

// Uses the lifetime's token, not a caller's, so the report runs until the client ends. Nothing is
// sent before any server is known or for an empty id, and every outcome ends in Done.
Task<Done> DirectoryClient::reportClick(QString stationUuid) {
    co_await tieTo(lifetime_);
    const std::optional<QUrl> origin = currentServer();
    if (!origin || stationUuid.isEmpty())
        co_return Done{};
    Task<Outcome<HttpBody>> fetching =
        fetch_(directoryRequest(DirectoryAnswer::clickUrl(*origin, stationUuid)), clickAnswerBytes,
               lifetime_.token());
    const Outcome<HttpBody> answer = co_await fetching;
    if (answer.failed())
        qCInfo(lcDirectory).noquote()
            << "The directory did not take the click:" << answer.failure().describe();
    else if (answer && answer->response.status != 200)
        qCInfo(lcDirectory).noquote()
            << "The directory did not take the click: status" << answer->response.status;
    co_return Done{};
}

}  // namespace orvanta
