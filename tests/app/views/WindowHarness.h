#pragma once

// The main window over the application model on stand-ins (ModelHarness.h),
// shown offscreen with the software scene graph, with helpers to find its
// items and to click and type into it as a person would. Every warning
// printed while the harness lives is kept, so tests can insist on none.

#include "ModelHarness.h"
#include "app/views/Clipboard.h"
#include "app/views/ViewsSetup.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace orvanta::test {

// The program around the windows, as far as the windows see it.
class TestShell final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasMiniPlayer READ hasMiniPlayer CONSTANT)

public:
    bool hasMiniPlayer() const { return false; }
    Q_INVOKABLE void showMainWindow() { ++mainWindowShown; }
    Q_INVOKABLE void showMiniPlayer() { ++miniPlayerShown; }
    Q_INVOKABLE void openWebsite() { ++websiteOpened; }
    Q_INVOKABLE void openLink(const QUrl& address) { openedLinks.append(address); }
    Q_INVOKABLE void quit() { ++quits; }

    int mainWindowShown = 0;
    int miniPlayerShown = 0;
    int websiteOpened = 0;
    QList<QUrl> openedLinks;
    int quits = 0;
};

// Warnings and errors printed anywhere in the process while it lives. Logs
// may nest (two harnesses in one test): each line goes to the innermost.
class WarningLog {
public:
    WarningLog() : outer_(current()) {
        current() = this;
        if (!outer_)
            previous() = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() {
        current() = outer_;
        if (!outer_)
            qInstallMessageHandler(previous());
    }
    QStringList lines;

private:
    static WarningLog*& current() {
        static WarningLog* log = nullptr;
        return log;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (current() && type != QtDebugMsg && type != QtInfoMsg)
            current()->lines.append(message);
        if (previous())
            previous()(type, context, message);
    }
    WarningLog* outer_;
};

// Once per test program: windows offscreen on the software scene graph, with
// the program's own look.
inline void prepareOffscreenViews() {
    qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ViewsSetup::prepareApplication();
}

struct WindowHarness {
    WarningLog warnings;
    ModelHarness h;
    TestShell shell;
    Clipboard clipboard;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    // Loads and shows the main window over the model `h` made.
    bool show(QSize size = QSize(1180, 710)) { return showWindow(ViewsSetup::mainWindow(), size); }

    // Loads and shows one of the windows (ViewsSetup's files) over the model.
    bool showWindow(const QUrl& file, QSize size = QSize()) {
        ViewsSetup::registerTypes();
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->setInitialProperties({
            {QStringLiteral("model"), QVariant::fromValue(h.model.get())},
            {QStringLiteral("shell"), QVariant::fromValue(&shell)},
            {QStringLiteral("clipboard"), QVariant::fromValue(&clipboard)},
        });
        engine->load(file);
        if (engine->rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        if (!window)
            return false;
        if (size.isValid())
            window->resize(size);
        window->show();
        window->requestActivate();
        return QTest::qWaitForWindowExposed(window);
    }

    // The first item named `name`, searched through the visual tree
    // (popups included, through the window's overlay).
    QQuickItem* find(const QString& name) const {
        QQuickItem* root = window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findIn(root, name);
    }
    static QQuickItem* findIn(QQuickItem* item, const QString& name) {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

    QPoint centreOf(const QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(const QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window, button, {}, centreOf(item));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window, Qt::Key(key), modifiers);
    }
    // Lets bindings, queued calls and the scene graph catch up.
    static void settle(int milliseconds = 30) { QTest::qWait(milliseconds); }
};

}  // namespace orvanta::test
