/*
 * Writes the picture on air to a JPEG file in one folder and returns its file URL, keeping at most
 * one such file per instance. show() reuses the file while the artwork key stays the same.
 * Otherwise it deletes the old file, then encodes the new picture and writes it atomically under a
 * name derived from the key. removeCurrent() resets the key, path and URL together.
 */
#include "app/system/NowPlayingArtFile.h"

#include "app/system/DesktopLogging.h"
#include "platform/Folders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageWriter>
#include <QPainter>

namespace orvanta {

namespace {

const QString filePrefix = QStringLiteral("now-playing-");

// The name takes the first 24 hex digits of the key's SHA-256, so the same key always gives the
// same file name.
QString fileNameFor(const QString& key) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return filePrefix + QString::fromLatin1(digest.toHex().left(24)) + QStringLiteral(".jpg");
}

QByteArray jpegOf(const QImage& image) {
    QImage opaque = image;
    // Transparent pixels are flattened onto white first, because JPEG has no alpha channel.
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency; what shows through is white, as on a page.
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(opaque))
        return {};
    return bytes;
}

}  // namespace

NowPlayingArtFile::NowPlayingArtFile(QString folder) : folder_(std::move(folder)) {}

NowPlayingArtFile::~NowPlayingArtFile() {
    removeCurrent();
}

void NowPlayingArtFile::removeLeftovers() {
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({filePrefix + QStringLiteral("*.jpg")}, QDir::Files)) {
        // The file this instance shows now is spared, so calling this after show() keeps it.
        if (dir.filePath(name) != path_)
            (void)Folders::removeFile(dir.filePath(name));
    }
}

QUrl NowPlayingArtFile::show(const std::optional<MediaSession::Artwork>& artwork) {
    if (!artwork || artwork->image.isNull()) {
        removeCurrent();
        return {};
    }
    if (key_ == artwork->key)
        return url_;
    removeCurrent();
    // The key is stored before encoding, so after a failed encode or write, the same key returns
    // the empty URL without trying again.
    key_ = artwork->key;
    const QByteArray jpeg = jpegOf(artwork->image);
    if (jpeg.isEmpty()) {
        qCWarning(lcDesktop) << "Cannot encode the picture on air as JPEG";
        return {};
    }
    const QString path = QDir(folder_).filePath(fileNameFor(artwork->key));
    if (auto written = Folders::writeAtomically(path, jpeg); !written) {
        qCWarning(lcDesktop) << "Cannot write the picture on air:" << written.failure().message;
        return {};
    }
    path_ = path;
    url_ = QUrl::fromLocalFile(path);
    return url_;
}

void NowPlayingArtFile::removeCurrent() {
    if (!path_.isEmpty())
        (void)Folders::removeFile(path_);
    key_.reset();
    path_.clear();
    url_.clear();
}

}  // namespace orvanta
