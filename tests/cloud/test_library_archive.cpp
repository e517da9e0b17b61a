/*
 * Tests the station library archive and the library checkpoint. The archive is encoded as a binary
 * property list and decoded back, and the test compares the result with `sample()`. Decoding must
 * refuse bytes that are not an archive with one file error. `validateArchive` takes the archive's
 * version, stations and photos, plus `photoAddress`, which turns a photo name into a file address.
 * Every case that validates must also survive its own encode and decode. The checkpoint is checked
 * the same way, with and without its optional tag.
 */
#include "CloudFixtures.h"
#include "OutcomePrinting.h"
#include "cloud/CloudErrors.h"
#include "cloud/LibraryCheckpoint.h"
#include "cloud/StationLibraryArchive.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Maps a photo name to a local file under /photos/ only if the name ends in ".jpg" and is exactly
// 40 characters long. Any other name gets no address, for example "../../etc/passwd", which has 16
// characters and no ".jpg".
std::optional<QUrl> photoAddress(const QString& name) {
    if (!name.endsWith(QLatin1String(".jpg")) || name.size() != 40)
        return std::nullopt;
    return QUrl::fromLocalFile(QStringLiteral("/photos/") + name);
}

// Three stations, with a non-ASCII title, a default station and an address with a port, query and
// percent escape. Only the first has a photo, and its bytes are stored under the same name.
StationLibraryArchive sample() {
    StationLibraryArchive archive;
    archive.stations = {station('a', QStringLiteral("Хвиля 🎵"), {}, photoName(1)), station('b'),
                        station('c', {}, QStringLiteral("https://s.example:8443/x?y=%41"))};
    archive.photos.insert(photoName(1), QByteArray("\xff\xd8\xff photo", 10));
    return archive;
}

}  // namespace

// Lets `QTest::addColumn` and `QFETCH` carry a whole archive as one column in `validation_data`.
Q_DECLARE_METATYPE(orvanta::StationLibraryArchive)

class LibraryArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip() {
        const StationLibraryArchive archive = sample();
        const QByteArray bytes = archive.encode();
        // Every binary property list starts with this header, so this shows the encoder wrote the
        // binary form rather than XML.
        QVERIFY(bytes.startsWith("bplist00"));
        const Outcome<StationLibraryArchive> decoded = StationLibraryArchive::decode(bytes);
        QVERIFY2(decoded.ok(), qPrintable(describe(decoded)));
        QCOMPARE(*decoded, archive);
        // A decoded archive must also pass the same validation that an import would apply.
        QVERIFY(validateArchive(decoded->version, decoded->stations, decoded->photos, photoAddress)
                    .ok());
    }

    void aPhotoKeyWithANulIsNoCrash() {
        // A key stored as UTF-16 may hold U+0000; libplist aborts when asked for
        // such a key's text, so the decoder must never ask.
        StationLibraryArchive archive = sample();
        archive.photos.insert(QStringLiteral("ф\u0001.jpg"), "unused");
        QByteArray bytes = archive.encode();
        const QByteArray utf16("\x04\x44\x00\x01", 4);
        // Exactly one match makes sure the replace below changes only the stored form of the
        // inserted key.
        QCOMPARE(bytes.count(utf16), 1);
        bytes.replace(utf16, QByteArray("\x04\x44\x00\x00", 4));
        const Outcome<StationLibraryArchive> decoded = StationLibraryArchive::decode(bytes);
        QVERIFY2(decoded.ok(), qPrintable(describe(decoded)));
        // The result equals `sample()`, which lacks the damaged key. So the decoder drops that
        // photo entry, and the decode as a whole still succeeds.
        QCOMPARE(*decoded, sample());
    }

    void refusesWhatIsNoArchive_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("hello");
        QTest::newRow("xml property list")
            << QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>");
        // The first 40 bytes keep a valid header but cut off the rest of the list.
        QTest::newRow("truncated") << sample().encode().left(40);
        QTest::newRow("only a header") << QByteArray("bplist00");
        // Damaging the known key names gives well-formed lists of the wrong shape.
        QByteArray renamed = sample().encode();
        renamed.replace("stations", "stationz");
        QTest::newRow("no station list") << renamed;
        QByteArray badId = sample().encode();
        // A non-hex digit in the id keeps the list well formed but makes the id unparseable.
        badId.replace("00000000-0000-4000-8000-000000000061",
                      "00000000-0000-4000-8000-00000000006g");
        QTest::newRow("malformed id") << badId;
    }
    void refusesWhatIsNoArchive() {
        QFETCH(QByteArray, bytes);
        const Outcome<StationLibraryArchive> decoded = StationLibraryArchive::decode(bytes);
        QVERIFY(decoded.failed());
        QCOMPARE(decoded.failure().domain, ErrorDomain::file);
        // Every row, from empty input to a wrong shape, must map to this one file error.
        QCOMPARE(decoded.failure().code, long(FileError::fileReadCorruptFile));
    }

    void validation_data() {
        QTest::addColumn<StationLibraryArchive>("archive");
        QTest::addColumn<bool>("valid");
        // The bound is inclusive: `bound` bytes pass and `bound + 1` fail.
        const qint64 bound = StationLibraryArchive::maximumPhotoBytes;
        // Builds a one-station archive whose single photo holds the given bytes under the name the
        // station refers to.
        auto withPhoto = [](QByteArray bytes) {
            StationLibraryArchive archive;
            archive.stations = {station('a', {}, {}, photoName(1))};
            archive.photos.insert(photoName(1), bytes);
            return archive;
        };
        QTest::newRow("photo of exactly 2 MiB") << withPhoto(QByteArray(bound, 'x')) << true;
        QTest::newRow("one byte more") << withPhoto(QByteArray(bound + 1, 'x')) << false;
        QTest::newRow("empty photo") << withPhoto(QByteArray()) << false;
        StationLibraryArchive missing = withPhoto("x");
        // The station still names a photo, but the archive has none to give.
        missing.photos.clear();
        QTest::newRow("photo missing") << missing << false;
        StationLibraryArchive badName;
        badName.stations = {station('a', {}, {}, QStringLiteral("../../etc/passwd"))};
        badName.photos.insert(QStringLiteral("../../etc/passwd"), "x");
        QTest::newRow("photo name that is no file name") << badName << false;
        StationLibraryArchive version2 = sample();
        version2.version = 2;
        QTest::newRow("version 2") << version2 << false;
        StationLibraryArchive sameId = sample();
        sameId.stations.append(
            station('a', QStringLiteral("Ще раз"), QStringLiteral("https://stream.example/other")));
        QTest::newRow("two stations, one id") << sameId << false;
        StationLibraryArchive sameStream = sample();
        // This address matches station 'b''s default stream, so two ids now share one stream.
        sameStream.stations.append(station('d', {}, QStringLiteral("https://stream.example/b")));
        QTest::newRow("two stations, one stream") << sameStream << false;
        StationLibraryArchive plainHttp;
        plainHttp.stations = {station('a', {}, QStringLiteral("http://stream.example/a"))};
        QTest::newRow("address the editor refuses") << plainHttp << false;
        StationLibraryArchive longTitle;
        // The title is 81 characters long.
        longTitle.stations = {station('a', QString(81, QLatin1Char('x')))};
        QTest::newRow("title too long") << longTitle << false;
    }
    void validation() {
        QFETCH(StationLibraryArchive, archive);
        QFETCH(bool, valid);
        const Outcome<Done> result =
            validateArchive(archive.version, archive.stations, archive.photos, photoAddress);
        // On failure the message prints the outcome, so a wrongly refused row shows its reason.
        QVERIFY2(result.ok() == valid, qPrintable(describe(result)));
        // Whatever validates also survives its own encoding.
        if (valid)
            QCOMPARE(*StationLibraryArchive::decode(archive.encode()), archive);
    }

    void checkpointRoundTrip() {
        LibraryCheckpoint checkpoint{QStringLiteral("anna@dav.example"), QStringLiteral("\"x\""),
                                     sample().stations};
        // The tag is optional. When it is set it must survive the JSON round trip, and when it is
        // reset `encode` must leave the key out.
        QCOMPARE(*LibraryCheckpoint::decode(checkpoint.encode()), checkpoint);
        checkpoint.tag.reset();
        QVERIFY(!checkpoint.encode().contains("tag"));
        QCOMPARE(*LibraryCheckpoint::decode(checkpoint.encode()), checkpoint);
        // Decoding must fail on a wrong field type ("account" as a number) and on a top-level
        // array instead of an object.
        QVERIFY(LibraryCheckpoint::decode("{\"account\": 1, \"stations\": []}").failed());
        QVERIFY(LibraryCheckpoint::decode("[]").failed());
    }
};

// No application object is created, so the tests run without an event loop.
QTEST_APPLESS_MAIN(LibraryArchiveTest)
#include "test_library_archive.moc"
