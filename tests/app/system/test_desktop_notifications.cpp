/*
 * Tests DesktopNotifications over a private D-Bus bus. NotificationServer plays the desktop
 * notification service by exporting its Notify slot on a second connection, recording each call
 * and handing out ids. One test sends three songs in a burst and checks what reaches the service:
 * the summary, the escaped body, the desktop-entry hint, a scaled image hint and the replacement
 * id. The other sends a song with no service on the bus and expects only an info message and an
 * answer with no id. Each test disconnects its named connections at the end.
 */
#include "PrivateDbus.h"
#include "app/system/DesktopNotifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

// Stands in for the desktop's notification service: it numbers new
// notifications from 7 and keeps every call.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Keeps what the tests check; the icon and actions arguments of Notify are dropped.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;
    uint nextId = 7;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
        calls.append({appName, replacesId, summary, body, hints, timeout});
        // A non-zero replacesId is handed back unchanged, so only new notifications consume ids.
        return replacesId != 0 ? replacesId : nextId++;
    }
};

struct ImageHint {
    int width = 0, height = 0, stride = 0, bitsPerSample = 0, channels = 0;
    bool alpha = false;
    QByteArray pixels;
};

// Reads the image-data hint, a structure of width, height, row stride, alpha, bits per sample,
// channels and pixel bytes; the extraction order has to match that layout.
ImageHint imageOf(const QVariant& hint) {
    ImageHint image;
    const QDBusArgument argument = hint.value<QDBusArgument>();
    argument.beginStructure();
    argument >> image.width >> image.height >> image.stride >> image.alpha >> image.bitsPerSample >>
        image.channels >> image.pixels;
    argument.endStructure();
    return image;
}

class DesktopNotificationsTest : public QObject {
    Q_OBJECT

    PrivateDbus bus_;

private slots:
    void initTestCase() { QVERIFY(bus_.start()); }

    void songsReplaceOneNotificationInPlace() {
        // Separate named connections make the program's calls really cross the bus to the service.
        QDBusConnection server = QDBusConnection::connectToBus(bus_.address(), u"server"_s);
        NotificationServer service;
        QVERIFY(server.registerObject(u"/org/freedesktop/Notifications"_s, &service,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(u"org.freedesktop.Notifications"_s));
        QDBusConnection program = QDBusConnection::connectToBus(bus_.address(), u"program"_s);
        DesktopNotifications notifications(program);
        QSignalSpy answered(&notifications, &DesktopNotifications::answered);

        QImage cover(600, 300, QImage::Format_RGB32);
        cover.fill(Qt::red);
        // A 600x300 cover and a body with &, < and > test both the scaling and the markup
        // escaping.
        notifications.show({u"Обійми"_s, u"Океан Ельзи"_s, u"Альфа & <Бета>"_s, cover});
        // Two more before the service has answered the first: only the
        // newest goes out, and it replaces the first.
        notifications.show({u"Друга"_s, {}, {}, {}});
        notifications.show({u"Третя"_s, u"Хтось"_s, {}, {}});
        // Two answers: one for the first call and one for the newest song; the middle song never
        // goes out.
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, 10000);
        QCOMPARE(service.calls.size(), 2);

        const NotificationServer::Call& first = service.calls[0];
        QCOMPARE(first.appName, u"Orvanta Radio"_s);
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, u"Обійми"_s);
        // Artist and album are joined by a newline, with &, < and > written as entities.
        QCOMPARE(first.body, u"Океан Ельзи\nАльфа &amp; &lt;Бета&gt;"_s);
        QCOMPARE(first.hints.value(u"desktop-entry"_s).toString(), u"orvanta-radio"_s);
        const ImageHint image = imageOf(first.hints.value(u"image-data"_s));
        // 600x300 is scaled down to 256 wide, keeping the 2:1 shape at 256x128.
        QCOMPARE(image.width, 256);
        QCOMPARE(image.height, 128);
        QCOMPARE(image.channels, 4);
        QCOMPARE(image.bitsPerSample, 8);
        // Sent as 8-bit RGBA, with alpha, even though the cover was RGB32.
        QVERIFY(image.alpha);
        QCOMPARE(image.pixels.size(), qsizetype(image.stride) * image.height);
        // The first pixel comes out red in R, G, B, A byte order.
        QCOMPARE(image.pixels.left(4), QByteArray("\xff\x00\x00\xff", 4));

        const NotificationServer::Call& second = service.calls[1];
        // Replaces id 7, the id the service gave the first call.
        QCOMPARE(second.replacesId, 7u);
        QCOMPARE(second.summary, u"Третя"_s);
        QCOMPARE(second.body, u"Хтось"_s);
        // The newest song has no cover, so no image hint is sent.
        QVERIFY(!second.hints.contains(u"image-data"_s));
        QCOMPARE(notifications.notificationId(), 7u);

        // Disconnecting by name frees the connection names.
        QDBusConnection::disconnectFromBus(u"program"_s);
        QDBusConnection::disconnectFromBus(u"server"_s);
    }

    void withoutAServiceNothingIsShownAndNothingBreaks() {
        QDBusConnection program = QDBusConnection::connectToBus(bus_.address(), u"lonely"_s);
        DesktopNotifications notifications(program);
        QSignalSpy answered(&notifications, &DesktopNotifications::answered);
        // ignoreMessage also fails the test if the info message never appears.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"Song notification not shown"_s));
        notifications.show({u"Пісня"_s, {}, {}, {}});
        // answered is emitted even when the call fails, and the id stays 0.
        QVERIFY(answered.wait(10000));
        QCOMPARE(notifications.notificationId(), 0u);
        QDBusConnection::disconnectFromBus(u"lonely"_s);
    }
};

QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "test_desktop_notifications.moc"
