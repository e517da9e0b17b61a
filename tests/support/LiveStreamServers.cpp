/*
 * Starts icecast with a source on the mount, then nginx. Its TLS server gets one location per
 * relay, forwarding to icecast's root with the relay's directives, followed by tlsServerConfig.
 */
#include "LiveStreamServers.h"

#include "TestCertificates.h"

namespace orvanta::test {

bool LiveStreamServers::start(const QString& mount, const QList<Relay>& relays,
                              const QString& tlsServerConfig) {
    // If trusting the test CA fails, nothing is started.
    if (!trustTestCertificates() || !icecast.start(mount))
        return false;
    NginxServer::Options options;
    for (const Relay& relay : relays) {
        options.tlsServerConfig +=
            QStringLiteral("location %1 { %2 %3 }\n")
                .arg(relay.prefix, NginxServer::relayTo(icecast.port(), QStringLiteral("/")),
                     relay.directives);
    }
    options.tlsServerConfig += tlsServerConfig;
    return nginx.start(options);
}

}  // namespace orvanta::test
