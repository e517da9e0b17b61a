// The command line's personal stations and cloud sync, as separate processes
// with homes of their own, syncing through Apache mod_dav on loopback.

#include "ApacheDavServer.h"
#include "CliProcess.h"
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta::test;

namespace {

// One computer: its own XDG folders.
QProcessEnvironment computer(const QTemporaryDir& home) {
    // Each home gets its own XDG folders, the test CA and the DAV password, so processes given the
    // same home act as one computer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        environment.insert(name, home.filePath(QString::fromLatin1(name)));
    environment.insert("ORVANTA_WEBDAV_PASSWORD", ApacheDavServer::password);
    return environment;
}

// A plain-HTTP relay to the server that passes everything on until a
// request with the given method starts, and then holds it: a program caught
// in the middle of that request.
class HoldingRelay {
public:
    // Each accepted client gets an upstream socket to target, parented to the client so it goes
    // away with it. Replies always flow back. Client bytes are forwarded until a chunk contains
    // the method followed by a space; after that nothing more is sent upstream.
    HoldingRelay(quint16 target, QByteArray method) : method_(std::move(method)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, target] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                auto* upstream = new QTcpSocket(client);
                upstream->connectToHost(QHostAddress::LocalHost, target);
                QObject::connect(client, &QTcpSocket::readyRead, [this, client, upstream] {
                    const QByteArray bytes = client->readAll();
                    // held is one flag for all connections, so once any client starts the method,
                    // no client's bytes are forwarded again.
                    if (bytes.contains(method_ + ' '))
                        held = true;
                    if (!held)
                        upstream->write(bytes);
                });
                QObject::connect(upstream, &QTcpSocket::readyRead,
                                 [client, upstream] { client->write(upstream->readAll()); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    bool held = false;

private:
    QByteArray method_;
    QTcpServer server_;
};

// Title of each JSON line in order, or an empty string where a line has none.
QStringList titles(const CliRun& run) {
    QStringList result;
    for (const QJsonObject& line : run.lines)
        result << line.value("title").toString();
    return result;
}

}  // namespace

class CliStationsTest : public QObject {
    Q_OBJECT

private:
    ApacheDavServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }

    void stationsAreAddedListedAndRemoved() {
        QTemporaryDir home;
        const QProcessEnvironment environment = computer(home);
        const CliRun added =
            runCli({"stations", "add", "Хвиля", " https://Stream.Example/live "}, environment);
        QCOMPARE(added.status, 0);
        QCOMPARE(added.lines.size(), 1);
        QCOMPARE(added.lines[0].value("url").toString(), QString("https://stream.example/live"));
        const QString id = added.lines[0].value("id").toString();

        // A plain http address is refused with status 1 and an error line, and the same stream
        // with a differently cased host counts as a duplicate.
        const CliRun refused = runCli({"stations", "add", "Ще", "http://x.example/"}, environment);
        QCOMPARE(refused.status, 1);
        QVERIFY(refused.lines[0].contains("error"));
        const CliRun duplicate =
            runCli({"stations", "add", "Ще", "https://STREAM.example/live"}, environment);
        QCOMPARE(duplicate.status, 1);

        QCOMPARE(titles(runCli({"stations", "list"}, environment)), QStringList{"Хвиля"});
        // Removing an unknown id fails with 1, a real removal prints nothing, and an unknown
        // subcommand exits with 2.
        QCOMPARE(runCli({"stations", "remove", "no-such-id"}, environment).status, 1);
        const CliRun removed = runCli({"stations", "remove", id}, environment);
        QCOMPARE(removed.status, 0);
        QVERIFY(removed.lines.isEmpty());
        QCOMPARE(runCli({"stations", "wave"}, environment).status, 2);
    }

    // Two homes share one DAV folder: the first uploads its station, the second merges its own
    // with it, and a later sync on the first sees both, in the order they were added.
    void twoComputersSyncThroughWebDav() {
        QTemporaryDir first;
        QTemporaryDir second;
        const QString folder = server.davFolder().toString();
        const QStringList sync = {"sync", "--server", folder, "--user", ApacheDavServer::user};
        QCOMPARE(
            runCli({"stations", "add", "Перша", "https://a.example/live"}, computer(first)).status,
            0);
        const CliRun created = runCli(sync, computer(first));
        QCOMPARE(created.status, 0);
        QCOMPARE(titles(created), QStringList{"Перша"});

        QCOMPARE(
            runCli({"stations", "add", "Друга", "https://b.example/live"}, computer(second)).status,
            0);
        QCOMPARE(titles(runCli(sync, computer(second))), (QStringList{"Перша", "Друга"}));
        QCOMPARE(titles(runCli(sync, computer(first))), (QStringList{"Перша", "Друга"}));

        // The password on standard input instead.
        QProcessEnvironment withoutPassword = computer(first);
        withoutPassword.remove("ORVANTA_WEBDAV_PASSWORD");
        QProcess process;
        process.setProcessEnvironment(withoutPassword);
        process.start(QStringLiteral(CLI_PATH), sync);
        // Without the password variable the password is fed on stdin; a wrong one yields status 1
        // and exactly one error line.
        process.write("wrong\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        const QList<QJsonObject> lines = jsonLines(process.readAllStandardOutput());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value("error").toObject().value("code").toInt(), 9);

        // sync without --server fails with 1, as does a sync to the dav.example address.
        QCOMPARE(runCli({"sync"}, computer(first)).status, 1);
        QCOMPARE(runCli({"sync", "--server", "http://dav.example/", "--user", "u"}, computer(first))
                     .status,
                 1);
    }

    void killedDuringAnUploadLosesNothing() {
        QTemporaryDir home;
        // A separate DAV folder for this test, created on disk beforehand with its permissions set
        // explicitly.
        QDir().mkpath(server.davPath() + "/killed");
        QFile::setPermissions(server.davPath() + "/killed", QFileDevice::Permissions(0x7777));
        const QStringList sync = {"sync", "--server", server.url("/dav/killed/").toString(),
                                  "--user", ApacheDavServer::user};
        runCli({"stations", "add", "Перша", "https://a.example/live"}, computer(home));
        // The first sync uploads one station; the second is then added only locally.
        QCOMPARE(runCli(sync, computer(home)).status, 0);
        runCli({"stations", "add", "Друга", "https://b.example/live"}, computer(home));

        // The same account (user@127.0.0.1) through a relay that holds the upload.
        HoldingRelay relay(server.plainPort(), "PUT");
        QProcess process;
        process.setProcessEnvironment(computer(home));
        // The same sync, but through the relay, which stops forwarding once the PUT begins, so the
        // process hangs mid-upload.
        process.start(QStringLiteral(CLI_PATH),
                      {"sync", "--server",
                       QStringLiteral("http://127.0.0.1:%1/dav/killed/").arg(relay.port()),
                       "--user", ApacheDavServer::user});
        QTRY_VERIFY_WITH_TIMEOUT(relay.held, 20000);
        // Killing it must give CrashExit; after that, the local list, a direct sync and a fresh
        // home syncing the folder must all still hold both stations.
        process.kill();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        QCOMPARE(titles(runCli({"stations", "list"}, computer(home))),
                 (QStringList{"Перша", "Друга"}));
        QCOMPARE(titles(runCli(sync, computer(home))), (QStringList{"Перша", "Друга"}));
        QTemporaryDir other;
        QCOMPARE(titles(runCli(sync, computer(other))), (QStringList{"Перша", "Друга"}));
    }
};

QTEST_GUILESS_MAIN(CliStationsTest)
#include "test_cli_stations.moc"
