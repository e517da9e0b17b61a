/*
 * Checks what the probe prints for the desktop's animation setting, giving it a GIO settings store
 * of its own for each data row. Each row writes a schema and a stored value into a temporary
 * folder and compiles the schema. It then points the XDG folders and GSETTINGS_BACKEND at that
 * folder and runs the probe. The probe must answer "reduced" only when the key exists and is
 * stored as false, answer "full" otherwise, and leave standard error empty.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// GNOME's interface schema, cut down to the key read and one other.
const QByteArray interfaceSchema = R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
    <key name="gtk-theme" type="s"><default>'Adwaita'</default></key>
  </schema>
</schemalist>
)";

// The same schema without enable-animations, for the row where the stored value names a key GIO
// does not know.
const QByteArray schemaWithoutAnimations = R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="gtk-theme" type="s"><default>'Adwaita'</default></key>
  </schema>
</schemalist>
)";

// Creates the parent folders first; returns true only if the file opened and every byte of content
// was written.
bool write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

// Runs the probe against a settings store of its own: GIO's schemas from a
// private data folder and its keyfile store in a private config folder.
class ReduceMotionSettingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void readsGnomeAnimations_data() {
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray group = "[org/gnome/desktop/interface]\n";
        QTest::newRow("animations off") << interfaceSchema << group + "enable-animations=false\n"
                                        << QByteArray("reduced");
        QTest::newRow("animations on") << interfaceSchema << group + "enable-animations=true\n"
                                       << QByteArray("full");
        // No keyfile is written, so the schema's default of true applies and the answer is full.
        QTest::newRow("never changed") << interfaceSchema << QByteArray() << QByteArray("full");
        QTest::newRow("schema without the key")
            << schemaWithoutAnimations << group + "enable-animations=false\n"
            << QByteArray("full");
        // An empty schema skips both the schema file and the compile step, leaving the schema
        // folder empty.
        QTest::newRow("no schemas at all") << QByteArray() << group + "enable-animations=false\n"
                                           << QByteArray("full");
    }

    void readsGnomeAnimations() {
        QFETCH(QByteArray, schema);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, answer);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString schemas = home.filePath("data/glib-2.0/schemas");
        QVERIFY(QDir().mkpath(schemas));
        if (!schema.isEmpty()) {
            QVERIFY(write(schemas + "/org.gnome.desktop.interface.gschema.xml", schema));
            // GIO reads the compiled schema file in this folder, not the XML, so the compiler must
            // exit with 0 before the probe runs.
            QCOMPARE(QProcess::execute(GLIB_COMPILE_SCHEMAS, {schemas}), 0);
        }
        if (!stored.isEmpty())
            QVERIFY(write(home.filePath("config/glib-2.0/settings/keyfile"), stored));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Dropped so that neither an outside schema folder nor logging rules change what the probe
        // finds or writes to standard error.
        environment.remove("GSETTINGS_SCHEMA_DIR");
        environment.remove("QT_LOGGING_RULES");
        // Both data folders point inside the temporary folder, so only the schema written above
        // can be found.
        environment.insert("XDG_DATA_DIRS", home.filePath("data"));
        environment.insert("XDG_DATA_HOME", home.filePath("user-data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        // The keyfile backend reads glib-2.0/settings/keyfile under XDG_CONFIG_HOME, which is the
        // file written above.
        environment.insert("GSETTINGS_BACKEND", "keyfile");
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(PROBE_PATH, QStringList());
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput().trimmed(), answer);
        // Quietly: no complaint from GIO about a missing schema or store.
        QCOMPARE(probe.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(ReduceMotionSettingTest)
#include "test_reduce_motion_setting.moc"
