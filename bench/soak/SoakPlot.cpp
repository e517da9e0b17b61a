/*
 * Draws resident memory over time into a 720×360 PNG: minutes run along x from zero to the last
 * sample, or to one minute at least, and mebibytes up y between padded whole-number bounds. A grid
 * of five labelled lines on each axis, the title and a frame come first, then one polyline through
 * the samples in the order given. With fewer than two samples nothing is written and false is
 * returned; otherwise the result is that of saving the image.
 */
#include "SoakPlot.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvanta::bench {

bool writeSoakPlot(const QList<SoakSample>& samples, const QString& title, const QString& path) {
    if (samples.size() < 2)
        return false;
    const QSize size(720, 360);
    // Leaves 64 pixels on the left for the value labels and 36 at the top for the title.
    const QRectF area(64, 36, size.width() - 84, size.height() - 84);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // At least one minute, so that a run ending early still has a non-zero span to divide by.
    const double endMinutes = std::max(samples.last().minutes, 1.0);
    auto [lowest, highest] = std::minmax_element(
        samples.begin(), samples.end(),
        [](const SoakSample& a, const SoakSample& b) { return a.residentMiB < b.residentMiB; });
    // Whole mebibytes around the readings, at least 8 MiB tall, so that
    // a flat line looks flat.
    double bottom = std::floor(lowest->residentMiB) - 1;
    double top = std::ceil(highest->residentMiB) + 1;
    // Readings of 50.3 to 51.2 MiB give bounds of 49 and 53, only 4 tall, so the range is widened
    // about 51 to 47 and 55.
    if (top - bottom < 8) {
        const double middle = (top + bottom) / 2;
        bottom = middle - 4;
        top = middle + 4;
    }
    auto at = [&](const SoakSample& sample) {
        return QPointF(
            area.left() + area.width() * sample.minutes / endMinutes,
            area.bottom() - area.height() * (sample.residentMiB - bottom) / (top - bottom));
    };

    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    // Five lines at quarters of the height and width, each labelled with its value in MiB and in
    // minutes.
    for (int step = 0; step <= 4; ++step) {
        const double y = area.bottom() - area.height() * step / 4;
        painter.setPen(QColor(0xdd, 0xdd, 0xdd));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - 8, area.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(bottom + (top - bottom) * step / 4, 'f', 1));
        const double x = area.left() + area.width() * step / 4;
        painter.drawText(QRectF(x - 30, area.bottom() + 4, 60, 16), Qt::AlignCenter,
                         QString::number(endMinutes * step / 4, 'f', 0));
    }
    painter.drawText(QRectF(area.left(), area.bottom() + 22, area.width(), 16), Qt::AlignCenter,
                     QStringLiteral("minutes"));
    painter.drawText(QRectF(0, 6, size.width(), 20), Qt::AlignCenter,
                     title + QStringLiteral(" — RSS, MiB"));
    painter.setPen(Qt::black);
    painter.drawRect(area);

    // The path starts at the first sample; the loop also lines to it, adding a zero-length
    // segment.
    QPainterPath line(at(samples.first()));
    for (const SoakSample& sample : samples)
        line.lineTo(at(sample));
    painter.setPen(QPen(QColor(0x1f, 0x6f, 0xd0), 1.5));
    painter.drawPath(line);
    painter.end();
    return image.save(path, "PNG");
}

}  // namespace orvanta::bench
