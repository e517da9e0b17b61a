#include "app/views/items/RoundedRectMesh.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace orvanta::RoundedRectMesh {

namespace {

uchar channel(double value) {
    return uchar(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Point `i` of the outline of `rect` with corners of `radius`, clockwise on
// screen from the top-left corner.
QPointF outlinePoint(const QRectF& rect, double radius, int i) {
    const int corner = i / pointsPerCorner;
    const int step = i % pointsPerCorner;
    const QPointF centres[4] = {
        {rect.left() + radius, rect.top() + radius},
        {rect.right() - radius, rect.top() + radius},
        {rect.right() - radius, rect.bottom() - radius},
        {rect.left() + radius, rect.bottom() - radius},
    };
    // Top-left starts pointing left; each corner turns a further quarter.
    const double angle = M_PI + (corner + double(step) / (pointsPerCorner - 1)) * (M_PI / 2.0);
    return centres[corner] + QPointF(std::cos(angle), std::sin(angle)) * radius;
}

}  // namespace

std::unique_ptr<QSGGeometry> makeGeometry(int count) {
    auto geometry = std::make_unique<QSGGeometry>(QSGGeometry::defaultAttributes_ColoredPoint2D(),
                                                  count * verticesPerRect, count * indicesPerRect,
                                                  QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    geometry->setVertexDataPattern(QSGGeometry::DynamicPattern);
    geometry->setIndexDataPattern(QSGGeometry::StaticPattern);
    quint16* indices = geometry->indexDataAsUShort();
    for (int rect = 0; rect < count; ++rect) {
        const int inner = rect * verticesPerRect;
        const int outer = inner + outlinePoints;
        // The opaque inside: a fan from the first outline point.
        for (int i = 1; i + 1 < outlinePoints; ++i) {
            *indices++ = quint16(inner);
            *indices++ = quint16(inner + i);
            *indices++ = quint16(inner + i + 1);
        }
        // The soft ring: two triangles between each pair of neighbours.
        for (int i = 0; i < outlinePoints; ++i) {
            const int next = (i + 1) % outlinePoints;
            *indices++ = quint16(inner + i);
            *indices++ = quint16(outer + i);
            *indices++ = quint16(inner + next);
            *indices++ = quint16(inner + next);
            *indices++ = quint16(outer + i);
            *indices++ = quint16(outer + next);
        }
    }
    return geometry;
}

void write(QSGGeometry& geometry, int index, const QRectF& rect, double cornerRadius, double fringe,
           const Colouring& colourAt) {
    const double half = fringe / 2.0;
    // The inner outline is inset by half the ring, though never past the
    // middle of a rectangle thinner than the ring itself.
    const double insetX = std::min(half, rect.width() / 2.0);
    const double insetY = std::min(half, rect.height() / 2.0);
    const QRectF innerRect = rect.adjusted(insetX, insetY, -insetX, -insetY);
    const double innerRadius = std::max(0.0, cornerRadius - std::min(insetX, insetY));
    const QRectF outerRect = rect.adjusted(-half, -half, half, half);
    const double outerRadius = cornerRadius + half;

    QSGGeometry::ColoredPoint2D* vertices =
        geometry.vertexDataAsColoredPoint2D() + index * verticesPerRect;
    for (int i = 0; i < outlinePoints; ++i) {
        const QPointF inner = outlinePoint(innerRect, innerRadius, i);
        const ViewGeometry::SrgbColour colour = colourAt(inner);
        vertices[i].set(float(inner.x()), float(inner.y()), channel(colour.red),
                        channel(colour.green), channel(colour.blue), 255);
        // Fully transparent, so in premultiplied form all black.
        const QPointF outer = outlinePoint(outerRect, outerRadius, i);
        vertices[outlinePoints + i].set(float(outer.x()), float(outer.y()), 0, 0, 0, 0);
    }
}

}  // namespace orvanta::RoundedRectMesh
