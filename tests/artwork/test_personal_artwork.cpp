/*
 * Tests how personal photos are named, stored, read back and deleted under a temporary home
 * folder. Every test function gets a fresh TemporaryHome from init, and cleanup drops it, so files
 * from one test never reach the next. fileURL only accepts a hyphenated UUID with a lower-case
 * ".jpg" suffix and maps it into the photo folder. storePhoto writes JPEG data up to 2,097,152
 * bytes under a new upper-case UUID name. readPhoto returns a file only when its address resolves
 * to a real photo file inside that folder.
 */
#include "ImageFixtures.h"
#include "OutcomePrinting.h"
#include "TemporaryHome.h"
#include "artwork/PersonalArtwork.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A valid photo name in the accepted shape, used both as a stored file name and as a base for the
// rejected variations.
const QString someName = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF.jpg");

QString photoFolder() {
    // Dereferences the folder path without a check, so a test using it relies on the path being
    // available under the temporary home.
    return *PersonalArtwork::folderPath();
}

bool writeFile(const QString& path, const QByteArray& content) {
    // Creates any missing parent folders first, so a file can be placed in the photo folder or
    // home before anything else exists there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList photoFiles() {
    // Hidden and system entries are listed too, so a leftover temporary or dot file would be
    // counted.
    return QDir(photoFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

class PersonalArtworkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TemporaryHome> home_;

private slots:
    void init() { home_ = std::make_unique<TemporaryHome>(); }
    void cleanup() { home_.reset(); }

    void fileURLAcceptsOnlyPhotoNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper-case UUID") << someName << true;
        QTest::newRow("lower-case UUID") << someName.toLower() << true;
        // Only an exact lower-case ".jpg" suffix is accepted; the UUID itself may be in either
        // case.
        QTest::newRow("suffix in capitals") << someName.chopped(4) + ".JPG" << false;
        QTest::newRow("other suffix") << someName.chopped(4) + ".png" << false;
        QTest::newRow("no suffix") << someName.chopped(4) << false;
        QTest::newRow("UUID in braces") << "{" + someName.chopped(4) + "}.jpg" << false;
        QTest::newRow("UUID without hyphens") << someName.chopped(4).remove('-') + ".jpg" << false;
        QTest::newRow("not hexadecimal") << "6F9619FF-8B86-D011-B42D-00C04FC964FG.jpg" << false;
        // A name with any path part is refused, so a caller's name cannot point outside the
        // folder.
        QTest::newRow("a path") << "../" + someName << false;
        QTest::newRow("just the suffix") << ".jpg" << false;
        QTest::newRow("empty") << "" << false;
    }
    void fileURLAcceptsOnlyPhotoNames() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const std::optional<QUrl> url = PersonalArtwork::fileURL(name);
        QCOMPARE(url.has_value(), accepted);
        if (url) {
            // The address is the local file with the given name inside
            // data/orvanta-radio/PersonalRadioArtwork under the temporary home.
            QCOMPARE(url->toLocalFile(),
                     home_->path() + "/data/orvanta-radio/PersonalRadioArtwork/" + name);
            QVERIFY(!QFile::exists(url->toLocalFile()));  // given whether or not it exists
        }
    }

    void storedPhotosGetFreshNamesAndReadBackUnchanged() {
        // Padded to exactly 2,097,152 bytes, the largest size the store accepts; the refusal cases
        // use one byte more.
        const QByteArray photo = paddedJpeg(jpegOfSize({600, 400}, 88), 2'097'152);
        QCOMPARE(photo.size(), 2'097'152);
        const Outcome<QString> first = PersonalArtwork::storePhoto(photo);
        QVERIFY(first.ok());
        // Stored names are upper-case hyphenated UUIDs with the lower-case suffix.
        QVERIFY(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.jpg$")
                    .match(*first)
                    .hasMatch());
        const Outcome<QString> second = PersonalArtwork::storePhoto(photo);
        QVERIFY(second.ok());
        // Storing the same bytes twice still gives two different names and two files.
        QVERIFY(*first != *second);
        const auto read = PersonalArtwork::readPhoto(*PersonalArtwork::fileURL(*first));
        QVERIFY(read.ok());
        // The stored photo reads back byte for byte, padding included.
        QCOMPARE(*read, photo);
        // Written whole: no temporary file is left beside the photos.
        QCOMPARE(photoFiles().size(), 2);
    }

    void storePhotoRefusesWithoutWriting_data() {
        QTest::addColumn<QByteArray>("bytes");
        // 2,097,153 bytes, one over the bound, is refused even though it starts as a valid JPEG.
        QTest::newRow("one byte over the bound")
            << paddedJpeg(jpegOfSize({600, 400}, 88), 2'097'153);
        QTest::newRow("no picture") << QByteArray("not a picture at all");
        QTest::newRow("empty") << QByteArray();
        // SVG text is refused like any other data that is not a picture the store decodes.
        QTest::newRow("svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    }
    void storePhotoRefusesWithoutWriting() {
        QFETCH(QByteArray, bytes);
        const Outcome<QString> stored = PersonalArtwork::storePhoto(bytes);
        QVERIFY(stored.failed());
        // Every refusal uses the same cannot-decode code, oversized data included, and leaves the
        // photo folder empty.
        QCOMPARE(stored.failure().code, long(UrlError::cannotDecodeContentData));
        QVERIFY(photoFiles().isEmpty());
    }

    void deletePhotoRemovesAndStaysQuiet() {
        const Outcome<QString> stored = PersonalArtwork::storePhoto(jpegOfSize({10, 10}));
        QVERIFY(stored.ok());
        PersonalArtwork::deletePhoto(*stored);
        QVERIFY(photoFiles().isEmpty());
        // Deleting a name that is already gone, a name never stored, or a path that climbs out all
        // complete without any error being reported.
        PersonalArtwork::deletePhoto(*stored);  // already gone
        PersonalArtwork::deletePhoto(someName);
        PersonalArtwork::deletePhoto("../../settings.ini");
        // The folder two levels above the photos still exists, so the climbing name did not reach
        // outside the photo folder.
        QVERIFY(QFile::exists(home_->path() + "/data"));
    }

    void readPhotoOnlyReadsRealPhotoFiles_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("address");
        QTest::addColumn<long>("code");  // 0: read; 1: a file error
        QTest::newRow("a photo") << "photo"
                                 << "{FOLDER}/{NAME}" << 0L;
        // A path that leaves the photo folder and comes back into it still counts as inside and
        // reads normally.
        QTest::newRow("a round trip through the parent")
            << "photo"
            << "{FOLDER}/../PersonalRadioArtwork/{NAME}" << 0L;
        QTest::newRow("another folder") << "outside"
                                        << "{HOME}/{NAME}" << long(UrlError::unsupportedURL);
        // Climbing out through the parent is refused as an unsupported address, the same as
        // pointing at another folder directly.
        QTest::newRow("out through the parent")
            << "outside"
            << "{FOLDER}/../../../{NAME}" << long(UrlError::unsupportedURL);
        QTest::newRow("suffix in capitals") << "capitals"
                                            << "{FOLDER}/{UPPER}" << long(UrlError::unsupportedURL);
        // The link has a valid photo name and sits inside the folder, but its target is outside,
        // so reading it is refused.
        QTest::newRow("a link leading out") << "link"
                                            << "{FOLDER}/{NAME}" << long(UrlError::unsupportedURL);
        QTest::newRow("with a query") << "photo"
                                      << "{FOLDER}/{NAME}?x=1" << long(UrlError::unsupportedURL);
        // A missing file and a folder with a photo's name both fail with an error from the file
        // domain, not an address error.
        QTest::newRow("missing") << "none"
                                 << "{FOLDER}/{NAME}" << 1L;
        QTest::newRow("a folder of that name") << "folder"
                                               << "{FOLDER}/{NAME}" << 1L;
        // A file of 2,097,153 bytes is refused as too long to be a photo.
        QTest::newRow("larger than a photo may be")
            << "large"
            << "{FOLDER}/{NAME}" << long(UrlError::dataLengthExceedsMaximum);
        QTest::newRow("network address")
            << "photo"
            << "https://example.org/{NAME}" << long(UrlError::unsupportedURL);
    }
    void readPhotoOnlyReadsRealPhotoFiles() {
        QFETCH(QString, setUp);
        QFETCH(QString, address);
        QFETCH(long, code);
        // Each row creates only the setup it names; the others leave the folder empty apart from
        // what that row writes.
        const QString folder = photoFolder();
        const QByteArray photo = jpegOfSize({16, 16});
        const QString upper = someName.chopped(4) + ".JPG";
        QVERIFY(QDir().mkpath(folder));
        if (setUp == "photo")
            QVERIFY(writeFile(folder + "/" + someName, photo));
        if (setUp == "outside")
            QVERIFY(writeFile(home_->path() + "/" + someName, photo));
        if (setUp == "capitals")
            QVERIFY(writeFile(folder + "/" + upper, photo));
        if (setUp == "link") {
            QVERIFY(writeFile(home_->path() + "/secret.txt", "secret"));
            QVERIFY(QFile::link(home_->path() + "/secret.txt", folder + "/" + someName));
        }
        if (setUp == "folder")
            QVERIFY(QDir().mkpath(folder + "/" + someName));
        if (setUp == "large")
            QVERIFY(writeFile(folder + "/" + someName, QByteArray(2'097'153, 'x')));

        QString text = address;
        text.replace("{FOLDER}", folder)
            .replace("{HOME}", home_->path())
            .replace("{NAME}", someName)
            .replace("{UPPER}", upper);
        const QUrl url = text.startsWith("https:") ? QUrl(text) : QUrl("file://" + text);
        const Outcome<QByteArray> read = PersonalArtwork::readPhoto(url);
        if (code == 0) {
            QVERIFY2(read.ok(), qPrintable(describe(read)));
            QCOMPARE(*read, photo);
        } else if (code == 1) {
            QVERIFY(read.failed());
            QCOMPARE(read.failure().domain, ErrorDomain::file);
        } else {
            QVERIFY(read.failed());
            QCOMPARE(read.failure().code, code);
        }
    }
};

QTEST_GUILESS_MAIN(PersonalArtworkTest)
#include "test_personal_artwork.moc"
