#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInformation>

namespace orvanta {

// What one network interface offers, as far as reaching the internet goes.
struct InterfaceState {
    bool up = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

// True when some interface other than the loopback is up with a global
// address (not loopback, link-local or unspecified).
bool hasGlobalInterface(const QList<InterfaceState>& interfaces);

// Whether the network path counts as usable. NetworkManager (Qt's backend on
// Linux) says "disconnected" on machines whose interfaces it does not manage
// (ifupdown, systemd-networkd, containers), so its word alone does not hold
// playback back: the path is unsatisfied only when it says so and no
// interface is up with a global address. Local-only or unknown states count
// as usable: a captive portal or a proxy may still reach the stream, and the
// attempt itself is the better judge.
bool isPathSatisfied(QNetworkInformation::Reachability reachability,
                     const QList<InterfaceState>& interfaces);

// The interfaces of this machine now.
QList<InterfaceState> currentInterfaces();

}  // namespace orvanta
