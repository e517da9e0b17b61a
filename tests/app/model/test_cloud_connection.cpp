// The program's cloud library: the account kept in the preferences with its
// app password in a real Secret Service (gnome-keyring-daemon on a private
// session bus), the dialog's check, save and disable, and a sync through
// Apache mod_dav.

#include "ApacheDavServer.h"
#include "Await.h"
#include "ModelHarness.h"
#include "PrivateDbus.h"
#include "TestCertificates.h"
#include "app/wiring/CloudConnection.h"
#include "artwork/PersonalArtwork.h"
#include "cloud/SecretServiceKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

// All tests share one private bus, keyring daemon and WebDAV server started in initTestCase. When
// the bus or keyring cannot be had, `skipReason` is set and each test skips instead of failing; a
// failing server start or certificate setup still fails.
class CloudConnectionTest : public QObject {
    Q_OBJECT

private:
    PrivateDbus bus;
    // Holds the keyring's data, runtime folder and home, so the daemon stores nothing outside the
    // temporary directory.
    QTemporaryDir keyringHome;
    // Null when the bus did not start; cleanupTestCase checks this before stopping it.
    std::unique_ptr<QProcess> keyring;
    ApacheDavServer server;
    // Empty while the bus and Secret Service are ready.
    QString skipReason;

    // Builds the model as `make` would, but with a library maker that gives a CloudConnection over
    // the real Secret Service keyring. It sets `h.model` directly, and `services()` still sets the
    // harness's fake pointers.
    void useKeyring(ModelHarness& h) {
        h.markSeeded();
        auto services = h.services();
        RadioServices withLibrary = std::move(services);
        // The lambda captures `h` by reference, which is safe because the model it feeds is owned
        // by `h`.
        withLibrary.makeLibrary = [&h](PlaybackCoordinator& coordinator,
                                       PreferenceStore& preferences) {
            return std::make_unique<CloudConnection>(
                coordinator, preferences, h.clock, std::make_unique<SecretServiceKeyring>(),
                [](const QString& name) { return PersonalArtwork::fileURL(name); });
        };
        h.model = std::make_unique<RadioModel>(h.preferences, std::move(withLibrary), true);
    }

private slots:
    void initTestCase() {
        // The test certificates are trusted before the server starts, so the HTTPS calls to Apache
        // can be verified.
        QVERIFY(trustTestCertificates());
        QVERIFY(server.start());
        if (!bus.start()) {
            skipReason = QStringLiteral("no private D-Bus daemon could be started");
            return;
        }
        // This process's session bus is the private one from here on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        QProcessEnvironment environment = bus.clientEnvironment();
        environment.insert("XDG_DATA_HOME", keyringHome.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", keyringHome.filePath("run"));
        environment.insert("HOME", keyringHome.path());
        QDir().mkpath(keyringHome.filePath("run"));
        // 0x7700 gives the owner read, write and execute only, the access a runtime folder needs.
        QFile::setPermissions(keyringHome.filePath("run"), QFileDevice::Permissions(0x7700));
        keyring = std::make_unique<QProcess>();
        keyring->setProcessEnvironment(environment);
        // With --unlock, the daemon reads the keyring password from standard input.
        keyring->start(QStringLiteral("gnome-keyring-daemon"),
                       {"--foreground", "--unlock", "--components=secrets"});
        if (!keyring->waitForStarted(5000)) {
            skipReason = QStringLiteral("gnome-keyring-daemon could not be started");
            return;
        }
        // The keyring's password on standard input unlocks (and makes) it.
        keyring->write("test-keyring");
        // Closing standard input marks the end of the password.
        keyring->closeWriteChannel();
        // Polls every 50 ms for up to 10 seconds until the Secret Service name is on the bus.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() &&
               !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                   QStringLiteral("org.freedesktop.secrets")))
            QTest::qWait(50);
        // Checked again because the loop also ends at the deadline.
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.secrets")))
            skipReason = QStringLiteral("gnome-keyring-daemon offered no Secret Service");
    }

    void cleanupTestCase() {
        if (keyring) {
            keyring->terminate();
            keyring->waitForFinished(5000);
        }
    }

    void keyringKeepsPasswords() {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        SecretServiceKeyring keyringStore;
        // A round trip: write, read back, remove, then read again, which yields an empty optional
        // rather than an error.
        QVERIFY(waitForOutcome(keyringStore.write("webdav:test", "secret-1")).ok());
        QCOMPARE(*waitForOutcome(keyringStore.read("webdav:test")),
                 std::optional<QString>("secret-1"));
        QVERIFY(waitForOutcome(keyringStore.remove("webdav:test")).ok());
        QCOMPARE(*waitForOutcome(keyringStore.read("webdav:test")), std::optional<QString>());
    }

    void dialogSetsUpChecksAndDisablesTheAccount() {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        const QString folder = server.davFolder().toString();
        {
            ModelHarness h;
            // One personal station, so the first sync has something to write to the server.
            h.storePersonal({PersonalStation(QUuid::createUuid(), QStringLiteral("Хвиля"),
                                             *WebUrl::parse(u"https://a.example/live"))});
            useKeyring(h);
            CloudSyncSettings* sync = h.m().cloudSync();
            QVERIFY(sync);
            QVERIFY(!sync->isConfigured());

            // An http address is refused at once, without a request; the message asks for https.
            sync->check(QStringLiteral("http://dav.example/"), ApacheDavServer::user, "x");
            QVERIFY(sync->messageIsError());
            QVERIFY(sync->message().contains(QStringLiteral("https://")));

            // The wrong password is only found by asking the server, so the test waits until the
            // check is no longer busy.
            sync->check(folder, ApacheDavServer::user, QStringLiteral("wrong"));
            QTRY_VERIFY(!sync->isBusy());
            QVERIFY(sync->messageIsError());
            QVERIFY2(sync->message().contains(QStringLiteral("пароль")),
                     qPrintable(sync->message()));

            sync->check(folder, ApacheDavServer::user, ApacheDavServer::password);
            QTRY_VERIFY(!sync->isBusy());
            QVERIFY2(!sync->messageIsError(), qPrintable(sync->message()));

            // Saving stores the account, syncs, and writes the library file under the DAV folder.
            sync->save(folder, ApacheDavServer::user, ApacheDavServer::password);
            QTRY_VERIFY(sync->isConfigured());
            QTRY_VERIFY(!sync->lastSuccess().isEmpty());
            QCOMPARE(sync->server(), folder);
            QCOMPARE(*h.preferences.text(cloudUserPreferenceKey), ApacheDavServer::user);
            QVERIFY(QFile::exists(server.davPath() +
                                  "/OrvantaRadio/PersonalStations/library-v1.plist"));
        }
        {
            // A later start finds the account and its password again.
            ModelHarness h;
            // A fresh harness has empty preferences; only the server and user are given, so the
            // password can only come from the keyring filled by the block above.
            h.preferences.setText(cloudServerPreferenceKey, folder);
            h.preferences.setText(cloudUserPreferenceKey, ApacheDavServer::user);
            useKeyring(h);
            CloudSyncSettings* sync = h.m().cloudSync();
            QTRY_VERIFY(sync->isConfigured());
            QTRY_VERIFY(!sync->lastSuccess().isEmpty());

            // Disabling removes both preference entries and the keyring entry, found by the key
            // computed from server and user.
            sync->disable();
            QTRY_VERIFY(!sync->isConfigured());
            QVERIFY(!h.preferences.contains(cloudServerPreferenceKey));
            QVERIFY(!h.preferences.contains(cloudUserPreferenceKey));
            const CloudAccountSettings account{QUrl(folder), ApacheDavServer::user};
            SecretServiceKeyring keyringStore;
            // QTRY_COMPARE reads again until the removal has reached the keyring.
            QTRY_COMPARE(*waitForOutcome(keyringStore.read(account.keyringKey())),
                         std::optional<QString>());
        }
    }
};

QTEST_MAIN(CloudConnectionTest)
#include "test_cloud_connection.moc"
