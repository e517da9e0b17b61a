#pragma once

#include "directory/DirectoryServers.h"
#include "directory/DirectoryStation.h"
#include "platform/Cancellation.h"
#include "platform/HttpFetch.h"
#include "platform/Lifetime.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QUrl>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcDirectory)

namespace orvanta {

// The client of the public station directory (Radio Browser). It finds the
// directory's servers once, asks one at a time and moves on to the next when
// one fails (no answer, an error status, an answer too big or malformed), and
// keeps asking the one that answered last. Only HTTPS servers are asked, and
// an answer redirected off HTTPS is refused. Used on the thread that made it.
class DirectoryClient {
public:
    // "OrvantaRadio/<version>", which the directory asks its clients to send.
    static QByteArray userAgent();
    // Seconds a request may go without progress.
    static constexpr double requestTimeout = 10.0;

    DirectoryClient(HttpFetch fetch, std::unique_ptr<DirectoryServers> servers);
    ~DirectoryClient();
    DirectoryClient(const DirectoryClient&) = delete;
    DirectoryClient& operator=(const DirectoryClient&) = delete;

    // The stations that match, most listened to first. Fails with the last
    // server's failure when every server failed, or with cannotFindHost when
    // there are none.
    Task<Outcome<QList<DirectoryStation>>> search(DirectoryQuery query, CancelToken token = {});

    // Tells the directory that the listener took this station, as it asks
    // its clients to; nobody waits for it and its outcome is only logged.
    // The returned task is for tests.
    Task<Done> reportClick(QString stationUuid);

    // The server asked first next time; none before servers are known.
    std::optional<QUrl> currentServer() const;

private:
    Task<Outcome<QList<QUrl>>> knownServers(CancelToken token);
    Task<Outcome<QList<DirectoryStation>>> askServer(QUrl origin, DirectoryQuery query,
                                                     CancelToken token);

    HttpFetch fetch_;
    std::unique_ptr<DirectoryServers> servers_;
    QList<QUrl> origins_;
    qsizetype current_ = 0;
    Lifetime lifetime_;
};

}  // namespace orvanta
