/*
 * Builds an offscreen software-rendered Quick window, loads a QML snippet into it with the view
 * items' module imported, and gives tests access to the root item. Loading failures abort the
 * process with the component's error. Frames are drawn only on demand, through render.
 */
#include "QuickScene.h"

#include "app/views/items/ViewItems.h"

#include <QTest>

namespace orvanta::test {

QuickScene::QuickScene(const QByteArray& qml, const QVariantMap& initialProperties) {
    // The items must be registered before the snippet is compiled, or its import line will not
    // resolve.
    registerViewItems();
    // Chosen once per process: the scene graph refuses a change later.
    if (QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(800, 200);
    QQmlComponent component(&engine_);
    // The snippet needs a URL to serve as its base; the file at that URL is never read.
    component.setData("import Orvanta.Items 1.0\n" + qml,
                      QUrl(QStringLiteral("file:///scene.qml")));
    if (!component.isReady())
        qFatal("the scene did not load: %s", qPrintable(component.errorString()));
    // Creation can still fail after a ready component, for example when the root is not an item,
    // so the result is checked again.
    root_.reset(
        qobject_cast<QQuickItem*>(component.createWithInitialProperties(initialProperties)));
    if (!root_)
        qFatal("the scene did not load: %s", qPrintable(component.errorString()));
    root_->setParentItem(window_->contentItem());
    window_->show();
}

QuickScene::~QuickScene() {
    // The items go before their window.
    root_.reset();
}

void QuickScene::render() {
    // The grabbed image is discarded; grabbing only forces a sync and a render pass, so the item
    // builds its nodes.
    window_->grabWindow();
}

}  // namespace orvanta::test
