#pragma once

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

namespace orvanta::test {

// A few lines of QML in an offscreen window drawn by Qt Quick's software
// renderer, for the items' tests. The QML's root must be an item; it is
// placed in the window, which is shown at once. The caller fails on any
// warning (QTest::failOnWarning), which QML errors also come as.
class QuickScene {
public:
    explicit QuickScene(const QByteArray& qml, const QVariantMap& initialProperties = {});
    ~QuickScene();

    QQuickWindow& window() { return *window_; }
    QQuickItem& root() { return *root_; }
    template <typename Item>
    Item& root() {
        return *qobject_cast<Item*>(root_.get());
    }
    // Synchronises and draws one frame, as the window would on screen.
    void render();

private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> root_;
};

}  // namespace orvanta::test
