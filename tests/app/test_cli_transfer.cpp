// The command line's import and export of personal stations, each run a
// separate process in a home of its own.

#include "CliProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta::test;

namespace {

// Only the XDG folders are redirected; import and export need no server or certificates.
QProcessEnvironment computer(const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        environment.insert(name, home.filePath(QString::fromLatin1(name)));
    return environment;
}

// Title and address of each listed station, in order.
QStringList stations(const QProcessEnvironment& environment) {
    // Each line becomes "title url", so comparing lists checks titles, addresses and order at
    // once.
    QStringList result;
    for (const QJsonObject& line : runCli({"stations", "list"}, environment).lines)
        result << line.value("title").toString() + " " + line.value("url").toString();
    return result;
}

}  // namespace

class CliTransferTest : public QObject {
    Q_OBJECT

private slots:
    void exportDeleteAllImportGivesTheSameList() {
        QTemporaryDir home;
        const QProcessEnvironment environment = computer(home);
        // A home of its own starts with no stations on the command line.
        QVERIFY(stations(environment).isEmpty());
        // The entries include a comma and # in a title, a query with an escaped slash, and a port,
        // all of which must survive a round trip through the file.
        for (const auto& [title, address] :
             QList<std::pair<QString, QString>>{{"Нічний джаз", "https://a.example/live"},
                                                {"Кома, і #знак", "https://b.example/x?a=1&b=%2F"},
                                                {"Третя", "https://c.example:8000/"}})
            QCOMPARE(runCli({"stations", "add", title, address}, environment).status, 0);
        const QStringList before = stations(environment);
        QCOMPARE(before.size(), 3);

        const QString file = home.filePath("stations.m3u8");
        const CliRun exported = runCli({"stations", "export", file}, environment);
        QCOMPARE(exported.status, 0);
        QCOMPARE(exported.lines[0].value("exported").toInt(), 3);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file must open with the extended M3U header and an EXTINF line with duration -1 for
        // the first title.
        QVERIFY(written.readAll().startsWith("#EXTM3U\n#EXTINF:-1,Нічний джаз\n"));

        // Every station is removed by id, which empties the list before the import.
        for (const QJsonObject& line : runCli({"stations", "list"}, environment).lines)
            QCOMPARE(
                runCli({"stations", "remove", line.value("id").toString()}, environment).status, 0);
        QVERIFY(stations(environment).isEmpty());

        const CliRun imported = runCli({"stations", "import", file}, environment);
        QCOMPARE(imported.status, 0);
        // The summary gives the added and skipped counts, and the restored list must equal the one
        // from before the export, order included.
        QCOMPARE(imported.lines[0].value("summary").toString(), QString("Додано 3, пропущено 0"));
        QCOMPARE(stations(environment), before);

        // Again: every entry is a duplicate now, and says so.
        const CliRun again = runCli({"stations", "import", file}, environment);
        QCOMPARE(again.status, 0);
        QCOMPARE(again.lines[0].value("added").toInt(), 0);
        // All three entries are skipped, each with its own reason.
        const QJsonArray skipped = again.lines[0].value("skipped").toArray();
        QCOMPARE(skipped.size(), 3);
        QCOMPARE(skipped[0].toObject().value("reason").toString(),
                 QString("Цей потік уже є у ваших станціях."));
        QCOMPARE(stations(environment), before);
    }

    void unreadableFilesAreRefused() {
        QTemporaryDir home;
        const QProcessEnvironment environment = computer(home);
        const CliRun missing =
            runCli({"stations", "import", home.filePath("missing.pls")}, environment);
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.lines[0].contains("error"));
        // Exporting to a directory path fails with 1, and import without a file argument is a
        // usage error with 2.
        QCOMPARE(runCli({"stations", "export", home.path()}, environment).status, 1);
        QCOMPARE(runCli({"stations", "import"}, environment).status, 2);
    }
};

QTEST_GUILESS_MAIN(CliTransferTest)
#include "test_cli_transfer.moc"
