// Draws the pixel tests' scene (ItemsScene.h) on a white window through the
// platform's real renderer, saves the first frame shown to the file named by
// the first argument, and prints the graphics interface that drew it. The
// test runs it on a private X server.
#include "ItemsScene.h"

#include "app/views/items/SpectrumSource.h"
#include "app/views/items/ViewItems.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

using namespace orvanta;
namespace Scene = orvanta::test::ItemsScene;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: items_render_probe OUTPUT.png\n", stderr);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    registerViewItems();

    SpectrumSource source(Clock::system(), [](double) { return std::optional(Scene::ramp()); });

    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(Scene::windowSize);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Orvanta.Items 1.0\n" + Scene::qml,
                      QUrl(QStringLiteral("file:///probe.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"source", QVariant::fromValue(&source)}})));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());

    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &app,
        [&] {
            std::printf("%d\n", int(window.rendererInterface()->graphicsApi()));
            QCoreApplication::exit(window.grabWindow().save(output) ? 0 : 1);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(20000, &app, [] {
        std::fputs("no frame was shown\n", stderr);
        QCoreApplication::exit(1);
    });
    window.show();
    const int status = app.exec();
    root.reset();
    return status;
}
