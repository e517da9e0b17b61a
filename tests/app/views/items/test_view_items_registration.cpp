/*
 * Checks that registerViewItems makes the view items creatable from inline QML and that the layout
 * item derives its sizes from its area. Each test builds a fresh engine and goes through create,
 * which prepends the module import and returns the created root or null.
 */
#include "app/views/items/PlayerLayoutMetrics.h"
#include "app/views/items/ViewItems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;

namespace {

// Takes the error text before creating, so errors holds load and compile errors; returns null when
// the component is not ready.
std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& qml,
                                QString* errors = nullptr) {
    QQmlComponent component(&engine);
    component.setData("import Orvanta.Items 1.0\n" + qml, QUrl(QStringLiteral("file:///t.qml")));
    if (errors)
        *errors = component.errorString();
    return std::unique_ptr<QObject>(component.isReady() ? component.create() : nullptr);
}

}  // namespace

class ViewItemsRegistrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        registerViewItems();
        // Main and the view tests may both register; the second call is a
        // no-op.
        registerViewItems();
    }

    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void everyItemLoads() {
        QQmlEngine engine;
        QString errors;
        auto root = create(engine,
                           "SpectrumView { property var mark: BrandMark {}\n"
                           "               property var layout: PlayerLayout {} }",
                           &errors);
        QVERIFY2(root, qPrintable(errors));
        // A SpectrumView made from QML starts without a source.
        QCOMPARE(root->property("source").value<QObject*>(), nullptr);
    }

    void playerLayoutFollowsItsArea() {
        QQmlEngine engine;
        auto layout = create(engine, "PlayerLayout { areaSize: Qt.size(600, 400) }");
        QVERIFY(layout);
        // At 600 by 400 the edge is 258 and the title 34.2 points; qFuzzyCompare absorbs rounding
        // in the title size.
        QCOMPARE(layout->property("artworkEdge").toDouble(), 258.0);
        QVERIFY(qFuzzyCompare(layout->property("titleFontSize").toDouble(), 34.2));
        QCOMPARE(layout->property("titleMinimumScale").toDouble(), 0.62);
        QSignalSpy changed(layout.get(), SIGNAL(layoutChanged()));
        layout->setProperty("areaSize", QSizeF(1000, 600));
        // One resize emits layoutChanged once and moves the edge to 420 and the title to 52.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(layout->property("artworkEdge").toDouble(), 420.0);
        QCOMPARE(layout->property("titleFontSize").toDouble(), 52.0);
        layout->setProperty("areaSize", QSizeF(1000, 600));
        // Setting the same size again emits nothing.
        QCOMPARE(changed.size(), 1);
    }

    void spectrumSourceComesOnlyFromCpp() {
        QQmlEngine engine;
        QString errors;
        QVERIFY(!create(engine, "SpectrumSource {}", &errors));
        // SpectrumSource is registered but cannot be created from QML, and the error says so.
        QVERIFY2(errors.contains("made in C++"), qPrintable(errors));
    }
};

QTEST_MAIN(ViewItemsRegistrationTest)
#include "test_view_items_registration.moc"
