#include <QImage>
#include <QProcess>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

// The items drawn by the real renderer (OpenGL on a private X server), which
// the software renderer of the other tests leaves out: the geometry, its
// triangles and its colours as pixels.
class ItemsOnScreenTest : public QObject {
    Q_OBJECT

private:
    QImage shot_;

    // Nothing drawn there: the white window shows through.
    bool isBlank(int x, int y) const { return shot_.pixelColor(x, y) == QColor(Qt::white); }
    bool isNear(int x, int y, QColor expected, int tolerance = 12) const {
        const QColor actual = shot_.pixelColor(x, y);
        return std::abs(actual.red() - expected.red()) <= tolerance &&
               std::abs(actual.green() - expected.green()) <= tolerance &&
               std::abs(actual.blue() - expected.blue()) <= tolerance;
    }

private slots:
    void initTestCase() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString output = folder.filePath("shot.png");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("QT_QUICK_BACKEND");
        environment.remove("QSG_RHI_BACKEND");
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start("xvfb-run",
                    {"--auto-servernum", "--server-args=-screen 0 800x600x24", PROBE_PATH, output});
        QVERIFY(probe.waitForFinished(60000));
        const QByteArray errors = probe.readAllStandardError();
        QVERIFY2(probe.exitCode() == 0, errors.constData());
        const int api = probe.readAllStandardOutput().trimmed().toInt();
        QVERIFY2(api != QSGRendererInterface::Software && api != QSGRendererInterface::Unknown,
                 qPrintable(QString::number(api)));
        shot_ = QImage(output).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot_.size(), QSize(760, 240));
    }

    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void spectrumBarsStandAtTheirLevels() {
        // The view sits at (20, 20), 720 by 100: bar i covers x 20 + 10 i to
        // 25.3 + 10 i and reaches 100 i / 71 points up from y 120.
        for (const int bar : {0, 10, 35, 60, 71}) {
            const int middle = 20 + 10 * bar + 2;
            const double height = std::max(100.0 * bar / 71.0, 2.0);
            const int top = int(std::ceil(120 - height));
            QVERIFY2(!isBlank(middle, 119), qPrintable(QString("bar %1 foot").arg(bar)));
            if (height > 6) {
                QVERIFY2(!isBlank(middle, top + 3), qPrintable(QString("bar %1 top").arg(bar)));
            }
            QVERIFY2(isBlank(middle, top - 2), qPrintable(QString("above bar %1").arg(bar)));
            // The gap after each bar stays empty.
            QVERIFY2(isBlank(20 + 10 * bar + 8, 119), qPrintable(QString("gap %1").arg(bar)));
        }
    }

    void spectrumGradientRunsBlueToViolet() {
        // The colours at each end, rounded from the sRGB values of the design.
        QVERIFY(isNear(22, 118, QColor(65, 88, 255)));
        QVERIFY(isNear(732, 60, QColor(172, 82, 217)));
    }

    void brandMarkShowsFiveCapsules() {
        // An 80-point mark at (20, 140): capsules 8.8 wide with 7.2 gaps,
        // starting 4.4 in, centred at mid-height y 180.
        for (int capsule = 0; capsule < 5; ++capsule) {
            const int middle = int(20 + 4.4 + capsule * 16.0 + 4.4);
            QVERIFY2(!isBlank(middle, 180), qPrintable(QString("capsule %1").arg(capsule)));
            QVERIFY2(isBlank(middle + 8, 180), qPrintable(QString("gap %1").arg(capsule)));
        }
        // The middle capsule runs the full height, light at the top and
        // deeper blue at the bottom; the outer ones are shorter.
        const QColor top = shot_.pixelColor(60, 146);
        const QColor bottom = shot_.pixelColor(60, 214);
        QVERIFY(top.green() > bottom.green() + 30);
        QVERIFY(isBlank(28, 146));
    }
};

QTEST_MAIN(ItemsOnScreenTest)
#include "test_items_on_screen.moc"
