/*
 * Turns a filled path, a rectangle or an image's alpha into the set of pixels a window shape can
 * take. Each scan goes row by row and feeds horizontal spans to Rows. Rows must see rows in
 * increasing y, with spans left to right; it stacks identical consecutive rows into one band and
 * hands the bands to QRegion as rectangles. The path scan samples each row at its pixel centres,
 * so a pixel belongs exactly when its centre is inside.
 */
#include "UI/PanelViews/PixelCover.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PixelCover {

namespace {

// Builds a region row by row from spans [x0, x1) sorted by x; equal
// neighbouring rows become one band, so a tall straight body is one rectangle.
class Rows {
public:
    void add(int x0, int x1)
    {
        if (x1 > x0)
            m_row.push_back({x0, x1});
    }
    void endRow(int y)
    {
        // Merging needs the last band to end exactly at this row with the very same spans; an
        // empty row in between ends the band, so the next non-empty row starts a new one.
        if (!m_bands.empty() && m_bands.back().bottom == y && m_bands.back().spans == m_row) {
            ++m_bands.back().bottom;
        } else if (!m_row.empty()) {
            m_bands.push_back({y, y + 1, m_row});
        }
        m_row.clear();
    }
    QRegion region() const
    {
        std::vector<QRect> rects;
        // Bands come top to bottom and spans left to right within each, so the rectangles reach
        // setRects in y-then-x order.
        for (const Band& band : m_bands)
            for (const auto& [x0, x1] : band.spans)
                rects.emplace_back(x0, band.top, x1 - x0, band.bottom - band.top);
        QRegion region;
        if (!rects.empty())
            region.setRects(rects.data(), int(rects.size()));
        return region;
    }

private:
    struct Band {
        int top = 0;
        int bottom = 0;
        std::vector<std::pair<int, int>> spans;
    };
    std::vector<std::pair<int, int>> m_row;
    std::vector<Band> m_bands;
};

struct Edge {
    QPointF from;
    QPointF to;
};

} // namespace

QRegion centresInside(const QPainterPath& path)
{
    if (path.isEmpty())
        return {};
    std::vector<Edge> edges;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF a = polygon.at(i);
            const QPointF b = polygon.at((i + 1) % polygon.size());
            // Horizontal edges can never pass the half-open test below and would divide by zero in
            // t; a polygon that already repeats its first point yields such a zero-length closing
            // edge.
            if (a.y() != b.y())
                edges.push_back({a, b});
        }
    }
    const QRectF bounds = path.boundingRect();
    const bool winding = path.fillRule() == Qt::WindingFill;
    Rows rows;
    std::vector<std::pair<double, int>> crossings;
    for (int y = int(std::floor(bounds.top())); y < int(std::ceil(bounds.bottom())); ++y) {
        const double centre = y + 0.5;
        crossings.clear();
        for (const Edge& e : edges) {
            // Each edge includes its upper end and excludes its lower one. A vertex on the sample
            // line where the outline passes straight through is therefore crossed once, and one at
            // a local top or bottom is crossed twice or not at all.
            const bool down = e.from.y() <= centre && centre < e.to.y();
            const bool up = e.to.y() <= centre && centre < e.from.y();
            if (!down && !up)
                continue;
            const double t = (centre - e.from.y()) / (e.to.y() - e.from.y());
            crossings.emplace_back(e.from.x() + t * (e.to.x() - e.from.x()), down ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        int count = 0;
        double start = 0;
        for (const auto& [x, direction] : crossings) {
            const bool wasInside = winding ? count != 0 : (count & 1) != 0;
            count += winding ? direction : 1;
            const bool inside = winding ? count != 0 : (count & 1) != 0;
            // Example: entering at 2.3 and leaving at 5.5 gives ceil(1.8) = 2 and ceil(5.0) = 5,
            // so pixels 2 to 4 with centres 2.5 to 4.5.
            if (!wasInside && inside) {
                start = x;
            } else if (wasInside && !inside) {
                // Pixels whose centres x + 0.5 fall in [start, x).
                rows.add(int(std::ceil(start - 0.5)), int(std::ceil(x - 0.5)));
            }
        }
        rows.endRow(y);
    }
    return rows.region();
}

QRect centresInside(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    // Same half-open centre rule: left 0.2 and right 3.7 give ceil(-0.3) = 0 and ceil(3.2) = 4,
    // pixels 0 to 3; a rect lying between two centres gets width 0.
    const int left = int(std::ceil(r.left() - 0.5)), top = int(std::ceil(r.top() - 0.5));
    const int right = int(std::ceil(r.right() - 0.5)), bottom = int(std::ceil(r.bottom() - 0.5));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QRegion opaquePixels(const QImage& image, QPoint offset)
{
    const QImage argb =
        image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Rows rows;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int start = -1;
        // Running x up to width lets a run that touches the right edge close on the extra step.
        for (int x = 0; x <= argb.width(); ++x) {
            // 128 of 255 is the first alpha value at least half opaque.
            const bool opaque = x < argb.width() && qAlpha(line[x]) >= 128;
            if (opaque && start < 0) {
                start = x;
            } else if (!opaque && start >= 0) {
                rows.add(offset.x() + start, offset.x() + x);
                start = -1;
            }
        }
        rows.endRow(offset.y() + y);
    }
    return rows.region();
}

} // namespace PixelCover
