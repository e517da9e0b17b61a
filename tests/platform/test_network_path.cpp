/*
 * Checks when the network path counts as usable. A data table gives a system reachability value
 * and a list of interface states to isPathSatisfied, and says what it should answer. A second test
 * reads this machine's own interfaces through currentInterfaces and checks them with
 * hasGlobalInterface. The table expects any reachability other than Disconnected to satisfy the
 * path without looking at interfaces. Under Disconnected, the path is satisfied only by an
 * interface that is up and has a routable address.
 */
#include "platform/NetworkPath.h"

#include <QTest>

using namespace orvanta;
using Reachability = QNetworkInformation::Reachability;

// QTest columns can only hold registered metatypes, so the InterfaceState and
// QList<InterfaceState> columns need this declaration.
Q_DECLARE_METATYPE(orvanta::InterfaceState)

class NetworkPathTest : public QObject {
    Q_OBJECT

private slots:
    void pathIsUnsatisfiedOnlyWhenNothingCanReachOut_data() {
        QTest::addColumn<Reachability>("reachability");
        QTest::addColumn<QList<InterfaceState>>("interfaces");
        QTest::addColumn<bool>("satisfied");

        // In the brace lists, the second flag is the one the tests read as state.loopback. The
        // `down` case below clears only the first flag.
        const InterfaceState loopback{true, true, {QHostAddress("127.0.0.1"), QHostAddress("::1")}};
        const InterfaceState ethernet{true, false, {QHostAddress("192.168.1.20")}};
        const InterfaceState ipv6Only{true, false, {QHostAddress("2001:db8::20")}};
        const InterfaceState linkLocal{
            true, false, {QHostAddress("fe80::1"), QHostAddress("169.254.3.4")}};
        const InterfaceState down{false, false, {QHostAddress("192.168.1.20")}};
        const InterfaceState noAddress{true, false, {}};
        // A loopback address on an interface not flagged as the loopback.
        const InterfaceState dummy{true, false, {QHostAddress("127.0.0.2")}};

        // Online, Local and Unknown all expect true, even with an empty interface list.
        QTest::newRow("online") << Reachability::Online << QList{loopback} << true;
        QTest::newRow("local only") << Reachability::Local << QList{loopback} << true;
        QTest::newRow("unknown") << Reachability::Unknown << QList<InterfaceState>{} << true;
        // From here on, reachability is Disconnected, so only the interfaces decide. An up
        // interface with a private IPv4 address, or with a global IPv6 address alone, is enough.
        QTest::newRow("disconnected, unmanaged ethernet up")
            << Reachability::Disconnected << QList{loopback, ethernet} << true;
        QTest::newRow("disconnected, IPv6 only")
            << Reachability::Disconnected << QList{loopback, ipv6Only} << true;
        QTest::newRow("disconnected, loopback only")
            << Reachability::Disconnected << QList{loopback} << false;
        // Link-local addresses, IPv6 fe80:: and IPv4 169.254/16, do not count.
        QTest::newRow("disconnected, link-local addresses only")
            << Reachability::Disconnected << QList{loopback, linkLocal} << false;
        QTest::newRow("disconnected, interface down")
            << Reachability::Disconnected << QList{loopback, down} << false;
        QTest::newRow("disconnected, interface without address")
            << Reachability::Disconnected << QList{noAddress} << false;
        // A loopback address still fails on an interface not flagged as loopback, so the check
        // goes by the address itself and not only by the flag.
        QTest::newRow("disconnected, loopback address elsewhere")
            << Reachability::Disconnected << QList{dummy} << false;
        QTest::newRow("disconnected, no interfaces")
            << Reachability::Disconnected << QList<InterfaceState>{} << false;
    }
    void pathIsUnsatisfiedOnlyWhenNothingCanReachOut() {
        QFETCH(Reachability, reachability);
        QFETCH(QList<InterfaceState>, interfaces);
        QFETCH(bool, satisfied);
        QCOMPARE(isPathSatisfied(reachability, interfaces), satisfied);
    }

    // Uses the real machine, so it asserts only what every host has: at least one loopback
    // interface. Passing just those to hasGlobalInterface must give false.
    void thisMachineHasItsLoopback() {
        // The test machine has at least its loopback, which never counts.
        const QList<InterfaceState> interfaces = currentInterfaces();
        QVERIFY(std::any_of(interfaces.begin(), interfaces.end(),
                            [](const InterfaceState& state) { return state.loopback; }));
        QList<InterfaceState> loopbacks;
        std::copy_if(interfaces.begin(), interfaces.end(), std::back_inserter(loopbacks),
                     [](const InterfaceState& state) { return state.loopback; });
        QVERIFY(!hasGlobalInterface(loopbacks));
    }
};

QTEST_GUILESS_MAIN(NetworkPathTest)
#include "test_network_path.moc"
