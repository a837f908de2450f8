#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRegion>

// The pixels a drawing covers, as a region a window's shape can take: only
// pixels the antialiased fill paints at least half opaque, so that a window
// shaped to it shows no transparent pixel (black without a compositor).
namespace PixelCover {

// Every pixel whose centre lies inside `path` (by its fill rule), in the
// path's coordinates, one unit a pixel.
QRegion centresInside(const QPainterPath& path);

// The same for a rectangle.
QRect centresInside(const QRectF& rect);

// Every pixel of `image` at least half opaque, moved by `offset`.
QRegion opaquePixels(const QImage& image, QPoint offset);

} // namespace PixelCover
