// The network gone for 20 seconds while the player plays. The test runs
// itself again in a network namespace of its own (`unshare -n`, as root),
// where the servers and the player share a loopback link that the test takes
// down and brings back up, together with a stand-in uplink whose default
// route the system's network monitor watches; the machine's own network is
// never touched.

#include "IcecastServer.h"
#include "PlayingCli.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace orvanta::test;

namespace {

const char* const insideVariable = "ORVANTA_FAULTS_IN_NETWORK_NAMESPACE";

QString ipProgram() {
    return QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

bool ip(const QString& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(ipProgram(), arguments.split(' '));
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// The namespace's links: loopback, where the servers are, and a stand-in
// uplink (a veth pair that leads nowhere) carrying the default route, which
// is what tells the system's network monitor that there is a network.
bool linksUp() {
    return ip("link set lo up") && ip("link set orv0 up") && ip("link set orv1 up") &&
           ip("route add default dev orv0");
}
bool linksDown() {
    return ip("link set lo down") && ip("link set orv0 down");
}

}  // namespace

class FaultNetworkTest : public QObject {
    Q_OBJECT

private:
    // Inside the namespace: servers, player, outage.
    void playThroughAnOutage() {
        QVERIFY(ip("link set lo up"));
        TemporaryHome home;
        TestCertificates::instance();
        IcecastServer icecast;
        QVERIFY(icecast.start("/worship.mp3"));
        NginxServer nginx;
        NginxServer::Options options;
        // A source cut off for long loses its mount and answers 404 until it
        // is back; the player retries an address it was playing a moment ago.
        options.tlsServerConfig = QStringLiteral(R"(
            location = /worship {
                proxy_pass http://127.0.0.1:%1/worship.mp3; proxy_buffering off;
            }
        )")
                                      .arg(icecast.port());
        QVERIFY(nginx.start(options));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
        environment.insert("ORVANTA_CATALOG_URL", nginx.httpsUrl("").toString());
        environment.insert("ORVANTA_AUDIO_SINK", "fakesink sync=true");

        // The uplink comes once the servers run: with a default route that
        // leads nowhere, their start-up would wait for name servers.
        QVERIFY(ip("link add orv0 type veth peer name orv1"));
        QVERIFY(linksUp());
        PlayingCli player({"play", nginx.httpsUrl("/worship").toString()}, environment);
        QVERIFY2(player.waitFor(reached("playing", "live")), qPrintable(player.session().dump()));
        QVERIFY(linksDown());
        QElapsedTimer outage;
        outage.start();
        const bool noticed = player.waitFor(
            [](const Session& session) {
                return session.reached("reconnecting") || session.reached("interrupted");
            },
            20000);
        player.keepReading(int(std::max<qint64>(0, 20000 - outage.elapsed())));
        const qsizetype before = player.session().lines.size();
        QVERIFY(linksUp());
        // icecast dropped the silent source meanwhile: it starts anew.
        QVERIFY(icecast.startSource());
        const bool back = player.waitFor(
            [&](const Session& session) {
                for (qsizetype i = before; i < session.lines.size(); ++i) {
                    if (session.lines[i]["phase"].toString() == "playing")
                        return true;
                }
                return false;
            },
            60000);
        const Session session = player.stop();
        QVERIFY2(noticed, qPrintable(session.dump()));
        QVERIFY2(back, qPrintable(session.dump()));
        QVERIFY2(!session.reached("failed"), qPrintable(session.dump()));
        QCOMPARE(session.status, 0);
    }

private slots:
    void networkGoneForTwentySeconds() {
        if (qEnvironmentVariableIsSet(insideVariable)) {
            playThroughAnOutage();
            return;
        }
        if (geteuid() != 0)
            QSKIP("a network namespace needs root");
        const QString unshare = QStandardPaths::findExecutable("unshare");
        if (unshare.isEmpty())
            QSKIP("unshare (util-linux) is not installed");
        if (ipProgram().isEmpty())
            QSKIP("ip (iproute2) is not installed");

        QProcess inside;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(insideVariable, "1");
        inside.setProcessEnvironment(environment);
        inside.setProcessChannelMode(QProcess::MergedChannels);
        inside.start(unshare, {"-n", "--", QCoreApplication::applicationFilePath(),
                               "networkGoneForTwentySeconds"});
        const bool finished = inside.waitForFinished(150000);
        if (!finished)
            inside.kill();
        inside.waitForFinished(5000);
        const QByteArray output = inside.readAll();
        if (output.contains("unshare failed"))
            QSKIP(qPrintable("no network namespace here: " + output.trimmed()));
        QVERIFY2(finished && inside.exitStatus() == QProcess::NormalExit && inside.exitCode() == 0,
                 output.constData());
    }
};

QTEST_GUILESS_MAIN(FaultNetworkTest)
#include "test_faults_network.moc"
