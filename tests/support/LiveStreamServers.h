#pragma once

#include "IcecastServer.h"
#include "TestServer.h"

#include <QList>
#include <QString>

namespace orvanta::test {

// icecast sending a live MP3 tone to one mount and nginx in front of it over
// TLS, with the test CA trusted: the servers of the tests that play a live
// stream. nginx relays each prefix to icecast, so the stream is at the
// prefix followed by the mount; it serves its own files besides.
class LiveStreamServers {
public:
    struct Relay {
        QString prefix;      // a location ending in "/", e.g. "/live/"
        QString directives;  // more directives for that location
    };

    bool start(const QString& mount, const QList<Relay>& relays,
               const QString& tlsServerConfig = {});

    IcecastServer icecast;
    NginxServer nginx;
};

}  // namespace orvanta::test
