// The "Синхронізація…" dialog through real input: opened from the "Файл"
// menu, filled in by typing, and its three actions.

#include "WindowHarness.h"
#include "app/model/CloudSyncSettings.h"
#include "playback/StationLibrarySync.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// The cloud library as the dialog sees it, remembering what it was asked.
class FakeCloudSync final : public CloudSyncSettings, public StationLibrarySync {
public:
    // Sync finishes at once with Done; nothing is fetched.
    Task<Outcome<Done>> sync() override {
        Completion<Outcome<Done>> done;
        done.complete(Done{});
        return done.task();
    }
    QString server() const override { return server_; }
    QString user() const override { return user_; }
    bool isConfigured() const override { return configured_; }
    bool isBusy() const override { return false; }
    QString message() const override { return message_; }
    bool messageIsError() const override { return messageIsError_; }
    QString lastError() const override { return {}; }
    // A last-success text is offered only while configured, so the dialog's state line changes
    // after save.
    QString lastSuccess() const override {
        return configured_ ? u"13 грудня 2026, 05:00"_s : QString();
    }

    // Each check is logged and always ends in an error message, whatever was entered.
    void check(const QString& server, const QString& user, const QString& password) override {
        calls << u"check %1 %2 %3"_s.arg(server, user, password);
        message_ = u"Сервер не прийняв ім’я користувача або пароль."_s;
        messageIsError_ = true;
        emit changed();
    }
    // Save records the call, keeps server and user (not the password), marks the library
    // configured, and replaces the message with a non-error one.
    void save(const QString& server, const QString& user, const QString& password) override {
        calls << u"save %1 %2 %3"_s.arg(server, user, password);
        server_ = server;
        user_ = user;
        configured_ = true;
        message_ = u"Збережено."_s;
        messageIsError_ = false;
        emit changed();
    }
    // Disable clears the configured flag but leaves the last message as it was.
    void disable() override {
        calls << u"disable"_s;
        configured_ = false;
        emit changed();
    }

    // Every check, save and disable call, in order, with its arguments joined by spaces.
    QStringList calls;

private:
    QString server_;
    QString user_;
    bool configured_ = false;
    QString message_;
    bool messageIsError_ = false;
};

// The menu bar entry that shows `text`.
QQuickItem* menuBarEntry(QQuickItem* item, const QString& text) {
    if (!item)
        return nullptr;
    if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = menuBarEntry(child, text))
            return found;
    }
    return nullptr;
}

QQuickItem* fileMenuOf(const WindowHarness& w) {
    QQuickItem* root = w.window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return menuBarEntry(root, u"Файл"_s);
}

// Types text as key presses, letters beyond Latin included.
void typeText(QWindow* window, const QString& text) {
    // Each character is sent as its text with Key_unknown, so Cyrillic letters reach the field
    // where keyClick with toLatin1 could not.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

class SyncDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareOffscreenViews(); }

    void theDialogSetsUpChecksAndDisablesSync() {
        WindowHarness w;
        FakeCloudSync* fake = nullptr;
        // The factory hands ownership to the harness and keeps a raw pointer for the checks; that
        // pointer stays usable while `w` lives.
        w.h.makeLibrary = [&fake](PlaybackCoordinator&, PreferenceStore&) {
            auto made = std::make_unique<FakeCloudSync>();
            fake = made.get();
            return made;
        };
        w.h.markSeeded();
        w.h.make();
        QVERIFY(w.show());
        // A non-null pointer proves the factory ran during make().
        QVERIFY(fake);

        QQuickItem* fileMenu = fileMenuOf(w);
        QVERIFY(fileMenu);
        w.click(fileMenu);
        WindowHarness::settle();
        QQuickItem* entry = w.find(u"syncMenuItem"_s);
        QVERIFY(entry && entry->isVisible() && entry->isEnabled());
        w.click(entry);
        WindowHarness::settle(300);
        QQuickItem* server = w.find(u"syncServer"_s);
        QVERIFY(server && server->isVisible());
        QCOMPARE(w.find(u"syncState"_s)->property("text").toString(), u"Синхронізацію вимкнено."_s);
        // With the fields still empty, save is disabled.
        QVERIFY(!w.find(u"syncSave"_s)->isEnabled());

        w.click(server);
        typeText(w.window, u"https://dav.example/files/"_s);
        w.click(w.find(u"syncUser"_s));
        typeText(w.window, u"анна"_s);
        w.click(w.find(u"syncPassword"_s));
        typeText(w.window, u"пароль-1"_s);
        WindowHarness::settle();

        w.click(w.find(u"syncCheck"_s));
        WindowHarness::settle();
        // Check receives exactly the typed server, user and password.
        QCOMPARE(fake->calls, QStringList{u"check https://dav.example/files/ анна пароль-1"_s});
        QCOMPARE(w.find(u"syncMessage"_s)->property("text").toString(),
                 u"Сервер не прийняв ім’я користувача або пароль."_s);

        QQuickItem* save = w.find(u"syncSave"_s);
        // Once all three fields are filled, save becomes enabled even after a failed check.
        QVERIFY(save->isEnabled());
        w.click(save);
        WindowHarness::settle();
        QCOMPARE(fake->calls.last(), u"save https://dav.example/files/ анна пароль-1"_s);
        // After save, the state line is built from the fake's last-success text.
        QCOMPARE(w.find(u"syncState"_s)->property("text").toString(),
                 u"Востаннє синхронізовано 13 грудня 2026, 05:00."_s);

        w.click(w.find(u"syncDisable"_s));
        WindowHarness::settle();
        QCOMPARE(fake->calls.last(), u"disable"_s);
        // After disable, the fake reports not configured, so the disable button turns off.
        QVERIFY(!w.find(u"syncDisable"_s)->isEnabled());

        w.key(Qt::Key_Escape);
        WindowHarness::settle(300);
        // After Escape the dialog's field is either gone or hidden.
        QVERIFY(!w.find(u"syncServer"_s) || !w.find(u"syncServer"_s)->isVisible());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }

    // Without makeLibrary, the harness makes no cloud library, and the menu entry is present but
    // disabled.
    void withoutACloudLibraryTheEntryIsOff() {
        WindowHarness w;
        w.h.markSeeded();
        w.h.make();
        QVERIFY(w.show());
        QQuickItem* fileMenu = fileMenuOf(w);
        QVERIFY(fileMenu);
        w.click(fileMenu);
        WindowHarness::settle();
        QQuickItem* entry = w.find(u"syncMenuItem"_s);
        QVERIFY(entry && !entry->isEnabled());
        QVERIFY2(w.warnings.lines.isEmpty(), qPrintable(w.warnings.lines.join('\n')));
    }
};

QTEST_MAIN(SyncDialogTest)
#include "test_sync_dialog.moc"
