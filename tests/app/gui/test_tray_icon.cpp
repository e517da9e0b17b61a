#include "PrivateDbus.h"
#include "ProgramEnvironment.h"
#include "TemporaryHome.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace orvanta::test;

namespace {

// The desktop's tray as far as a StatusNotifierItem sees it: a watcher on
// the session bus with a host registered, recording the items that come.
class StandInWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Always reporting a host makes an item act as if a tray is there to show it.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    // QtDBus fills in the trailing QDBusMessage with the incoming call, which gives the caller's
    // bus name when only a path is passed; ":1.5" with "/StatusNotifierItem" is recorded as
    // ":1.5/StatusNotifierItem".
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // Items may give their bus name or only their object path.
        items_.append(service.startsWith(u'/') ? message.service() + service : service);
        // Emitted so the registration also goes out as a signal on the bus.
        emit StatusNotifierItemRegistered(items_.last());
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

}  // namespace

// The tray icon against a stand-in StatusNotifierWatcher on a private session
// bus, with the program under Xvfb: it registers, activating it opens and
// closes the tray's player, and its menu holds the player's commands in order.
class TrayIconTest : public QObject {
    Q_OBJECT

private:
    // Returns the reply as dbus-send prints it, for the caller to parse; after a 10-second timeout
    // it returns whatever was printed so far.
    QString busCall(const QProcessEnvironment& environment, const QStringList& arguments) {
        QProcess call;
        call.setProcessEnvironment(environment);
        call.start("dbus-send", QStringList{"--session", "--print-reply"} + arguments);
        call.waitForFinished(10000);
        return QString::fromUtf8(call.readAllStandardOutput());
    }

private slots:
    void theIconRegistersOpensThePlayerAndOffersItsMenu() {
        TemporaryHome home;
        PrivateDbus bus;
        QVERIFY(bus.start());
        // A separate named connection to the private bus, so the watcher is served on that bus.
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-test");
        QVERIFY(connection.isConnected());
        StandInWatcher watcher;
        // ExportAllContents exports the slots, signals and properties, so the items list and
        // registration calls are reachable over D-Bus.
        QVERIFY(connection.registerObject("/StatusNotifierWatcher", &watcher,
                                          QDBusConnection::ExportAllContents));
        // The object is registered before the name, so it is already in place when the name
        // appears.
        QVERIFY(connection.registerService("org.kde.StatusNotifierWatcher"));

        const QProcessEnvironment environment =
            programEnvironment(bus, "xcb", home.filePath("runtime"));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        // With -a, xvfb-run picks a free display; the screen is 1600×1000 at 24 bits, for the xcb
        // platform set above.
        program.start("xvfb-run", {"-a", "-s", "-screen 0 1600x1000x24", PROGRAM_PATH});
        QVERIFY(program.waitForStarted());
        QString output;
        // readAll consumes the output, so `output` keeps what earlier polls read and the check
        // sees everything written so far.
        const auto said = [&](const QString& text) {
            output += QString::fromUtf8(program.readAll());
            return output.contains(text);
        };
        QVERIFY2(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, 30000),
                 qPrintable(output + QString::fromUtf8(program.readAll())));
        const QString item = watcher.items().first();
        // A bus name alone means the item sits at the usual path.
        const QString service = item.section(u'/', 0, 0);
        const QString path =
            item.contains(u'/') ? u'/' + item.section(u'/', 1) : u"/StatusNotifierItem"_qs;

        // The first Activate opens the tray player and the second closes it; 10,10 are the click
        // coordinates.
        busCall(environment, {"--dest=" + service, path, "org.kde.StatusNotifierItem.Activate",
                              "int32:10", "int32:10"});
        QVERIFY2(QTest::qWaitFor([&] { return said("Tray player opened"); }, 10000),
                 qPrintable(output));
        busCall(environment, {"--dest=" + service, path, "org.kde.StatusNotifierItem.Activate",
                              "int32:10", "int32:10"});
        QVERIFY2(QTest::qWaitFor([&] { return said("Tray player closed"); }, 10000),
                 qPrintable(output));

        // The menu, as the tray reads it over the dbusmenu protocol.
        const QString menuPath =
            busCall(environment, {"--dest=" + service, path, "org.freedesktop.DBus.Properties.Get",
                                  "string:org.kde.StatusNotifierItem", "string:Menu"})
                .section(u"object path \""_qs, 1)
                .section(u'"', 0, 0);
        QVERIFY(!menuPath.isEmpty());
        // Parent 0 is the root; depth -1 asks for all levels; an empty property list asks for
        // every property.
        const QString layout =
            busCall(environment, {"--dest=" + service, menuPath, "com.canonical.dbusmenu.GetLayout",
                                  "int32:0", "int32:-1", "array:string:"});
        QStringList labels;
        // Matches each "label" entry of the printed property dictionaries and captures its string
        // value.
        QRegularExpression label(u"string \"label\"\\s+variant\\s+string \"([^\"]*)\""_qs);
        for (const QRegularExpressionMatch& match : label.globalMatch(layout))
            labels.append(match.captured(1));
        QCOMPARE(labels, (QStringList{"Слухати", "Головне вікно", "Мініплеєр", "Вийти"}));

        // Ends xvfb-run, which runs the program.
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TrayIconTest)
#include "test_tray_icon.moc"
