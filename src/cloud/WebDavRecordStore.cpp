/*
 * Keeps the station library archive as one file on a WebDAV server and turns the server's HTTP
 * answers into cloud failures. Every request is built by request(), which adds Basic credentials
 * and skips the cache, and goes through send(), which refuses unacceptable addresses and maps
 * transport failures. prepare creates the two nested collections, fetchTag reads the file's ETag
 * by PROPFIND, fetchRecord GETs the archive with its ETag, and save PUTs it on the condition of
 * the tag it was based on. Only strong ETags count as change tags; a weak or missing one fails
 * with serverRejectedRequest.
 */
#include "cloud/WebDavRecordStore.h"

#include "cloud/CloudErrors.h"
#include "cloud/StationLibraryArchive.h"

#include <QHostAddress>
#include <QXmlStreamReader>

namespace orvanta {

namespace {

// Answers other than the archive itself are small; anything longer is not
// what a WebDAV server sends for these requests.
constexpr qint64 maximumAnswerBytes = 256 * 1024;
constexpr double requestTimeoutSeconds = 60.0;

// Asks for the getetag property alone, so the multistatus answer names just that one property.
const QByteArray propfindBody = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/></D:prop></D:propfind>");

// Appends a name to the folder's path, adding a slash only when the path lacks one: "/dav" and
// "/dav/" both give "/dav/OrvantaRadio/". Names that end in a slash let the next call append
// directly. Scheme, host, port and query are kept from the folder.
QUrl child(const QUrl& folder, const QString& name) {
    QUrl url = folder;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + name);
    return url;
}

// Reads Retry-After in its two forms. "120" gives 120 seconds and "-5" gives none. A date is
// parsed as RFC 2822 and measured from now: 30 seconds ahead gives 30, and a past date is clamped
// to 0.
std::optional<double> retryAfterSeconds(const HttpResponse& response, const QDateTime& now) {
    const std::optional<QByteArray> value = response.header("Retry-After");
    if (!value)
        return std::nullopt;
    bool isNumber = false;
    const double seconds = value->trimmed().toDouble(&isNumber);
    if (isNumber)
        return seconds >= 0 ? std::optional<double>(seconds) : std::nullopt;
    const QDateTime date =
        QDateTime::fromString(QString::fromLatin1(value->trimmed()), Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    return std::max(0.0, static_cast<double>(now.secsTo(date)));
}

enum class Target { record, collection };

// The target decides what 404 means: a missing record file is unknownItem, a missing collection
// zoneNotFound. 409 is the WebDAV answer to MKCOL when a parent collection is missing. 412 comes
// from a failed If-Match or If-None-Match precondition. Only 429 and 502 to 504 carry a retry
// delay.
Failure failureOfStatus(const HttpResponse& response, Target target, const QDateTime& now) {
    const int status = response.status;
    const QString detail = QStringLiteral("HTTP %1").arg(status);
    switch (status) {
        case 401:
        case 403:
            return cloudFailure(CloudError::notAuthenticated, detail);
        case 404:
            return cloudFailure(
                target == Target::record ? CloudError::unknownItem : CloudError::zoneNotFound,
                detail);
        case 409:
            return cloudFailure(CloudError::zoneNotFound, detail);
        case 412:
            return cloudFailure(CloudError::serverRecordChanged, detail);
        case 423:
            return cloudFailure(CloudError::zoneBusy, detail);
        case 429:
            return cloudFailure(CloudError::requestRateLimited, detail,
                                retryAfterSeconds(response, now));
        case 502:
        case 503:
        case 504:
            return cloudFailure(CloudError::serviceUnavailable, detail,
                                retryAfterSeconds(response, now));
        default:
            return cloudFailure(CloudError::serverRejectedRequest, detail);
    }
}

// An answer longer than the size limit is classed as a rejection by the server, not as a network
// failure.
Failure failureOfTransport(const Failure& failure) {
    if (failure.isUrl(UrlError::notConnectedToInternet))
        return cloudFailure(CloudError::networkUnavailable, failure.message);
    if (failure.isUrl(UrlError::dataLengthExceedsMaximum))
        return cloudFailure(CloudError::serverRejectedRequest, failure.message);
    return cloudFailure(CloudError::networkFailure, failure.message);
}

// A strong entity tag as sent, quotes included; none for a weak or missing one.
std::optional<QString> strongTag(const std::optional<QString>& value) {
    // Quotes are kept because the tag is later sent back verbatim in If-Match. W/"abc" fails the
    // leading-quote check, and a lone quote fails the length check.
    if (!value)
        return std::nullopt;
    const QString tag = value->trimmed();
    if (tag.size() < 2 || !tag.startsWith(QLatin1Char('"')) || !tag.endsWith(QLatin1Char('"')))
        return std::nullopt;
    return tag;
}

// The weak tag is quoted in the message when there is one.
Failure noStrongTag(const std::optional<QString>& value) {
    return cloudFailure(CloudError::serverRejectedRequest,
                        value ? QStringLiteral("the server gives only a weak ETag %1, so changes "
                                               "cannot be saved safely")
                                    .arg(*value)
                              : QStringLiteral("the server gives no ETag, so changes cannot be "
                                               "saved safely"));
}

}  // namespace

// Only the host is lowercased, so differences in its case give one name while the user keeps its
// case.
QString WebDavAccount::name() const {
    return user + QLatin1Char('@') + folder.host().toLower();
}

bool WebDavAccount::isAcceptableFolder(const QUrl& folder) {
    if (!folder.isValid() || folder.host().isEmpty() || !folder.userInfo().isEmpty() ||
        folder.hasFragment())
        return false;
    const QString scheme = folder.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && QHostAddress(folder.host()).isLoopback();
}

WebDavRecordStore::WebDavRecordStore(HttpSession& session, WebDavAccount account)
    : session_(session), account_(std::move(account)) {}

QUrl WebDavRecordStore::recordUrl() const {
    return child(child(child(account_.folder, QStringLiteral("OrvantaRadio/")),
                       QStringLiteral("PersonalStations/")),
                 QStringLiteral("library-v1.plist"));
}

// Every request reloads from the server, so a tag or archive is never a cached copy. Credentials
// are user:password in UTF-8, base64-encoded.
HttpRequest WebDavRecordStore::request(const QUrl& url, const QByteArray& method) const {
    HttpRequest request(url, requestTimeoutSeconds);
    request.method = method;
    request.cachePolicy = CachePolicy::reloadIgnoringCache;
    request.setHeader(
        "Authorization",
        "Basic " + (account_.user + QLatin1Char(':') + account_.password).toUtf8().toBase64());
    return request;
}

// PROPFIND Depth 0 for the change tag alone.
HttpRequest WebDavRecordStore::tagRequest(const QUrl& url) const {
    HttpRequest propfind = request(url, "PROPFIND");
    propfind.body = propfindBody;
    // Depth 0 limits the answer to the resource itself, not its children.
    propfind.setHeader("Depth", "0");
    propfind.setHeader("Content-Type", "application/xml; charset=utf-8");
    return propfind;
}

// The address is checked again here, so every request URL, not only the account folder, must pass
// isAcceptableFolder. Cancellation passes through as Cancelled. A body with any status is
// returned, and callers judge the status.
Task<Outcome<HttpBody>> WebDavRecordStore::send(HttpRequest request, qint64 maxBytes,
                                                CancelToken token) {
    if (!WebDavAccount::isAcceptableFolder(request.url))
        co_return cloudFailure(CloudError::serverRejectedRequest,
                               QStringLiteral("only https addresses are used"));
    Task<Outcome<HttpBody>> sending = session_.fetch(std::move(request), maxBytes, token);
    Outcome<HttpBody> body = co_await sending;
    if (body.cancelled())
        co_return Cancelled{};
    if (body.failed())
        co_return failureOfTransport(body.failure());
    co_return body;
}

// Any 2xx answer counts as made. Other statuses are mapped as a collection, so 404 and 409 become
// zoneNotFound.
Task<Outcome<Done>> WebDavRecordStore::makeCollection(QUrl url, CancelToken token) {
    Task<Outcome<HttpBody>> sending = send(request(url, "MKCOL"), maximumAnswerBytes, token);
    const Outcome<HttpBody> answer = co_await sending;
    if (!answer.ok())
        co_return answer.propagate<Done>();
    const int status = answer->response.status;
    // 405: the collection is already there.
    if (status == 201 || status == 405 || (status >= 200 && status < 300))
        co_return Done{};
    co_return failureOfStatus(answer->response, Target::collection, session_.clock().wallNow());
}

// The parent must be made first, because MKCOL does not create missing intermediate collections.
// The first failure stops the sequence.
Task<Outcome<Done>> WebDavRecordStore::prepare(CancelToken token) {
    const QUrl container = child(account_.folder, QStringLiteral("OrvantaRadio/"));
    Task<Outcome<Done>> making = makeCollection(container, token);
    const Outcome<Done> made = co_await making;
    if (!made.ok())
        co_return made;
    Task<Outcome<Done>> zone =
        makeCollection(child(container, QStringLiteral("PersonalStations/")), token);
    co_return co_await zone;
}

// Only a 207 multistatus is read; a 404 becomes unknownItem, which marks a record not yet saved.
Task<Outcome<QString>> WebDavRecordStore::fetchTag(CancelToken token) {
    HttpRequest propfind = tagRequest(recordUrl());
    Task<Outcome<HttpBody>> sending = send(std::move(propfind), maximumAnswerBytes, token);
    const Outcome<HttpBody> answer = co_await sending;
    if (!answer.ok())
        co_return answer.propagate<QString>();
    if (answer->response.status != 207)
        co_return failureOfStatus(answer->response, Target::record, session_.clock().wallNow());
    const std::optional<QString> tag = etagOfMultistatus(answer->data);
    if (const std::optional<QString> strong = strongTag(tag))
        co_return *strong;
    co_return noStrongTag(tag);
}

// The limit is 100 × 2,097,152 + 1,048,576 = 210,763,776 bytes. The tag comes from the GET's own
// ETag header, so it belongs to the bytes returned.
Task<Outcome<LibraryRecord>> WebDavRecordStore::fetchRecord(CancelToken token) {
    Task<Outcome<HttpBody>> sending =
        send(request(recordUrl(), "GET"), StationLibraryArchive::maximumArchiveBytes, token);
    const Outcome<HttpBody> answer = co_await sending;
    if (!answer.ok())
        co_return answer.propagate<LibraryRecord>();
    if (answer->response.status != 200)
        co_return failureOfStatus(answer->response, Target::record, session_.clock().wallNow());
    const std::optional<QString> tag = answer->response.headerText("ETag");
    const std::optional<QString> strong = strongTag(tag);
    if (!strong)
        co_return noStrongTag(tag);
    co_return LibraryRecord{*strong, answer->data};
}

// With a tag, If-Match makes the server refuse the PUT with 412 when the file changed since that
// tag. Without one, If-None-Match: * refuses it when the file already exists. The result is the
// new tag, or an empty optional when this save's tag cannot be known.
Task<Outcome<std::optional<QString>>> WebDavRecordStore::save(QByteArray archive,
                                                              std::optional<QString> expectedTag,
                                                              CancelToken token) {
    HttpRequest put = request(recordUrl(), "PUT");
    put.body = archive;
    put.setHeader("Content-Type", "application/octet-stream");
    if (expectedTag)
        put.setHeader("If-Match", expectedTag->toLatin1());
    else
        put.setHeader("If-None-Match", "*");
    Task<Outcome<HttpBody>> sending = send(std::move(put), maximumAnswerBytes, token);
    const Outcome<HttpBody> answer = co_await sending;
    if (!answer.ok())
        co_return answer.propagate<std::optional<QString>>();
    const int status = answer->response.status;
    if (status < 200 || status >= 300)
        co_return failureOfStatus(answer->response, Target::record, session_.clock().wallNow());
    if (const std::optional<QString> tag = strongTag(answer->response.headerText("ETag")))
        co_return tag;
    // No tag in the answer: read the record back. Only when it still holds
    // exactly this archive is its tag the tag of this save; otherwise another
    // computer wrote in between and the next pass must merge that change.
    Task<Outcome<LibraryRecord>> reading = fetchRecord(token);
    const Outcome<LibraryRecord> record = co_await reading;
    // A read-back failure other than cancellation still yields an empty optional, because the PUT
    // itself already succeeded.
    if (record.cancelled())
        co_return Cancelled{};
    if (record.ok() && record->archive == archive)
        co_return std::optional<QString>(record->tag);
    co_return std::optional<QString>();
}

// Mapped as a collection, so a missing folder is zoneNotFound rather than unknownItem.
Task<Outcome<Done>> WebDavRecordStore::checkFolder(CancelToken token) {
    HttpRequest propfind = tagRequest(account_.folder);
    Task<Outcome<HttpBody>> sending = send(std::move(propfind), maximumAnswerBytes, token);
    const Outcome<HttpBody> answer = co_await sending;
    if (!answer.ok())
        co_return answer.propagate<Done>();
    if (answer->response.status != 207)
        co_return failureOfStatus(answer->response, Target::collection, session_.clock().wallNow());
    co_return Done{};
}

// Takes the first getetag element in the DAV: namespace anywhere in the answer; with Depth 0 there
// is one resource. A parse error makes atEnd true and ends the loop with none. The text is
// trimmed, but its quotes stay for strongTag to check.
std::optional<QString> WebDavRecordStore::etagOfMultistatus(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.namespaceUri() == QLatin1String("DAV:") &&
            reader.name() == QLatin1String("getetag")) {
            const QString text = reader.readElementText();
            if (reader.hasError())
                return std::nullopt;
            return text.trimmed();
        }
    }
    return std::nullopt;
}

}  // namespace orvanta
