/*
 * Tests the file that carries the artwork now on air. Given an artwork, it writes the image as a
 * JPEG named now-playing-* in a folder and returns that file's URL. Each test uses a fresh
 * temporary folder. The checks cover format, size and colour, a white background in place of
 * transparency, no rewrite when the key repeats, and keeping only the current picture while other
 * files stay. They also cover removal of pictures left by earlier runs, and an empty URL with a
 * warning when the folder cannot be written.
 */
#include "app/system/NowPlayingArtFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

namespace {

MediaSession::Artwork artwork(const QString& key, QColor color, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return {key, image};
}

// An empty array when the file cannot be opened, so a missing picture also makes a comparison
// fail.
QByteArray contentOf(const QUrl& url) {
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class NowPlayingArtFileTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;

    // Only now-playing-* files are counted; other files in the folder, such as catalog.json, are
    // left out.
    QStringList pictures() const {
        return QDir(folder_->path()).entryList({"now-playing-*"}, QDir::Files);
    }

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(".*"));
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }

    void pictureBecomesAReadableJpeg() {
        NowPlayingArtFile file(folder_->path());
        const QUrl url = file.show(artwork("cover-1", Qt::red));
        QVERIFY(url.isLocalFile());
        QImageReader reader(url.toLocalFile());
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage written = reader.read();
        QCOMPARE(written.size(), QSize(40, 30));
        // JPEG compression is lossy, so the centre pixel is checked against ranges instead of pure
        // red.
        QVERIFY(qRed(written.pixel(20, 15)) > 240 && qGreen(written.pixel(20, 15)) < 16);
    }

    void transparencyBecomesWhite() {
        NowPlayingArtFile file(folder_->path());
        const QImage written(file.show(artwork("clear", Qt::transparent)).toLocalFile());
        QVERIFY(!written.isNull());
        QVERIFY(qGray(written.pixel(20, 15)) > 240);
    }

    void samePictureKeyIsNotWrittenAgain() {
        NowPlayingArtFile file(folder_->path());
        const QUrl first = file.show(artwork("cover-1", Qt::red));
        const QByteArray before = contentOf(first);
        // The same key with a different colour and size returns the same URL and leaves the bytes
        // untouched: the key alone decides whether to write again.
        QCOMPARE(file.show(artwork("cover-1", Qt::blue, {80, 80})), first);
        QCOMPARE(contentOf(first), before);
    }

    void onlyTheCurrentPictureIsKept() {
        QFile other(folder_->filePath("catalog.json"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        NowPlayingArtFile file(folder_->path());
        const QUrl first = file.show(artwork("cover-1", Qt::red));
        const QUrl second = file.show(artwork("cover-2", Qt::blue));
        QVERIFY(second != first);
        QVERIFY(!QFile::exists(first.toLocalFile()));
        QCOMPARE(pictures(), QStringList{second.fileName()});

        // No artwork gives an empty URL and removes the current picture, while files with other
        // names stay.
        QVERIFY(file.show(std::nullopt).isEmpty());
        QVERIFY(pictures().isEmpty());
        QVERIFY(other.exists());
    }

    void earlierRunsLeaveNothingBehind() {
        // A picture left over by an earlier run; only removeLeftovers takes it away, while the
        // current one stays.
        QFile stale(folder_->filePath("now-playing-0123.jpg"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        {
            NowPlayingArtFile file(folder_->path());
            QVERIFY(!file.show(artwork("cover-1", Qt::red)).isEmpty());
            file.removeLeftovers();
            QVERIFY(!stale.exists());
            QCOMPARE(pictures().size(), 1);
        }
        // Once the object is destroyed, its own picture is gone as well.
        QVERIFY(pictures().isEmpty());
    }

    void unwritableFolderGivesNoUrl() {
        // A plain file where the folder should be, so writing the picture fails.
        const QString notAFolder = folder_->filePath("taken");
        QFile blocker(notAFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        NowPlayingArtFile file(notAFolder);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the picture on air"));
        QVERIFY(file.show(artwork("cover-1", Qt::red)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(NowPlayingArtFileTest)
#include "test_now_playing_art_file.moc"
