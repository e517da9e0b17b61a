/*
 * Renders the item scene once in a separate probe process under a private X server and checks the
 * saved picture in each test slot. initTestCase starts the probe with the xcb platform and without
 * backend overrides, waits for it and requires a zero exit. It also requires a graphics API other
 * than Software or Unknown on the probe's standard output. It then loads the PNG the probe wrote
 * into shot_, and the slots all read that one shot, so they rely on initTestCase having filled it.
 */
#include "ItemsScene.h"
#include "ItemsShot.h"

#include <QImage>
#include <QProcess>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace orvanta::test;

// The items' geometry nodes drawn through a real graphics API (OpenGL on a
// private X server): their triangles and colours as pixels. The pictures the
// software renderer shows instead pass the same checks in
// test_items_in_software.
class ItemsOnScreenTest : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase and shared by every check below.
    std::optional<ItemsShot> shot_;

private slots:
    void initTestCase() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString output = folder.filePath("shot.png");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // Removing these lets the probe choose its graphics API itself rather than inherit one
        // from the test runner's environment.
        environment.remove("QT_QUICK_BACKEND");
        environment.remove("QSG_RHI_BACKEND");
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start("xvfb-run",
                    {"--auto-servernum", "--server-args=-screen 0 800x600x24", PROBE_PATH, output});
        QVERIFY(probe.waitForFinished(60000));
        const QByteArray errors = probe.readAllStandardError();
        QVERIFY2(probe.exitCode() == 0, errors.constData());
        // The probe prints the scene graph's graphics API as its integer enum value, compared here
        // against the enum.
        const int api = probe.readAllStandardOutput().trimmed().toInt();
        QVERIFY2(api != QSGRendererInterface::Software && api != QSGRendererInterface::Unknown,
                 qPrintable(QString::number(api)));
        // The image is read while the temporary folder still exists; the folder is deleted when
        // initTestCase returns.
        shot_.emplace(QImage(output));
        QCOMPARE(shot_->sizeInPoints(), ItemsScene::windowSize);
    }

    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void spectrumBarsStandAtTheirLevels() { shot_->checkSpectrumBars(ItemsScene::ramp()); }
    void spectrumGradientRunsBlueToViolet() { shot_->checkSpectrumGradient(); }
    void brandMarkShowsFiveCapsules() { shot_->checkBrandMark(std::nullopt); }
};

QTEST_MAIN(ItemsOnScreenTest)
#include "test_items_on_screen.moc"
