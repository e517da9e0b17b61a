#pragma once

#include "app/views/geometry/SrgbColour.h"

#include <QRectF>
#include <QSGGeometry>

#include <functional>
#include <memory>

namespace orvanta::RoundedRectMesh {

// Rounded rectangles as triangles in one vertex-coloured geometry, for
// QSGVertexColorMaterial. Each rectangle is a fan over its outline and a
// thin ring around it that fades to transparent, which smooths its edges
// without multisampling.

// Points along each corner's quarter circle.
inline constexpr int pointsPerCorner = 5;
inline constexpr int outlinePoints = 4 * pointsPerCorner;
inline constexpr int verticesPerRect = 2 * outlinePoints;
inline constexpr int indicesPerRect = 3 * (outlinePoints - 2) + 6 * outlinePoints;

// A geometry with room for `count` rectangles; only the vertices change
// from frame to frame.
std::unique_ptr<QSGGeometry> makeGeometry(int count);

using Colouring = std::function<ViewGeometry::SrgbColour(QPointF point)>;

// Writes rectangle `index` of `geometry`. The soft ring is `fringe` points
// wide (one device pixel) and straddles the rectangle's outline.
void write(QSGGeometry& geometry, int index, const QRectF& rect, double cornerRadius, double fringe,
           const Colouring& colourAt);

}  // namespace orvanta::RoundedRectMesh
