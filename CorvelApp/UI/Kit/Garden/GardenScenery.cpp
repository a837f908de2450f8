/*
 * Builds three fixed scenes as GardenDrawing shape lists in the square of side s, each starting
 * empty and returned unchanged when GardenDraw::usableSide rejects s. Coordinates are written as
 * fractions of s and turned into pixels where each point is made, and the outline is 0.014·s but
 * never under 1.1 px. withered draws its own soil and reuses PlantDrawing's leaf and vein paths,
 * rain starts from PlantDrawing's pemble on its mound and adds a cloud and streaks after it, and
 * rainChip draws only a small cloud and two drops. Fixed jitter seeds make every call with the
 * same side give the same shapes.
 */
#include "UI/Kit/Garden/GardenScenery.h"

#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Garden/Hand.h"
#include "UI/Kit/Garden/PlantDrawing.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace GardenScenery {

namespace {

using GardenDraw::Style;

// Multiplies each point of the copy by s; wobble builds its points at unit scale, so they need
// this before the spline.
std::vector<QPointF> scaled(std::vector<QPointF> points, double s)
{
    for (QPointF& p : points)
        p *= s;
    return points;
}

} // namespace

GardenDrawing withered(double s)
{
    GardenDrawing d;
    if (!GardenDraw::usableSide(s))
        return d;
    const auto p = [s](double x, double y) { return QPointF(x * s, y * s); };
    // At s = 50 the 1.4 % outline would be 0.7 px, so the floor gives 1.1 px; at s = 200 it is 2.8
    // px.
    const double ow = std::max(0.014 * s, 1.1);
    const QPen outline = GardenDraw::pen(GardenTone::outline(), ow, Style::roundRound);

    QPainterPath soil;
    soil.moveTo(p(0.15, 0.93));
    soil.cubicTo(p(0.22, 0.86), p(0.36, 0.82), p(0.5, 0.83));
    soil.cubicTo(p(0.66, 0.84), p(0.78, 0.87), p(0.86, 0.925));
    soil.quadTo(p(0.5, 0.99), p(0.15, 0.93));
    soil.closeSubpath();
    GardenDraw::fillStroke(d, soil, QColor::fromRgb(0x4E3A28), outline);

    QPainterPath stem;
    stem.moveTo(p(0.46, 0.85));
    stem.cubicTo(p(0.44, 0.7), p(0.52, 0.5), p(0.66, 0.55));
    // The stem is stroked twice, the wide outline first and the narrower dry colour over it,
    // leaving an outline of 0.01·s on each side.
    GardenDraw::stroke(d, stem, GardenDraw::pen(GardenTone::outline(), 0.05 * s, Style::roundMiter));
    GardenDraw::stroke(d, stem, GardenDraw::pen(GardenTone::dry(), 0.03 * s, Style::roundMiter));

    // Unlike p, this places a unit leaf: its base goes to `at` (fractions of s) and its tip lies
    // scale·s away, turned by rotation radians, clockwise on screen since y grows downward.
    const auto placed = [s](double scale, double rotation, QPointF at) {
        QTransform t;
        t.translate(at.x() * s, at.y() * s);
        t.rotateRadians(rotation);
        t.scale(scale * s, scale * s);
        return t;
    };
    const QTransform hanging = placed(0.22, 1.0, {0.62, 0.58});
    // Fixed jitter arguments give the hanging and the fallen leaf different but repeatable tip
    // bends.
    GardenDraw::fillStroke(d, hanging.map(PlantDrawing::leafPath(0.84, 0.06 * Hand::jitter(2163))),
                           QColor::fromRgb(0x8E7544), outline);
    GardenDraw::stroke(d, hanging.map(PlantDrawing::veinPath()),
                       GardenDraw::pen(GardenTone::outline(), 0.7 * ow, Style::roundMiter), 0.45);
    const QTransform fallen = placed(0.13, -0.25, {0.3, 0.9});
    GardenDraw::fillStroke(d, fallen.map(PlantDrawing::leafPath(0.84, 0.06 * Hand::jitter(1508))),
                           QColor::fromRgb(0x7A6238), outline);
    return d;
}

GardenDrawing rain(double s)
{
    GardenDrawing d;
    if (!GardenDraw::usableSide(s))
        return d;
    // The drawing starts as a full pemble on its mound with seed 3, and the cloud and streaks are
    // appended after its shapes.
    d = PlantDrawing::draw(PlantStage::pemble, TreeSpecies::oak, true, s, 3);
    const double ow = std::max(0.014 * s, 1.1);
    const QPen outline = GardenDraw::pen(GardenTone::outline(), ow, Style::roundRound);
    // Eight wobbled points around (0.5, 0.2) with radii 0.3 and 0.11, seed 12, scaled to pixels
    // and joined into a closed spline.
    const QPainterPath cloud = Hand::closedSpline(scaled(Hand::wobble({0.5, 0.2}, 0.3, 0.11, 8, 12, 0.1), s));
    GardenDraw::fillStroke(d, cloud, QColor::fromRgb(0xD9E3DC), outline);
    const QPainterPath shine =
        Hand::closedSpline(scaled(Hand::wobble({0.42, 0.16}, 0.1, 0.04, 6, 5, 0.1), s));
    GardenDraw::fill(d, shine, QColor(255, 255, 255), 0.7);
    const double xs[3] = {0.36, 0.5, 0.64};
    for (int i = 0; i < 3; ++i) {
        // Only the middle streak is lowered by 0.03·s: it runs from (0.5, 0.37) to (0.475, 0.45),
        // while the outer two start at 0.34.
        const double k = i == 1 ? 1 : 0;
        QPainterPath streak;
        streak.moveTo(xs[i] * s, (0.34 + 0.03 * k) * s);
        streak.lineTo((xs[i] - 0.025) * s, (0.42 + 0.03 * k) * s);
        GardenDraw::stroke(d, streak, GardenDraw::pen(GardenTone::leafLight(), 0.03 * s, Style::roundMiter));
    }
    return d;
}

GardenDrawing rainChip(double s)
{
    GardenDrawing d;
    if (!GardenDraw::usableSide(s))
        return d;
    std::vector<QPointF> points;
    for (int j = 0; j < 8; ++j) {
        // Follows the same formula as scaled(Hand::wobble({0.5, 0.38}, 0.4, 0.22, 8, 12, 0.08),
        // s): with seed 12 wobble's hash argument is 12·131 + 7 + 977·j, the 1579 + 977·j used
        // here, so each radius varies by up to 8 % and odd points are pulled in to 0.9.
        const double angle = j * 2 * std::numbers::pi / 8 - std::numbers::pi / 2;
        const double raw = std::sin((977.0 * j + 1579) * 12.9898) * 43758.5453;
        const double r = 2 * (raw - std::floor(raw)) - 1;
        const double factor = (1 + 0.08 * r) * (j % 2 == 1 ? 0.9 : 1.0);
        points.emplace_back(0.5 * s + 0.4 * s * std::cos(angle) * factor,
                            0.38 * s + 0.22 * s * std::sin(angle) * factor);
    }
    GardenDraw::fillStroke(d, Hand::closedSpline(points), QColor(217, 227, 220),
                           GardenDraw::pen(GardenTone::faded(GardenTone::outline(), 0.8),
                                           std::max(0.06 * s, 1.0), Style::buttRound));
    // Two slanted drops, each from (x, 0.7) to (x − 0.05, 0.9) in fractions of s, with a pen a
    // tenth of the side wide.
    const QPen drop = GardenDraw::pen(GardenTone::leafLight(), 0.1 * s, Style::roundMiter);
    for (double x : {0.34, 0.58}) {
        QPainterPath line;
        line.moveTo(x * s, 0.7 * s);
        line.lineTo((x - 0.05) * s, 0.9 * s);
        GardenDraw::stroke(d, line, drop);
    }
    return d;
}

} // namespace GardenScenery
