#pragma once

#include "platform/Cancellation.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace orvanta {

// Where the directory's servers are: the origins (https://host[:port]) to
// try, in the order to try them. The program finds them in DNS; tests and
// local set-ups name them.
class DirectoryServers {
public:
    virtual ~DirectoryServers() = default;
    // A failure when none can be found (no network, no such record).
    virtual Task<Outcome<QList<QUrl>>> find(CancelToken token) = 0;
};

// A fixed list, as given.
class FixedDirectoryServers final : public DirectoryServers {
public:
    explicit FixedDirectoryServers(QList<QUrl> origins) : origins_(std::move(origins)) {}
    Task<Outcome<QList<QUrl>>> find(CancelToken token) override;

private:
    QList<QUrl> origins_;
};

// The directory's own servers from the SRV record of its API
// ("_api._tcp.radio-browser.info"), shuffled so that listeners spread over
// them. Used on the thread that made it.
class DnsDirectoryServers final : public DirectoryServers {
public:
    Task<Outcome<QList<QUrl>>> find(CancelToken token) override;
};

// The origin that ORVANTA_DIRECTORY_URL names (its scheme, host and port;
// any path dropped), or none when it is not set.
std::optional<QUrl> directoryOriginOverride();

// The servers the program uses: the override when set (then nothing is
// looked up), else DNS.
std::unique_ptr<DirectoryServers> makeDirectoryServers();

}  // namespace orvanta
