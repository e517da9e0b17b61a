/*
 * Supplies the directory's server origins, either as a fixed list or from a DNS SRV lookup, and
 * makeDirectoryServers picks the fixed list when ORVANTA_DIRECTORY_URL is set. The DNS form turns
 * each record's target into an https origin: the trailing dot is dropped, the host is lowercased,
 * the port is left out for 443 or 0, and duplicates are skipped. The result is shuffled, so the
 * first server asked varies between lookups.
 */
#include "directory/DirectoryServers.h"

#include "platform/Failure.h"

#include <QDnsLookup>
#include <QRandomGenerator>

#include <algorithm>

namespace orvanta {

namespace {

using namespace Qt::StringLiterals;

const QString serviceRecord = u"_api._tcp.radio-browser.info"_s;

}  // namespace

// The list is returned as given; the HTTPS filtering happens in DirectoryClient.
Task<Outcome<QList<QUrl>>> FixedDirectoryServers::find(CancelToken token) {
    if (token.isCancelled())
        co_return Cancelled{};
    co_return origins_;
}

Task<Outcome<QList<QUrl>>> DnsDirectoryServers::find(CancelToken token) {
    if (token.isCancelled())
        co_return Cancelled{};
    // The lookup lives as long as this frame; cancelling aborts it and ends
    // the wait at once.
    auto lookup = std::make_shared<QDnsLookup>(QDnsLookup::SRV, serviceRecord);
    Completion<Outcome<QList<QUrl>>> done;
    QObject::connect(
        lookup.get(), &QDnsLookup::finished, lookup.get(), [done, lookup = lookup.get(), token] {
            // A lookup that finishes after cancellation still reports Cancelled, not its records
            // or error.
            if (token.isCancelled()) {
                done.complete(Cancelled{});
                return;
            }
            if (lookup->error() != QDnsLookup::NoError) {
                done.complete(Failure::url(UrlError::cannotFindHost, lookup->errorString()));
                return;
            }
            QList<QUrl> origins;
            for (const QDnsServiceRecord& record : lookup->serviceRecords()) {
                QString host = record.target();
                if (host.endsWith(u'.'))
                    host.chop(1);
                if (host.isEmpty())
                    continue;
                QUrl origin;
                origin.setScheme(u"https"_s);
                origin.setHost(host.toLower());
                if (record.port() != 443 && record.port() != 0)
                    origin.setPort(record.port());
                if (origin.isValid() && !origins.contains(origin))
                    origins.append(origin);
            }
            if (origins.isEmpty()) {
                done.complete(
                    Failure::url(UrlError::cannotFindHost, u"The directory has no servers."_s));
                return;
            }
            std::shuffle(origins.begin(), origins.end(), *QRandomGenerator::global());
            done.complete(std::move(origins));
        });
    // The registration is held in a local until the frame ends, so the callback stays registered
    // through the wait.
    CancelRegistration onCancel = token.onCancel([done, lookup = lookup.get()] {
        lookup->abort();
        done.complete(Cancelled{});
    });
    // The lookup is started only after both the finished handler and the cancel callback are in
    // place.
    lookup->lookup();
    Task<Outcome<QList<QUrl>>> waiting = done.task();
    Outcome<QList<QUrl>> result = co_await waiting;
    co_return result;
}

// Only scheme, host, port and user info survive, and an empty variable gives none. The value is
// not checked here; a non-HTTPS origin is later dropped by DirectoryClient.
std::optional<QUrl> directoryOriginOverride() {
    const QByteArray value = qgetenv("ORVANTA_DIRECTORY_URL");
    if (value.isEmpty())
        return std::nullopt;
    QUrl origin(QString::fromUtf8(value));
    origin.setPath(QString());
    origin.setQuery(QString());
    origin.setFragment(QString());
    return origin;
}

std::unique_ptr<DirectoryServers> makeDirectoryServers() {
    if (std::optional<QUrl> origin = directoryOriginOverride())
        return std::make_unique<FixedDirectoryServers>(QList<QUrl>{*origin});
    return std::make_unique<DnsDirectoryServers>();
}

}  // namespace orvanta
