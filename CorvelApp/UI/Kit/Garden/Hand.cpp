/*
 * Builds hand-drawn shapes from pure functions: jitter turns an integer into a repeatable value,
 * wobble spreads such values over points on an ellipse, closedSpline joins points into a smooth
 * closed path, and ring and sparkle build on these or on plain curves.
 */
#include "UI/Kit/Garden/Hand.h"

#include <cmath>
#include <numbers>

namespace Hand {

double jitter(std::int64_t n)
{
    const double x = std::sin(double(n) * 12.9898) * 43758.5453;
    const double f = x - std::floor(x);
    // Rounding can land exactly on 1; keep the promise of [-1, 1).
    return f >= 1.0 ? -1.0 : 2.0 * f - 1.0;
}

std::vector<QPointF> wobble(QPointF center, double rx, double ry, int count, std::int64_t seed, double amount)
{
    std::vector<QPointF> points;
    if (count <= 0)
        return points;
    points.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double theta = 2.0 * std::numbers::pi * double(i) / double(count) - std::numbers::pi / 2.0;
        // Each point hashes its own input, seed·131 + 7 + 977·i, so neighbouring points and nearby
        // seeds get different jitters; seed 12 at point 0 gives 1579.
        const double k =
            (i % 2 == 1 ? 0.9 : 1.0) * (1.0 + amount * jitter(seed * 131 + 7 + 977 * std::int64_t(i)));
        points.emplace_back(center.x() + rx * std::cos(theta) * k, center.y() + ry * std::sin(theta) * k);
    }
    return points;
}

QPainterPath closedSpline(const std::vector<QPointF>& p)
{
    QPainterPath path;
    const int n = int(p.size());
    if (n < 3)
        return path;
    // The index wraps both ways so the first and last segments see their neighbours: with n = 5,
    // at(-1) is p[4] and at(6) is p[1].
    const auto at = [&](int i) { return p[std::size_t(((i % n) + n) % n)]; };
    path.moveTo(p[0]);
    for (int i = 0; i < n; ++i) {
        // Each handle is a sixth of the chord between the point's two neighbours, so a segment
        // leaves each point along the same tangent the previous one arrived on and the curve has
        // no corners.
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) / 6.0;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) / 6.0;
        path.cubicTo(c1, c2, at(i + 1));
    }
    path.closeSubpath();
    return path;
}

QPainterPath ring(QPointF center, double radius, std::int64_t seed)
{
    return closedSpline(wobble(center, radius, 0.97 * radius, 8, seed, 0.035));
}

QPainterPath sparkle(QPointF c, double r)
{
    const double x = c.x();
    const double y = c.y();
    QPainterPath path;
    path.moveTo(x, y - r);
    path.quadTo(x + 0.12 * r, y - 0.12 * r, x + r, y);
    path.quadTo(x + 0.12 * r, y + 0.12 * r, x, y + r);
    path.quadTo(x - 0.12 * r, y + 0.12 * r, x - r, y);
    path.quadTo(x - 0.12 * r, y - 0.12 * r, x, y - r);
    return path;
}

} // namespace Hand
