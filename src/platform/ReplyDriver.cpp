/*
 * Drives one QNetworkReply and turns its signals into three callbacks: onHead once with the
 * response head, onReadable when data can be read, and onFinished with the outcome. An idle timer
 * is restarted by any activity, and an optional resource timer bounds the whole exchange; either
 * one aborts the reply when it expires. HTTP error statuses finish as ordinary responses, while
 * transport errors and timeouts become UrlError failures, refined by any TLS errors collected
 * during the handshake. Each callback is copied before it is called, and cancelled_ is checked
 * afterwards, so a callback may cancel the driver; cancel, also run by the destructor, silences
 * everything.
 */
#include "platform/ReplyDriver.h"

#include <QSslConfiguration>

namespace orvanta {

namespace {

// Only these statuses are treated as followed redirects; 300 and 304 are not.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors that Qt raises for HTTP answers which, to us, are plain responses.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    // The ranges follow Qt's enum order: 201 to 299 are content errors (a 404 gives
    // ContentNotFoundError), and 401 to 499 are server errors (a 503 gives
    // ServiceUnavailableError).
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

// The first error with a known mapping decides the code, in the order Qt reported the errors. If
// none is known, or the list is empty, the result is secureConnectionFailed.
long tlsCode(const QList<QSslError>& errors) {
    for (const QSslError& error : errors) {
        switch (error.error()) {
            case QSslError::CertificateExpired:
                return UrlError::serverCertificateHasBadDate;
            case QSslError::CertificateNotYetValid:
                return UrlError::serverCertificateNotYetValid;
            case QSslError::UnableToGetIssuerCertificate:
            case QSslError::UnableToGetLocalIssuerCertificate:
                return UrlError::serverCertificateHasUnknownRoot;
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
            case QSslError::CertificateUntrusted:
            case QSslError::HostNameMismatch:
            case QSslError::CertificateRejected:
            case QSslError::InvalidCaCertificate:
            case QSslError::CertificateSignatureFailed:
                return UrlError::serverCertificateUntrusted;
            default:
                break;
        }
    }
    return UrlError::secureConnectionFailed;
}

}  // namespace

// Timeouts are in seconds and clamped, so a zero or negative value becomes one millisecond and
// anything above 2e6 seconds (about 23 days) is capped.
ReplyDriver::ReplyDriver(QNetworkReply* reply, Clock& clock, double idleTimeout,
                         std::optional<double> resourceTimeout)
    : reply_(reply), clock_(clock), idleTimeout_(std::clamp(idleTimeout, 0.001, 2.0e6)) {
    if (resourceTimeout) {
        // The resource timer is never restarted, so it limits the exchange from construction on,
        // however active the reply is.
        resourceTimer_ =
            clock_.schedule(std::clamp(*resourceTimeout, 0.001, 2.0e6), [this] { timeOut(); });
    }
    restartIdleTimer();

    // A redirect counts as activity. Only http and https targets are approved with
    // redirectAllowed; any other scheme is left unapproved.
    connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        restartIdleTimer();
        const QString scheme = target.scheme().toLower();
        if (reply_ && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))) {
            emit reply_->redirectAllowed();
        }
    });
    // The errors are only collected here so that tlsCode can later pick a failure code; this
    // driver does not ignore them.
    connect(reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { sslErrors_ += errors; });
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyDriver::handleMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyDriver::handleReadyRead);
    connect(reply, &QNetworkReply::finished, this, &ReplyDriver::handleFinished);
    // Progress and a finished handshake also count as activity, which keeps a slow but moving
    // transfer alive.
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { restartIdleTimer(); });
    connect(reply, &QNetworkReply::encrypted, this, [this] { restartIdleTimer(); });
}

ReplyDriver::~ReplyDriver() {
    cancel();
}

void ReplyDriver::cancel() {
    // Runs once; the second call, from the destructor, returns here.
    if (cancelled_)
        return;
    cancelled_ = true;
    // Callbacks are cleared first so that nothing reaches the owner during or after the abort.
    onHead = nullptr;
    onReadable = nullptr;
    onFinished = nullptr;
    stopTimers();
    if (reply_) {
        // Disconnecting before abort keeps the finished signal that abort emits from reaching
        // handleFinished. deleteLater defers the deletion, because cancel may be running inside a
        // handler of the reply's own signals.
        reply_->disconnect(this);
        if (!reply_->isFinished())
            reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
}

void ReplyDriver::restartIdleTimer() {
    if (cancelled_ || finished_)
        return;
    // Activity only moves the deadline; the single scheduled timer checks it when it fires. For
    // example, with a 30 s idle timeout and data at 10 s, the timer fires at 30 s, finds 10 s
    // left, and fires again at 40 s.
    idleDeadline_ = clock_.now() + idleTimeout_;
    if (!idleTimer_)
        idleTimer_ = clock_.schedule(idleTimeout_, [this] { idleTimerFired(); });
}

void ReplyDriver::idleTimerFired() {
    // The slack keeps rounding in the clock's arithmetic from rescheduling
    // for ever a deadline that has in truth been reached.
    constexpr double slack = 1e-6;
    const double remaining = idleDeadline_ - clock_.now();
    if (remaining > slack) {
        idleTimer_ = clock_.schedule(remaining, [this] { idleTimerFired(); });
        return;
    }
    // The handle is cleared before timing out, so a later restart would schedule a fresh timer.
    idleTimer_.reset();
    timeOut();
}

void ReplyDriver::timeOut() {
    // The flag is set before abort, so the finish that abort triggers reports timedOut rather than
    // the cancellation error Qt gives.
    timedOut_ = true;
    if (reply_)
        reply_->abort();
}

void ReplyDriver::stopTimers() {
    idleTimer_.reset();
    resourceTimer_.reset();
}

HttpResponse ReplyDriver::buildResponse() const {
    HttpResponse response;
    // isHTTP needs both a status and an http(s) final address. A file: address has no status, so
    // it gets status 0, and expectedLength is -1 when there is no Content-Length.
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString scheme = reply_->url().scheme().toLower();
    response.isHTTP =
        status.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
    response.status = status.toInt();
    response.headers = reply_->rawHeaderPairs();
    response.finalUrl = reply_->url();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    response.expectedLength = length.isValid() ? length.toLongLong() : -1;
    return response;
}

void ReplyDriver::handleMetaData() {
    restartIdleTimer();
    // The head is built once; later metadata changes are ignored.
    if (head_ || !reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status means the headers have not arrived, so the head waits for a later signal.
    if (!status.isValid())
        return;
    // The head of a redirect that is being followed is not the response.
    if (isRedirectStatus(status.toInt()) && reply_->hasRawHeader("Location") &&
        !reply_->isFinished()) {
        return;
    }
    head_ = buildResponse();
    if (auto callback = onHead)
        callback(*head_);
}

void ReplyDriver::handleReadyRead() {
    restartIdleTimer();
    // Data can arrive before metaDataChanged has been handled, so the head is produced first; a
    // driver cancelled in onHead stops at the next check.
    if (!head_)
        handleMetaData();
    if (cancelled_ || !head_)
        return;
    if (auto callback = onReadable)
        callback();
}

Failure ReplyDriver::transportFailure() const {
    const QString text = reply_ ? reply_->errorString() : QString();
    // A timeout takes precedence over whatever error the abort left behind.
    if (timedOut_)
        return Failure::url(UrlError::timedOut, QStringLiteral("The request timed out."));
    switch (reply_->error()) {
        case QNetworkReply::ConnectionRefusedError:
            return Failure::url(UrlError::cannotConnectToHost, text);
        case QNetworkReply::HostNotFoundError:
            return Failure::url(UrlError::cannotFindHost, text);
        case QNetworkReply::TimeoutError:
            return Failure::url(UrlError::timedOut, text);
        case QNetworkReply::SslHandshakeFailedError:
            return Failure::url(tlsCode(sslErrors_), text);
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return Failure::url(UrlError::notConnectedToInternet, text);
        case QNetworkReply::TooManyRedirectsError:
            return Failure::url(UrlError::httpTooManyRedirects, text);
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::InsecureRedirectError:
            return Failure::url(UrlError::unsupportedURL, text);
        case QNetworkReply::ProtocolFailure:
            return Failure::url(UrlError::cannotParseResponse, text);
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::UnknownNetworkError:
        default:
            // The default case also uses the collected TLS errors, so a TLS problem reported under
            // another error still gets a TLS code.
            if (!sslErrors_.isEmpty())
                return Failure::url(tlsCode(sslErrors_), text);
            return Failure::url(UrlError::networkConnectionLost, text);
    }
}

void ReplyDriver::handleFinished() {
    if (cancelled_ || finished_ || !reply_)
        return;
    // The timers stop first so that a late expiry cannot abort a reply that is already done.
    stopTimers();
    const QNetworkReply::NetworkError error = reply_->error();
    const bool hasStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A 404 or 500 takes this branch and finishes with its head; only transport errors and
    // timeouts set failure_.
    if (!timedOut_ &&
        (error == QNetworkReply::NoError || (hasStatus && isHttpStatusError(error)))) {
        if (!head_)
            handleMetaData();
        // onHead may cancel the driver, which clears reply_; each return after a callback keeps
        // the code from touching it.
        if (cancelled_)
            return;
        if (!head_) {
            // A finished reply without an HTTP status (e.g. a file: address).
            head_ = buildResponse();
            if (auto callback = onHead)
                callback(*head_);
            if (cancelled_)
                return;
        }
    } else {
        failure_ = transportFailure();
    }
    finished_ = true;
    // Data still buffered at the end is offered once more through onReadable, after finished_ has
    // been set.
    if (auto callback = onReadable; callback && reply_->bytesAvailable() > 0)
        callback();
    if (cancelled_)
        return;
    // failure_ holds what transportFailure set, or its initial value when the reply succeeded.
    if (auto callback = onFinished)
        callback(failure_);
}

}  // namespace orvanta
