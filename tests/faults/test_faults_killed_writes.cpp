// The program killed with SIGKILL while it writes its files: the personal
// station list (`stations add`), the photos a sync brings (`sync` from Apache
// mod_dav) and the catalog cache (`catalog` from nginx). Whatever the moment,
// every file afterwards holds the old or the new content whole, nothing is
// left half-written beside it, and the next run works on what is there.

#include "ApacheDavServer.h"
#include "KilledRuns.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "cloud/StationLibraryArchive.h"
#include "stations/CatalogCache.h"
#include "stations/PersonalStation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

constexpr int rounds = 50;

QProcessEnvironment homeEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_CA_FILE", TestCertificates::instance().caFile);
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    return environment;
}

// Files in `folder` other than `expected`. The settings' lock files hold no
// data: a killed writer leaves them behind and the next one takes them over.
QStringList strayFiles(const QString& folder, const QStringList& expected) {
    QStringList stray;
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (!expected.contains(name) && !name.startsWith("settings.ini.lock"))
            stray << name;
    }
    return stray;
}

// Qt commits a save by linking the finished file under "target.XXXXXX" and
// renaming that over the target; a kill between the two leaves the complete
// copy behind. Such a copy is accepted and removed when it reads as whole;
// a partial one is still a fault.
bool removeCompleteCopies(const QString& folder, const QString& target,
                          const std::function<bool(const QString&)>& readsWhole, QString& problem) {
    const QRegularExpression copyName("^" + QRegularExpression::escape(target) +
                                      "\\.[A-Za-z0-9]{6}$");
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (!copyName.match(name).hasMatch())
            continue;
        if (!readsWhole(folder + "/" + name)) {
            problem = "partial copy left behind: " + name;
            return false;
        }
        QFile::remove(folder + "/" + name);
    }
    return true;
}

// The personal stations in a settings file, or a failure when the file or
// the list cannot be read.
Outcome<QList<PersonalStation>> storedStations(const QString& settingsFile) {
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return Failure::file("no settings file");
    const QByteArray content = file.readAll();
    // QSettings reads a damaged file without complaint: judge the text.
    if (!content.startsWith("[General]\n") || !content.endsWith("\n"))
        return Failure::file("damaged settings file: " + QString::fromUtf8(content.right(80)));
    QSettings settings(settingsFile, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return Failure::file("unreadable settings file");
    const QVariant value = settings.value(personalStationsPreferenceKey);
    if (!value.isValid())
        return QList<PersonalStation>();
    return PersonalStation::decodeList(value.toByteArray());
}

// A valid catalog document of `stations` stations padded to `size` bytes.
QByteArray catalogDocument(int stations, const QByteArray& tag, qsizetype size) {
    QByteArray list;
    for (int i = 0; i < stations; ++i) {
        if (i > 0)
            list += ',';
        list += "{\"id\":\"s" + QByteArray::number(i) + "\",\"title\":\"Станція " + tag + " " +
                QByteArray::number(i) + "\",\"sortOrder\":" + QByteArray::number(i) +
                ",\"isVisible\":true,\"isEnabled\":true}";
    }
    const QByteArray head = "{\"schemaVersion\":1,\"stations\":[" + list + "]";
    return head + QByteArray(std::max<qsizetype>(0, size - head.size() - 1), ' ') + "}";
}

}  // namespace

class KilledWritesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir base_;
    NginxServer nginx_;
    ApacheDavServer dav_;

    // Personal list: a long list (so that its write takes a while) that
    // grows by one station per run.
    QString listHome_;
    qsizetype listSize_ = 0;
    KilledStore list_;

    // Catalog cache: a new document near the size bound for every run, so
    // that every run replaces the cache.
    QMap<int, QByteArray> catalogs_;
    int cachedRound_ = -1;
    QString cacheFile_;
    const QByteArray& catalogOf(int round) {
        if (!catalogs_.contains(round)) {
            catalogs_.insert(round,
                             catalogDocument(2000, QByteArray::number(round), 990'000 + round));
        }
        return catalogs_[round];
    }
    KilledStore catalog_;

    // Photos: a synced library of large photos into a fresh home per run.
    StationLibraryArchive library_;
    KilledStore photos_;
    int photoRound_ = 0;

    QString photoHome(int round) const {
        return base_.filePath(QStringLiteral("photos%1").arg(round));
    }

    void setUpList() {
        listHome_ = base_.filePath("list");
        QList<PersonalStation> stations;
        for (int i = 0; i < 200; ++i) {
            stations << PersonalStation(
                QUuid::createUuid(), QStringLiteral("Станція %1").arg(i),
                *WebUrl::parse(QStringLiteral("https://s%1.example/live").arg(i)));
        }
        QDir().mkpath(listHome_ + "/config/orvanta-radio");
        QSettings settings(listHome_ + "/config/orvanta-radio/settings.ini", QSettings::IniFormat);
        settings.setValue(personalStationsPreferenceKey, PersonalStation::encodeList(stations));
        settings.sync();
        listSize_ = stations.size();

        list_.name = "personal list";
        list_.prepare = [](int) {};
        list_.arguments = [](int round) {
            return QStringList{"stations", "add", QStringLiteral("Нова %1").arg(round),
                               QStringLiteral("https://new%1.example/live").arg(round)};
        };
        list_.environment = [this] { return homeEnvironment(listHome_); };
        list_.folder = [this](int) { return listHome_ + "/config/orvanta-radio"; };
        list_.judge = [this](int round, QString& problem) {
            const QString folder = listHome_ + "/config/orvanta-radio";
            const Outcome<QList<PersonalStation>> stored = storedStations(folder + "/settings.ini");
            if (!stored) {
                problem = stored.failure().message;
                return Written::broken;
            }
            if (!removeCompleteCopies(
                    folder, "settings.ini",
                    [](const QString& path) { return bool(storedStations(path)); }, problem))
                return Written::broken;
            if (const QStringList stray = strayFiles(folder, {"settings.ini"}); !stray.isEmpty()) {
                problem = "left behind: " + stray.join(", ");
                return Written::broken;
            }
            if (stored->size() == listSize_)
                return Written::old;
            if (stored->size() == listSize_ + 1 &&
                stored->last().title == QStringLiteral("Нова %1").arg(round)) {
                ++listSize_;
                return Written::updated;
            }
            problem = QStringLiteral("%1 stations after %2").arg(stored->size()).arg(listSize_);
            return Written::broken;
        };
    }

    void setUpCatalog() {
        cacheFile_ = base_.filePath("catalog/cache/catalog.json");
        catalog_.name = "catalog cache";
        catalog_.prepare = [this](int round) {
            nginx_.writeFile("api/v1/stations", catalogOf(round));
        };
        catalog_.arguments = [this](int) { return QStringList{"catalog", "--cache", cacheFile_}; };
        catalog_.folder = [this](int) { return QFileInfo(cacheFile_).path(); };
        catalog_.environment = [this] {
            QProcessEnvironment environment = homeEnvironment(base_.filePath("catalog"));
            environment.insert("ORVANTA_CATALOG_URL", nginx_.httpsUrl("").toString());
            return environment;
        };
        catalog_.judge = [this](int round, QString& problem) {
            const auto wholeCache = [](const QString& path) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) && bool(CatalogCache::decode(file.readAll()));
            };
            if (!removeCompleteCopies(QFileInfo(cacheFile_).path(), "catalog.json", wholeCache,
                                      problem))
                return Written::broken;
            if (const QStringList stray =
                    strayFiles(QFileInfo(cacheFile_).path(), {"catalog.json"});
                !stray.isEmpty()) {
                problem = "left behind: " + stray.join(", ");
                return Written::broken;
            }
            QFile file(cacheFile_);
            if (!file.exists())
                return cachedRound_ < 0 ? Written::old : Written::broken;
            if (!file.open(QIODevice::ReadOnly)) {
                problem = "unreadable cache";
                return Written::broken;
            }
            const Outcome<CatalogCache> cache = CatalogCache::decode(file.readAll());
            if (!cache) {
                problem = "damaged cache: " + cache.failure().message;
                return Written::broken;
            }
            if (cache->data == catalogOf(round)) {
                cachedRound_ = round;
                return Written::updated;
            }
            if (cachedRound_ >= 0 && cache->data == catalogOf(cachedRound_))
                return Written::old;
            problem = "a cache of neither document";
            return Written::broken;
        };
    }

    void setUpPhotos() {
        for (int i = 0; i < 3; ++i) {
            const QString name =
                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".jpg";
            QByteArray photo(1'000'000, Qt::Uninitialized);
            for (qsizetype at = 0; at < photo.size(); ++at)
                photo[at] = char((at * 131 + i * 17) % 251);
            library_.photos.insert(name, photo);
            library_.stations << PersonalStation(
                QUuid::createUuid(), QStringLiteral("Фото %1").arg(i),
                *WebUrl::parse(QStringLiteral("https://p%1.example/live").arg(i)), name);
        }
        photos_.name = "photos";
        photos_.prepare = [this](int round) { photoRound_ = round; };
        photos_.arguments = [this](int) {
            return QStringList{"sync", "--server", dav_.davFolder().toString(), "--user",
                               ApacheDavServer::user};
        };
        photos_.folder = [this](int round) {
            return photoHome(round) + "/data/orvanta-radio/PersonalRadioArtwork";
        };
        photos_.environment = [this] {
            QProcessEnvironment environment = homeEnvironment(photoHome(photoRound_));
            environment.insert("ORVANTA_WEBDAV_PASSWORD", ApacheDavServer::password);
            return environment;
        };
        photos_.judge = [this](int round, QString& problem) {
            const QString folder = photoHome(round) + "/data/orvanta-radio/PersonalRadioArtwork";
            const QStringList names =
                QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& name : names) {
                QFile file(folder + "/" + name);
                if (!library_.photos.contains(name) || !file.open(QIODevice::ReadOnly) ||
                    file.readAll() != library_.photos.value(name)) {
                    problem = "photo file not as synced: " + name;
                    return Written::broken;
                }
            }
            const QString settingsFile = photoHome(round) + "/config/orvanta-radio/settings.ini";
            int listed = 0;
            if (QFile::exists(settingsFile)) {
                const Outcome<QList<PersonalStation>> stored = storedStations(settingsFile);
                if (!stored) {
                    problem = stored.failure().message;
                    return Written::broken;
                }
                listed = int(stored->size());
            }
            if (listed != 0 && listed != library_.stations.size()) {
                problem = QStringLiteral("%1 stations listed").arg(listed);
                return Written::broken;
            }
            // A listed photo is on disk: the list is written after its photos.
            if (listed != 0 && names.size() != library_.photos.size()) {
                problem = QStringLiteral("the list names photos not on disk");
                return Written::broken;
            }
            return names.isEmpty() && listed == 0 ? Written::old : Written::updated;
        };
    }

private slots:
    void initTestCase() {
        QVERIFY(base_.isValid());
        TestCertificates::instance();
        QVERIFY(nginx_.start());
        QVERIFY(dav_.start());
        setUpList();
        setUpCatalog();
        setUpPhotos();
        QVERIFY(
            dav_.writeFile("OrvantaRadio/PersonalStations/library-v1.plist", library_.encode()));
        // The server runs as another user, who must be able to write there.
        for (const char* folder : {"/OrvantaRadio", "/OrvantaRadio/PersonalStations"})
            QFile::setPermissions(dav_.davPath() + folder, QFileDevice::Permissions(0x7777));
    }

    void everyFileIsOldOrNewWhenKilled() {
        QList<KilledStore*> stores{&list_, &catalog_, &photos_};
        for (KilledStore* store : stores) {
            QString problem;
            store->latestMs = wholeRunMs(*store, 0, problem);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            store->earliestMs = 0;
        }
        runKilled(stores, 1, rounds);
        for (KilledStore* store : stores) {
            qInfo(
                "%s: %d kept the old content, %d the new, %d ran to the end, %d killed while "
                "writing; random kills between %.0f and %.0f ms",
                qPrintable(store->name), store->keptOld, store->tookNew, store->finished,
                store->killedWriting, store->earliestMs, store->latestMs);
            QVERIFY2(store->problems.isEmpty(),
                     qPrintable(store->name + ":\n" + store->problems.join('\n')));
            QCOMPARE(store->keptOld + store->tookNew, rounds);
            // The watched runs did catch the command in the middle of its write.
            QVERIFY2(store->killedWriting > 0, qPrintable(store->name));
        }
        // After all that, a whole run still works on what the kills left.
        for (KilledStore* store : stores) {
            QString problem;
            wholeRunMs(*store, rounds + 1, problem);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
};

QTEST_GUILESS_MAIN(KilledWritesTest)
#include "test_faults_killed_writes.moc"
