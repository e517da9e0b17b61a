/*
 * Makes the demo's recordings and pictures once into a cache folder. All work is skipped while a
 * stamp file holds the current media version. One ffmpeg per programme is started and fed rendered
 * samples on standard input. The station pictures and covers are drawn while those encode. Each
 * encoder is then waited for, and its uniquely named part file is renamed over the final name. The
 * stamp is written only after every recording succeeded, so a failed or interrupted run is redone
 * in full next time.
 */
#include "DemoMedia.h"

#include "DemoProgrammes.h"
#include "DemoSynth.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QSaveFile>
#include <QUuid>

#include <stdio.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace orvanta::demo {

namespace {

// This one rate drives both the rendering and ffmpeg's -ar; if they differed, pitch and length
// would change.
constexpr int sampleRate = 44100;
// Bumped whenever the generated material changes, so that old files are remade.
constexpr auto mediaVersion = "1";

QColor hue(int degrees, int saturation, int value) {
    // This wraps any int, negative included, into 0..359: -30 gives 330.
    return QColor::fromHsv(((degrees % 360) + 360) % 360, saturation, value);
}

// A picture of our own: a diagonal gradient, soft rings and, for covers, a
// band with the initials, so that every cover looks different.
QImage picture(int seed, const QString& initials) {
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplying by 67 spreads neighbouring seeds apart: seeds 1, 2 and 3 give hues 67, 134 and
    // 201. The gradient ends 70 degrees further round.
    const int base = (seed * 67) % 360;
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, hue(base, 200, 210));
    gradient.setColorAt(1, hue(base + 70, 220, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // Ring centres vary with the seed and ring: x falls in 100..519, y in 120..499, and radii
        // run 90 to 180.
        QRadialGradient glow(
            QPointF(100 + (seed * 37 + i * 90) % 420, 120 + (seed * 53 + i * 70) % 380),
            90 + i * 18);
        glow.setColorAt(0, QColor(255, 255, 255, 70));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setBrush(glow);
        painter.drawEllipse(glow.center(), glow.radius(), glow.radius());
    }
    // Station pictures pass empty initials and get no band.
    if (!initials.isEmpty()) {
        painter.setBrush(QColor(0, 0, 0, 90));
        painter.drawRect(0, 440, 600, 110);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(64);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 230));
        painter.drawText(QRect(0, 440, 600, 110), Qt::AlignCenter, initials);
    }
    painter.end();
    return image;
}

bool saveJpeg(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    // Quality is 88. The JPEG appears only on commit, and a failure at any step returns false.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "JPEG", 88) && file.commit();
}

QString initialsOf(const DemoTrack& track) {
    QString result;
    // These are the first letters of the artist's first two words, upper-cased: "The Harbour
    // Choir" gives "TH", and a single word like "Трембіта" gives "Т".
    for (const QString& word : track.artist.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (result.size() < 2)
            result += word.front().toUpper();
    }
    return result;
}

// Starts ffmpeg encoding the programme's tune from raw samples on its
// standard input into `partPath`.
std::unique_ptr<QProcess> startEncoding(const DemoProgramme& programme, const QString& partPath) {
    QStringList codec = {"-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3"};
    // Anything other than mp3, hls included, becomes AAC in ADTS, which is what startSource reads
    // as the .aac file.
    if (programme.format != QLatin1String("mp3"))
        codec = {"-c:a", "aac", "-b:a", "96k", "-f", "adts"};
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The input is raw little-endian 32-bit floats in two channels from stdin. -y lets the part
    // file be overwritten.
    process->start(QStringLiteral("ffmpeg"),
                   QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "f32le", "-ar",
                               QString::number(sampleRate), "-ac", "2", "-i", "pipe:0"} +
                       codec + QStringList{partPath});
    if (!process->waitForStarted(10000))
        return nullptr;
    // The whole tune is rendered in memory. QProcess buffers the bytes, and they reach ffmpeg
    // while the process is waited on later. Closing the write channel ends ffmpeg's input so that
    // it finishes.
    const std::vector<float> samples = renderTune(programme.tune, sampleRate);
    process->write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<qint64>(samples.size() * sizeof(float)));
    process->closeWriteChannel();
    return process;
}

}  // namespace

bool prepareDemoMedia(const QString& folder) {
    const QDir dir(folder);
    const QString stamp = dir.filePath(QStringLiteral("media-version"));
    QFile stampFile(stamp);
    // The stamp must hold exactly mediaVersion and nothing more.
    if (stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == mediaVersion)
        return true;
    stampFile.close();
    dir.mkpath(QStringLiteral("."));

    // The encoders run side by side while the pictures are drawn.
    struct Encoding {
        std::unique_ptr<QProcess> process;
        QString path;
        QString partPath;
    };
    std::vector<Encoding> encoders;
    for (const DemoProgramme& programme : demoProgrammes()) {
        // The naming matches startSource: .mp3 for mp3, .aac otherwise.
        const QString path = dir.filePath(programme.id + (programme.format == QLatin1String("mp3")
                                                              ? QStringLiteral(".mp3")
                                                              : QStringLiteral(".aac")));
        // Two demos starting at once each write their own part file; the
        // renames keep whichever finished last, whole.
        const QString partPath =
            path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + ".part";
        auto encoder = startEncoding(programme, partPath);
        // Encoders already started are destroyed along with the vector when this returns.
        if (!encoder) {
            std::fprintf(stderr, "orvanta-demo: cannot start ffmpeg\n");
            return false;
        }
        encoders.push_back({std::move(encoder), path, partPath});
    }
    // The seed runs across every picture, so each picture differs. Worship's station picture gets
    // 1, its five covers 2 to 6, and ukraine's picture 7.
    int seed = 1;
    for (const DemoProgramme& programme : demoProgrammes()) {
        saveJpeg(picture(seed++, QString()),
                 dir.filePath(QStringLiteral("images/radio/%1.jpg").arg(programme.id)));
        for (int i = 0; i < programme.playlist.size(); ++i)
            saveJpeg(picture(seed++, initialsOf(programme.playlist.at(i))),
                     dir.filePath(coverPath(programme.id, i)));
    }
    bool ok = true;
    for (Encoding& encoding : encoders) {
        // Each encoder gets two minutes. A failed encoder's part file is removed and the loop goes
        // on, so the others still finish and are renamed.
        if (!encoding.process->waitForFinished(120000) || encoding.process->exitCode() != 0) {
            std::fprintf(stderr, "orvanta-demo: ffmpeg could not encode %s\n",
                         qPrintable(encoding.path));
            QFile::remove(encoding.partPath);
            ok = false;
            continue;
        }
        // rename(2) replaces the old file in one step.
        ok = ::rename(QFile::encodeName(encoding.partPath).constData(),
                      QFile::encodeName(encoding.path).constData()) == 0 &&
             ok;
    }
    // With no stamp written, the next start remakes everything.
    if (!ok)
        return false;
    QSaveFile version(stamp);
    return version.open(QIODevice::WriteOnly) && version.write(mediaVersion) > 0 &&
           version.commit();
}

}  // namespace orvanta::demo
