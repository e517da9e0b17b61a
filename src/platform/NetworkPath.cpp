/*
 * Decides whether the network path is usable by combining Qt's reachability report with a snapshot
 * of this machine's interfaces. The caller takes the snapshot with currentInterfaces and passes it
 * in, so isPathSatisfied and hasGlobalInterface read only what they are given.
 */
#include "platform/NetworkPath.h"

#include <QNetworkInterface>

#include <algorithm>

namespace orvanta {

bool hasGlobalInterface(const QList<InterfaceState>& interfaces) {
    return std::any_of(interfaces.begin(), interfaces.end(), [](const InterfaceState& state) {
        // An interface counts only when it is up, running and not loopback, and then one
        // qualifying address is enough. For example, an interface whose only address is link-local
        // fe80:: fails.
        return state.up && !state.loopback &&
               std::any_of(state.addresses.begin(), state.addresses.end(),
                           [](const QHostAddress& address) {
                               return !address.isNull() && address.isGlobal() &&
                                      !address.isLoopback() && !address.isLinkLocal();
                           });
    });
}

bool isPathSatisfied(QNetworkInformation::Reachability reachability,
                     const QList<InterfaceState>& interfaces) {
    // Every answer but Disconnected passes without looking at the interfaces, Unknown and Local
    // included.
    if (reachability != QNetworkInformation::Reachability::Disconnected)
        return true;
    return hasGlobalInterface(interfaces);
}

QList<InterfaceState> currentInterfaces() {
    QList<InterfaceState> states;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        InterfaceState state;
        const auto flags = interface.flags();
        // Up requires both IsUp and IsRunning, so an interface that is up but not running does not
        // count.
        state.up =
            flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        // Either the loopback flag or the loopback type marks an interface as loopback.
        state.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) ||
                         interface.type() == QNetworkInterface::Loopback;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            state.addresses.append(entry.ip());
        states.append(state);
    }
    return states;
}

}  // namespace orvanta
