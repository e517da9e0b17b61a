/*
 * Tests the MPRIS media-player session on a private D-Bus bus. It drives the session from outside
 * through the playerctl and dbus-send programs, and from inside through extra connections. Each
 * test starts a fresh session on its own connection in init. Cleanup destroys that session and
 * then disconnects every connection the test opened, so no name or object carries over to the next
 * test. The helpers that wait for external programs keep the event loop running, because the
 * session answers on this same thread. Beyond properties and commands, the tests cover batching of
 * PropertiesChanged, name conflicts, asking a running instance to raise, and starting without a
 * bus.
 */
#include "Await.h"
#include "ManualClock.h"
#include "PrivateDbus.h"
#include "app/system/MprisSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The well-known name, object path and interfaces the session is expected to serve; every client
// call in these tests is addressed through them.
const QString busName = QStringLiteral("org.mpris.MediaPlayer2.orvantaradio");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Every command signal of the session, in normalized SIGNAL() form. commandsBecomeSignals spies on
// each entry and expects only the one named by its row to fire, so a signal absent from this list
// would go unchecked.
const char* const commandSignals[] = {
    SIGNAL(playRequested()),  SIGNAL(pauseRequested()), SIGNAL(playPauseRequested()),
    SIGNAL(stopRequested()),  SIGNAL(nextRequested()),  SIGNAL(previousRequested()),
    SIGNAL(raiseRequested()), SIGNAL(quitRequested()),  SIGNAL(volumeRequested(double)),
};

// Artist and album are derived from the title: "First" gives "First Band" and "First Album". A
// non-empty key adds a solid 64x48 image under that key; an empty key leaves the artwork unset.
MediaSession::Record record(const QString& title, const QString& artworkKey = {}) {
    MediaSession::Record record{title, title + QStringLiteral(" Band"),
                                title + QStringLiteral(" Album"), std::nullopt};
    if (!artworkKey.isEmpty()) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        record.artwork = MediaSession::Artwork{artworkKey, image};
    }
    return record;
}

}  // namespace

// The PropertiesChanged signals of the player, as another client receives them.
class PropertiesChangedLog : public QObject {
    Q_OBJECT

public:
    // One received signal. The list of invalidated properties is not kept.
    struct Change {
        QString interface;
        QVariantMap values;
    };
    QList<Change> changes;

public slots:
    // The invalidated list is ignored. recorded is emitted only after the append, so a spy that
    // wakes on it already finds the change in the list.
    void record(const QString& interface, const QVariantMap& values, const QStringList&) {
        changes.append({interface, values});
        emit recorded();
    }

signals:
    void recorded();
};

// An instance that owns the name but never answers, as a hung one would.
class SilentPlayer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")

public slots:
    // With a delayed reply that is never sent, the caller gets no answer and has to fall back on
    // its own timeout; asked tells the test that the call arrived.
    void Raise() {
        setDelayedReply(true);
        emit asked();
    }

signals:
    void asked();
};

class MprisSessionTest : public QObject {
    Q_OBJECT

private:
    // An exitCode of -1 means the program did not start or did not finish; errors then holds that
    // reason instead of standard error.
    struct Run {
        int exitCode = -1;
        QString output;
        QString errors;
    };

    PrivateDbus bus_;
    QTemporaryDir artFolder_;
    // Names of all connections opened through connect, in order; cleanup disconnects each one.
    QStringList connections_;
    // Suffix counter that makes every name unique even when the prefix repeats, for example
    // "reader-1", "reader-2".
    int connectionCount_ = 0;
    std::unique_ptr<MprisSession> session_;

    // Each call opens a new connection under a new name. This lets tests act as separate clients
    // of the bus.
    QDBusConnection connect(const QString& name) {
        connections_.append(QStringLiteral("%1-%2").arg(name).arg(++connectionCount_));
        return QDBusConnection::connectToBus(bus_.address(), connections_.last());
    }

    // The player answers on this thread, so the event loop runs while the
    // client waits for it.
    Run run(const QString& program, const QStringList& arguments) {
        // The child gets the private bus's environment, so playerctl and dbus-send talk to that
        // bus and not the desktop session.
        QProcess process;
        process.setProcessEnvironment(bus_.clientEnvironment());
        // The spy is created before start, so an exit that comes quickly is still caught.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(program, arguments);
        if (!process.waitForStarted(5000))
            return {-1, {}, program + QStringLiteral(" does not start")};
        // wait spins the event loop for up to 10 seconds. On timeout the child is killed and
        // reaped before returning.
        if (!finished.wait(10000)) {
            process.kill();
            process.waitForFinished(5000);
            return {-1, {}, program + QStringLiteral(" did not finish")};
        }
        // Standard output is trimmed so single-value answers such as "Playing" compare directly;
        // standard error is kept as it is.
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(process.readAllStandardError())};
    }
    Run playerctl(const QStringList& arguments) {
        // playerctl selects players by the last part of the bus name, which here is orvantaradio.
        return run("playerctl", QStringList{"--player=orvantaradio"} + arguments);
    }
    Run call(const QString& interface, const QString& method, const QStringList& arguments = {}) {
        // The extra arguments follow the method in dbus-send's typed form, such as "string:..." or
        // "variant:double:...".
        return run("dbus-send", QStringList{"--session", "--print-reply", "--dest=" + busName,
                                            objectPath, interface + "." + method} +
                                    arguments);
    }

    // Read in process, with the event loop running so that the player answers.
    QVariant property(const QString& interface, const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(busName, objectPath,
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << interface << name;
        // A new reader connection for each read; BlockWithGui keeps events processed while
        // waiting, so the session can reply.
        const QDBusMessage reply = connect("reader").call(get, QDBus::BlockWithGui);
        // An error reply or a reply without arguments gives an invalid QVariant, which then fails
        // the comparison rather than being dereferenced.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Properties.Get wraps the value in a variant; this unwraps it.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

private slots:
    void initTestCase() {
        QVERIFY(bus_.start());
        QVERIFY(artFolder_.isValid());
    }

    void init() {
        // Any warning fails the test. Messages a test expects are info-level or are explicitly
        // ignored.
        QTest::failOnWarning(QRegularExpression(".*"));
        // This is the first connection opened in the test, so connections_.first() refers to the
        // one holding the running session.
        MprisStart started = MprisSession::start(connect("program"), artFolder_.path());
        QVERIFY(started.result == MprisStart::Result::started);
        session_ = std::move(started.session);
    }

    void cleanup() {
        // The session is destroyed while its connection is still open; only after that are the
        // connections closed. exchange also leaves the list empty for the next test.
        session_.reset();
        for (const QString& name : std::exchange(connections_, {}))
            QDBusConnection::disconnectFromBus(name);
    }

    // The values a freshly started session reports before anything has been published or set.
    void fixedPropertiesAsClientsReadThem_data() {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        const auto row = [](const QString& interface, const char* name, const QVariant& value) {
            QTest::addRow("%s", name) << interface << QString(name) << value;
        };
        row(rootInterface, "Identity", QString("Orvanta Radio"));
        row(rootInterface, "DesktopEntry", QString("orvanta-radio"));
        row(rootInterface, "CanRaise", true);
        row(rootInterface, "CanQuit", true);
        row(rootInterface, "HasTrackList", false);
        row(rootInterface, "CanSetFullscreen", false);
        row(rootInterface, "Fullscreen", false);
        row(rootInterface, "SupportedUriSchemes", QStringList());
        row(rootInterface, "SupportedMimeTypes", QStringList());
        row(playerInterface, "PlaybackStatus", QString("Stopped"));
        row(playerInterface, "CanGoNext", false);
        row(playerInterface, "CanGoPrevious", false);
        row(playerInterface, "CanPlay", true);
        row(playerInterface, "CanPause", true);
        row(playerInterface, "CanControl", true);
        row(playerInterface, "CanSeek", false);
        row(playerInterface, "Rate", 1.0);
        row(playerInterface, "MinimumRate", 1.0);
        row(playerInterface, "MaximumRate", 1.0);
        row(playerInterface, "Position", qlonglong(0));
    }
    void fixedPropertiesAsClientsReadThem() {
        QFETCH(QString, interface);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QCOMPARE(property(interface, name), value);
    }

    void nowPlayingReachesTheDesktop() {
        // Before any publish, playerctl finds no metadata and exits with 1.
        QCOMPARE(playerctl({"metadata"}).exitCode, 1);  // nothing on air yet
        session_->publish(record("Обійми", "cover-1"));
        const Run metadata =
            playerctl({"metadata", "--format",
                       "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:artUrl}}"});
        QVERIFY2(metadata.exitCode == 0, qPrintable(metadata.errors));
        const QStringList fields = metadata.output.split('|');
        QCOMPARE(fields.mid(0, 3), (QStringList{"Обійми", "Обійми Band", "Обійми Album"}));
        const QUrl artUrl(fields.value(3));
        // The artwork must reach clients as a local JPEG file with the image's 64x48 size.
        QVERIFY(artUrl.isLocalFile());
        QImageReader picture(artUrl.toLocalFile());
        QCOMPARE(picture.format(), QByteArray("jpeg"));
        QCOMPARE(picture.size(), QSize(64, 48));
    }

    void statusReachesTheDesktop_data() {
        QTest::addColumn<MediaSession::Status>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("playing") << MediaSession::Status::playing << "Playing";
        QTest::newRow("paused") << MediaSession::Status::paused << "Paused";
        QTest::newRow("stopped after playing") << MediaSession::Status::stopped << "Stopped";
    }
    // Each row first sets playing, so the "stopped" row checks a real change away from playing
    // rather than the initial Stopped value.
    void statusReachesTheDesktop() {
        QFETCH(MediaSession::Status, status);
        QFETCH(QString, shown);
        session_->setStatus(MediaSession::Status::playing);
        session_->setStatus(status);
        QCOMPARE(playerctl({"status"}).output, shown);
    }

    void aNewTrackIdComesWithNewTextOnly() {
        // Returns the track id and the art URL, split at the space between them.
        const auto trackAndArt = [this] {
            return playerctl({"metadata", "--format", "{{mpris:trackid}} {{mpris:artUrl}}"})
                .output.split(' ');
        };
        session_->publish(record("First", "cover-1"));
        const QStringList first = trackAndArt();
        session_->publish(record("First", "cover-2"));
        const QStringList newPicture = trackAndArt();
        // A new picture with the same text keeps the track id but moves to a new file, and the old
        // file is deleted.
        QCOMPARE(newPicture.value(0), first.value(0));
        QVERIFY(newPicture.value(1) != first.value(1));
        QVERIFY(!QFile::exists(QUrl(first.value(1)).toLocalFile()));
        session_->publish(record("Second", "cover-2"));
        const QStringList newTitle = trackAndArt();
        // A new title gets a new id of the form /org/orvanta/radio/track/<digits>. The art URL
        // stays the same because the artwork key "cover-2" did not change.
        QVERIFY(newTitle.value(0) != first.value(0));
        // playerctl shows an object path as GVariant text, in quotes.
        QVERIFY(QRegularExpression("^'/org/orvanta/radio/track/\\d+'$")
                    .match(newTitle.value(0))
                    .hasMatch());
        QCOMPARE(newTitle.value(1), newPicture.value(1));
    }

    void commandsBecomeSignals_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("signal");
        // Each row gives the program, its full argument list, and the signal that must fire once.
        const auto viaPlayerctl = [](const char* command, const char* signal) {
            QTest::addRow("playerctl %s", command)
                << "playerctl" << QStringList{"--player=orvantaradio", command}
                << QByteArray(signal);
        };
        viaPlayerctl("play", SIGNAL(playRequested()));
        viaPlayerctl("pause", SIGNAL(pauseRequested()));
        viaPlayerctl("play-pause", SIGNAL(playPauseRequested()));
        viaPlayerctl("stop", SIGNAL(stopRequested()));
        viaPlayerctl("next", SIGNAL(nextRequested()));
        viaPlayerctl("previous", SIGNAL(previousRequested()));
        // Raise and Quit are root-interface methods, called through dbus-send. The conditional
        // picks the matching signal for each.
        for (const char* method : {"Raise", "Quit"}) {
            QTest::addRow("%s", method)
                << "dbus-send"
                << QStringList{"--session", "--print-reply", "--dest=" + busName, objectPath,
                               rootInterface + "." + method}
                << QByteArray(method == QByteArray("Raise") ? SIGNAL(raiseRequested())
                                                            : SIGNAL(quitRequested()));
        }
    }
    void commandsBecomeSignals() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, signal);
        // Stepping is allowed first, so the next and previous rows run while CanGoNext and
        // CanGoPrevious are true.
        session_->setCanStep(true);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // Spies are made in the same order as commandSignals, so index i pairs each spy with its
        // signal name.
        for (const char* each : commandSignals)
            spies.push_back(std::make_unique<QSignalSpy>(session_.get(), each));
        const Run command = run(program, arguments);
        QVERIFY2(command.exitCode == 0, qPrintable(command.errors));
        for (std::size_t i = 0; i < spies.size(); ++i)
            QCOMPARE(spies[i]->count(), commandSignals[i] == signal ? 1 : 0);
    }

    void volumeGoesThroughTheModel() {
        // A volume set from outside only produces a request; the reported volume stays until
        // setVolume is called.
        QSignalSpy requested(session_.get(), &MediaSession::volumeRequested);
        QCOMPARE(playerctl({"volume", "0.3"}).exitCode, 0);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toDouble(), 0.3);
        // Until the model sets it, the volume stays what it was.
        QCOMPARE(playerctl({"volume"}).output.toDouble(), 1.0);
        session_->setVolume(0.3);
        QCOMPARE(playerctl({"volume"}).output.toDouble(), 0.3);
    }

    void volumeWishesAreClamped_data() {
        // Values outside 0..1 come out clamped: 1.5 is requested as 1.0, and -0.2 as 0.0.
        QTest::addColumn<QString>("wish");
        QTest::addColumn<double>("requested");
        QTest::newRow("above full") << "1.5" << 1.0;
        QTest::newRow("below silence") << "-0.2" << 0.0;
        QTest::newRow("in between") << "0.55" << 0.55;
    }
    void volumeWishesAreClamped() {
        QFETCH(QString, wish);
        QFETCH(double, requested);
        QSignalSpy spy(session_.get(), &MediaSession::volumeRequested);
        // Volume is set through Properties.Set directly, so the session receives the raw value
        // without any clamping by a client.
        const Run set =
            call("org.freedesktop.DBus.Properties", "Set",
                 {"string:" + playerInterface, "string:Volume", "variant:double:" + wish});
        QVERIFY2(set.exitCode == 0, qPrintable(set.errors));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toDouble(), requested);
    }

    void followingClientsSeeEachNewTitle() {
        session_->publish(record("First"));
        // A long-running playerctl in follow mode prints the title again each time it changes. Its
        // output collects in seen as it arrives.
        QProcess follower;
        follower.setProcessEnvironment(bus_.clientEnvironment());
        QString seen;
        QObject::connect(&follower, &QProcess::readyReadStandardOutput,
                         [&] { seen += QString::fromUtf8(follower.readAllStandardOutput()); });
        // The guard kills the follower on every way out, including a QTRY failure that returns
        // early.
        const auto stop = qScopeGuard([&] {
            follower.kill();
            follower.waitForFinished(5000);
        });
        follower.start("playerctl", {"--player=orvantaradio", "--follow", "metadata", "title"});
        // QTRY polls while running the event loop, which lets the follower's output be read.
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains("First"), 10000);
        session_->publish(record("Second"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains("Second"), 10000);
    }

    void changesInOneTurnGoOutTogether() {
        QDBusConnection observer = connect("observer");
        PropertiesChangedLog log;
        QVERIFY(observer.connect(busName, objectPath, "org.freedesktop.DBus.Properties",
                                 "PropertiesChanged", &log,
                                 SLOT(record(QString, QVariantMap, QStringList))));
        // A round trip: the bus has taken the subscription before anything changes.
        QVERIFY(observer.interface()->isServiceRegistered(busName).value());
        QSignalSpy recorded(&log, &PropertiesChangedLog::recorded);

        // Five changes in one event-loop turn, including a repeated volume, must arrive as one
        // PropertiesChanged signal.
        session_->setStatus(MediaSession::Status::playing);
        session_->setCanStep(true);
        session_->setVolume(0.5);
        session_->publish(record("First"));
        session_->setVolume(0.5);
        QVERIFY(recorded.wait(10000));

        // Unchanged values are not announced again; the one change is.
        session_->setVolume(0.5);
        session_->setCanStep(true);
        session_->publish(record("First"));
        session_->setStatus(MediaSession::Status::paused);
        QVERIFY(recorded.wait(10000));

        // Exactly two signals. Keys come out in alphabetical order, because QVariantMap is sorted.
        QCOMPARE(log.changes.size(), 2);
        QCOMPARE(log.changes[0].interface, playerInterface);
        QCOMPARE(
            log.changes[0].values.keys(),
            (QStringList{"CanGoNext", "CanGoPrevious", "Metadata", "PlaybackStatus", "Volume"}));
        QCOMPARE(log.changes[0].values["PlaybackStatus"], QVariant("Playing"));
        QCOMPARE(log.changes[0].values["CanGoNext"], QVariant(true));
        QCOMPARE(log.changes[0].values["Volume"], QVariant(0.5));
        QCOMPARE(log.changes[1].interface, playerInterface);
        QCOMPARE(log.changes[1].values, (QVariantMap{{"PlaybackStatus", "Paused"}}));
    }

    void aSecondInstanceFindsTheNameTaken_data() {
        // The second start runs either on a new connection or on the running session's own
        // connection. Each case logs its own info message.
        QTest::addColumn<bool>("sameConnection");
        QTest::addColumn<QString>("reported");
        QTest::newRow("another connection") << false << "Another instance owns";
        QTest::newRow("the same connection") << true << "already offered on this connection";
    }
    void aSecondInstanceFindsTheNameTaken() {
        QFETCH(bool, sameConnection);
        QFETCH(QString, reported);
        session_->publish(record("First", "cover-1"));
        const QUrl artUrl(playerctl({"metadata", "mpris:artUrl"}).output);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(reported));
        {
            // Inside the block, the failed start result is destroyed before the running instance
            // is checked, so cleanup in a failed start cannot touch the running instance's name,
            // object or picture file.
            const MprisStart second = MprisSession::start(
                sameConnection ? QDBusConnection(connections_.first()) : connect("second"),
                artFolder_.path());
            QVERIFY(second.result == MprisStart::Result::nameTaken);
            QVERIFY(!second.session);
        }
        // The running instance keeps its name, its object and its picture.
        QCOMPARE(playerctl({"metadata", "title"}).output, QString("First"));
        QVERIFY(QFile::exists(artUrl.toLocalFile()));
    }

    void theRunningInstanceIsAskedToComeForward() {
        QSignalSpy raised(session_.get(), &MediaSession::raiseRequested);
        // Another connection asks the instance that owns the name to raise. The task finishes true
        // and raiseRequested fires once.
        const Task<bool> asked = askRunningInstanceToRaise(connect("second"));
        QVERIFY(waitFor(asked));
        QVERIFY(asked.result());
        QCOMPARE(raised.count(), 1);
    }

    void withoutARunningInstanceNobodyAnswers() {
        // With the session gone the name is free, so the request completes with false.
        session_.reset();
        const Task<bool> asked = askRunningInstanceToRaise(connect("second"));
        QVERIFY(waitFor(asked));
        QVERIFY(!asked.result());
    }

    void aSilentInstanceIsGivenUpOn() {
        session_.reset();
        QDBusConnection hung = connect("hung");
        SilentPlayer silent;
        // The silent object takes the player's name and path, so the raise request reaches it and
        // gets no reply.
        QVERIFY(hung.registerObject(objectPath, &silent, QDBusConnection::ExportAllSlots));
        QVERIFY(hung.registerService(busName));
        ManualClock clock;
        QSignalSpy reached(&silent, &SilentPlayer::asked);
        const Task<bool> asked = askRunningInstanceToRaise(connect("second"), clock);
        // The test waits until the call has arrived before moving the clock, so the timeout is
        // measured from a delivered request.
        QVERIFY(reached.wait(10000));
        // The timeout falls between 2.5 and 3.5 on the manual clock: the request is still pending
        // at 2.5 and done, with false, at 3.5.
        clock.advance(2.5);
        QVERIFY(!asked.isDone());
        clock.advance(1.0);
        QVERIFY(asked.isDone());
        QVERIFY(!asked.result());
    }

    void withoutABusThereIsNoSession() {
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("No session bus"));
        // A socket path inside the temporary folder where no bus is listening, so the connection
        // cannot be made.
        const QString nowhere = "unix:path=" + artFolder_.filePath("no-bus");
        const MprisStart start = MprisSession::start(
            QDBusConnection::connectToBus(nowhere, "nowhere"), artFolder_.path());
        // The named connection is released right away, since it is never used after start.
        QDBusConnection::disconnectFromBus("nowhere");
        QVERIFY(start.result == MprisStart::Result::noBus);
        QVERIFY(!start.session);
    }
};

QTEST_GUILESS_MAIN(MprisSessionTest)
#include "test_mpris_session.moc"
