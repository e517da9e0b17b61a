/*
 * Tests LogindSleepWatch on a private bus standing in for the system bus, with logind, the program
 * and an impostor each on its own named connection. The tests send PrepareForSleep signals by hand
 * and count the watch's willSleep and didWake. Since the absence of a signal cannot be waited for,
 * passSentinel sends a PrepareForShutdown that the watch ignores and waits until it arrives, so
 * every earlier signal from that sender has been delivered before counts are compared. Every
 * warning fails a test, and cleanup disconnects each connection opened through connect.
 */
#include "PrivateDbus.h"
#include "app/system/LogindSleepWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

// Receives a signal that the watch ignores. Signals from one sender reach a
// connection in the order sent, so once it arrives, everything the same
// sender sent before it has reached the watch too.
class Sentinel : public QObject {
    Q_OBJECT

public slots:
    void arrive() { emit arrived(); }

signals:
    void arrived();
};

class LogindSleepWatchTest : public QObject {
    Q_OBJECT

private:
    // Stands in for the system bus.
    PrivateDbus bus_;
    // Names of the connections opened through connect, all closed in cleanup.
    QStringList connections_;
    int connectionCount_ = 0;

    QDBusConnection connect(const QString& name) {
        // The counter keeps each name unique, since connecting with a name already in use returns
        // the existing connection.
        connections_.append(QStringLiteral("%1-%2").arg(name).arg(++connectionCount_));
        return QDBusConnection::connectToBus(bus_.address(), connections_.last());
    }

    static void send(QDBusConnection& sender, const QString& member, bool value) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                         "org.freedesktop.login1.Manager", member);
        signal << value;
        // A failing QVERIFY here returns from this helper only, not from the test that called it.
        QVERIFY(sender.send(signal));
    }

    // What logind sends around sleeping: true before, false after waking.
    static void prepareForSleep(QDBusConnection& sender, bool sleeping) {
        send(sender, "PrepareForSleep", sleeping);
    }

    // Returns once everything `sender` has sent so far has reached `system`.
    static void passSentinel(QDBusConnection& sender, QDBusConnection& system) {
        Sentinel sentinel;
        // The empty service name lets the sentinel match a signal from any sender.
        QVERIFY(system.connect({}, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                               "PrepareForShutdown", &sentinel, SLOT(arrive())));
        // A blocking round trip makes sure the bus has taken the sentinel's match rule before the
        // sentinel is sent; isValid only asks that a reply came back.
        QVERIFY(system.interface()->isServiceRegistered("org.freedesktop.login1").isValid());
        QSignalSpy arrived(&sentinel, &Sentinel::arrived);
        send(sender, "PrepareForShutdown", false);
        QVERIFY(arrived.wait(10000));
    }

private slots:
    void initTestCase() { QVERIFY(bus_.start()); }

    // .* matches every message, so any warning fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void cleanup() {
        // std::exchange empties the list while the loop walks its old contents.
        for (const QString& name : std::exchange(connections_, {}))
            QDBusConnection::disconnectFromBus(name);
    }

    void onlyLogindSleepingAndWakingAreTold() {
        QDBusConnection logind = connect("logind");
        // Only this connection owns the logind name, so the watch has to tell its signals from the
        // impostor's identical ones.
        QVERIFY(logind.registerService("org.freedesktop.login1"));
        QDBusConnection system = connect("program");
        QDBusConnection impostor = connect("impostor");
        LogindSleepWatch watch(system);
        QSignalSpy willSleep(&watch, &SleepWatch::willSleep);
        QSignalSpy didWake(&watch, &SleepWatch::didWake);
        // A round trip: the bus has taken the watch's subscription.
        QVERIFY(system.interface()->isServiceRegistered("org.freedesktop.login1").value());

        prepareForSleep(impostor, true);
        prepareForSleep(impostor, false);
        // The impostor's sleep and wake signals have arrived by now and must have been ignored.
        passSentinel(impostor, system);
        QCOMPARE(willSleep.count(), 0);
        QCOMPARE(didWake.count(), 0);

        prepareForSleep(logind, true);
        // After the first emission, the sentinel shows that no second, spurious one follows.
        QVERIFY(willSleep.wait(10000));
        passSentinel(logind, system);
        QCOMPARE(willSleep.count(), 1);
        QCOMPARE(didWake.count(), 0);

        prepareForSleep(logind, false);
        QVERIFY(didWake.wait(10000));
        passSentinel(logind, system);
        QCOMPARE(willSleep.count(), 1);
        QCOMPARE(didWake.count(), 1);
    }

    void withoutLogindNothingIsTold_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("reported");
        QTest::newRow("a bus without logind") << true << "No logind on the system bus";
        QTest::newRow("no bus") << false << "No system bus";
    }
    void withoutLogindNothingIsTold() {
        QFETCH(bool, connected);
        QFETCH(QString, reported);
        QDBusConnection system =
            connected ? connect("program")
                      : QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nowhere");
        // The watch reports the reason at info level; the reported text is used as a regular
        // expression.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(reported));
        LogindSleepWatch watch(system);
        // Runs in both rows; in the connected row the program connection is closed by cleanup
        // instead.
        QDBusConnection::disconnectFromBus("nowhere");
    }
};

QTEST_GUILESS_MAIN(LogindSleepWatchTest)
#include "test_logind_sleep_watch.moc"
