/*
 * Builds a plant picture as a GardenDrawing for a stage and species in the square of side s. draw
 * makes the list, optionally lays the soil mound, then passes a Pen, which bundles the side, the
 * outline width and the list being filled, to one of three painters chosen by stage. seed,
 * smallPlant and tree append their shapes in order, growing up from a ground line B. Leaves are
 * unit paths placed by a QTransform, and seedValue feeds Hand::jitter and Hand::wobble so the same
 * arguments give the same plant. stageName and speciesName give the display names.
 */
#include "UI/Kit/Garden/PlantDrawing.h"

#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Garden/Hand.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace PlantDrawing {

namespace {

using GardenDraw::Style;
constexpr double pi = std::numbers::pi;

// Draws in fractions of the side s.
struct Pen {
    // Side of the square in pixels; p, r, ellipse and circle multiply every fraction by it.
    double s;
    // Outline width in pixels, set by draw to 0.014·s with a floor of 1.1.
    double ow;
    // The list being built, held by reference, so it must outlive the Pen; every painter appends
    // through it.
    GardenDrawing& d;

    QPointF p(double x, double y) const { return {x * s, y * s}; }
    QRectF r(double x, double y, double w, double h) const { return {x * s, y * s, w * s, h * s}; }
    // A negative width, the default, means the Pen's own ow.
    QPen outline(double width = -1) const
    {
        return GardenDraw::pen(GardenTone::outline(), width < 0 ? ow : width, Style::roundRound);
    }
    QPainterPath ellipse(double cx, double cy, double w, double h, double angle = 0) const
    {
        QPainterPath e;
        e.addEllipse(r(cx - w / 2, cy - h / 2, w, h));
        // Rotates about the ellipse's own centre in pixels; angle 0 skips the transform.
        if (angle == 0)
            return e;
        QTransform t;
        t.translate(cx * s, cy * s);
        t.rotateRadians(angle);
        t.translate(-cx * s, -cy * s);
        return t.map(e);
    }
    QPainterPath circle(double cx, double cy, double radius) const
    {
        return ellipse(cx, cy, 2 * radius, 2 * radius);
    }
    // A small circle as a 16-sided polygon (off by about a tenth of a pixel
    // at a blossom's size): the raster engine fills it several times faster
    // than curves.
    QPainterPath disc(QPointF centre, double radius) const
    {
        // Loops up to i = sides, so the last vertex repeats the first at angle 2π, giving 17
        // points.
        constexpr int sides = 16;
        QPolygonF polygon;
        polygon.reserve(sides + 1);
        for (int i = 0; i <= sides; ++i) {
            const double a = 2 * pi * i / sides;
            polygon.append(centre + QPointF(radius * std::cos(a), radius * std::sin(a)));
        }
        QPainterPath path;
        path.addPolygon(polygon);
        path.closeSubpath();
        return path;
    }
    // Points scaled from fractions of s.
    QPainterPath scaled(const QPainterPath& unit) const { return QTransform::fromScale(s, s).map(unit); }
};

// y is the anchor's height and length the leaf's length, both fractions of s; angles near π point
// the leaf left and small negative ones right, tilted upward because y grows downward.
struct LeafRow {
    double y;
    double length;
    double angle;
};

// (anchor y, length, angle) per leaf, drawn in order.
const std::vector<LeafRow>& leafRows(PlantStage stage)
{
    static const std::vector<LeafRow> pemble{{0.665, 0.17, pi + 0.55}, {0.67, 0.19, -0.5}};
    static const std::vector<LeafRow> seedling{{0.7, 0.16, pi + 0.5},
                                               {0.66, 0.17, -0.45},
                                               {0.56, 0.2, pi + 0.65},
                                               {0.52, 0.2, -0.6},
                                               {0.48, 0.17, -1.45}};
    static const std::vector<LeafRow> sapling{
        {0.72, 0.17, pi + 0.4}, {0.68, 0.18, -0.4}, {0.6, 0.2, pi + 0.6},   {0.55, 0.21, -0.55},
        {0.46, 0.2, pi + 0.75}, {0.42, 0.2, -0.7},  {0.34, 0.17, pi + 1.0}, {0.31, 0.17, -1.35}};
    // Any stage but pemble and seedling gets the sapling rows; smallPlant calls this only for the
    // three small stages.
    return stage == PlantStage::pemble ? pemble : stage == PlantStage::seedling ? seedling : sapling;
}

// Moves the unit leaf's base to anchor, already in pixels, and stretches it to length·s along
// angle: at s = 200 a row of length 0.17 draws a 34 px leaf.
QTransform placed(double s, QPointF anchor, double angle, double length)
{
    QTransform t;
    t.translate(anchor.x(), anchor.y());
    t.rotateRadians(angle);
    t.scale(length * s, length * s);
    return t;
}

void mound(Pen& g)
{
    GardenDrawing& d = g.d;
    // The shadow ellipse comes first so the soil mound laid after it leaves only its rim showing.
    GardenDraw::fill(d, g.ellipse(0.5, 0.91, 0.8, 0.1), QColor(0, 0, 0), 0.22);

    QPainterPath m;
    m.moveTo(g.p(0.13, 0.93));
    m.cubicTo(g.p(0.2, 0.85), g.p(0.33, 0.8), g.p(0.5, 0.81));
    m.cubicTo(g.p(0.67, 0.815), g.p(0.8, 0.86), g.p(0.88, 0.925));
    m.quadTo(g.p(0.5, 0.995), g.p(0.13, 0.93));
    m.closeSubpath();
    GardenDraw::fillStroke(d, m, GardenTone::soil(), g.outline());

    QPainterPath crest;
    crest.moveTo(g.p(0.24, 0.875));
    crest.cubicTo(g.p(0.3, 0.84), g.p(0.4, 0.82), g.p(0.5, 0.825));
    crest.cubicTo(g.p(0.62, 0.83), g.p(0.7, 0.85), g.p(0.76, 0.88));
    GardenDraw::stroke(d, crest, GardenDraw::pen(GardenTone::soilLight(), 0.022 * g.s, Style::roundMiter));

    // Pebble rectangles are in fractions of s and go through g.r to become pixels.
    for (const QRectF& pebble : {QRectF(0.288, 0.908, 0.024, 0.018), QRectF(0.611, 0.926, 0.018, 0.0135),
                                 QRectF(0.729, 0.899, 0.022, 0.0165)}) {
        QPainterPath e;
        e.addEllipse(g.r(pebble.x(), pebble.y(), pebble.width(), pebble.height()));
        GardenDraw::fill(d, e, GardenTone::outline(), 0.35);
    }

    const std::array<std::array<double, 3>, 3> tufts{
        {{0.2, 0.9, -0.02}, {0.78, 0.888, 0.02}, {0.84, 0.876, 0.02}}};
    // Each tuft is a quadratic blade 0.05 high, from its base to a tip shifted by lean, with its
    // control point 0.01 right of the midpoint: the first runs from (0.2, 0.9) through (0.2,
    // 0.875) to (0.18, 0.85).
    for (const auto& [x, y, lean] : tufts) {
        QPainterPath t;
        t.moveTo(g.p(x, y));
        t.quadTo(g.p((x + (x + lean)) / 2 + 0.01, y - 0.025), g.p(x + lean, y - 0.05));
        GardenDraw::stroke(d, t, GardenDraw::pen(GardenTone::leaf(), 0.016 * g.s, Style::roundMiter));
    }
}

void seed(Pen& g, double B)
{
    const double cx = 0.5;
    // The seed's centre sits 0.0275 above the ground line, at y = 0.8125 on a mound, and is tilted
    // by −0.28 rad.
    GardenDraw::fillStroke(g.d, g.ellipse(cx, B - 0.07 + 0.0425, 0.14, 0.085, -0.28), QColor::fromRgb(0xD2AE72),
                           g.outline());

    QPainterPath crease;
    crease.moveTo(g.p(0.46, B - 0.035));
    crease.quadTo(g.p(cx, B - 0.065), g.p(0.54, B - 0.05));
    GardenDraw::stroke(g.d, crease, GardenDraw::pen(GardenTone::outline(), 0.8 * g.ow, Style::roundMiter),
                       0.7);

    // The dots stay at fixed heights whatever B is and shrink and fade with i: radii 0.016, 0.013,
    // 0.010 with factors 0.55, 0.43, 0.31.
    const std::array<QPointF, 3> dots{QPointF(0.36, 0.62), QPointF(0.62, 0.55), QPointF(0.5, 0.45)};
    for (int i = 0; i < 3; ++i)
        GardenDraw::fill(g.d, g.circle(dots[std::size_t(i)].x(), dots[std::size_t(i)].y(), 0.016 - 0.003 * i),
                         GardenTone::pemble(), 0.55 - 0.12 * i);
}

void smallPlant(Pen& g, PlantStage stage, double B, std::int64_t seedValue)
{
    const double cx = 0.5;
    QPointF top;
    QPointF control;
    double w = 0;
    QColor colour = GardenTone::leaf();
    // The stage sets the stem's top, a control point halfway down that bends it, and its width;
    // any stage other than pemble and seedling takes the sapling's taller, darker stem.
    switch (stage) {
    case PlantStage::pemble:
        top = {0.505, 0.66};
        control = {(cx + 0.505) / 2 - 0.02, (0.66 + B) / 2};
        w = 0.035;
        break;
    case PlantStage::seedling:
        top = {cx, 0.48};
        control = {cx + 0.03, (0.48 + B) / 2};
        w = 0.038;
        break;
    default:
        top = {cx, 0.3};
        control = {cx - 0.035, (0.3 + B) / 2};
        w = 0.045;
        colour = QColor::fromRgb(0x4FA066);
        break;
    }
    QPainterPath stem;
    stem.moveTo(g.p(cx, B));
    stem.quadTo(g.p(control.x(), control.y()), g.p(top.x(), top.y()));
    // The outline stroke is 2.2 px wider and goes first, so the coloured stroke over it leaves 1.1
    // px of outline on each side.
    GardenDraw::stroke(g.d, stem, GardenDraw::pen(GardenTone::outline(), w * g.s + 2.2));
    GardenDraw::stroke(g.d, stem, GardenDraw::pen(colour, w * g.s));

    const std::array<QColor, 3> colours{GardenTone::leaf(), QColor::fromRgb(0x58D694), GardenTone::leafDark()};
    const std::vector<LeafRow>& rows = leafRows(stage);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LeafRow& row = rows[i];
        // Leaf anchors drift right by 2 % of their height above the ground: on a mound (B = 0.84)
        // a row at y = 0.48 sits at x = 0.5072.
        const QPointF anchor = g.p(cx + (B - row.y) * 0.02, row.y);
        // Each leaf hashes seedValue + i, so the same seed gives the same tip bends; fill colours
        // cycle through the three greens by i % 3.
        const double tip = 0.06 * Hand::jitter((seedValue + std::int64_t(i)) * 131 + 984);
        const QTransform t = placed(g.s, anchor, row.angle, row.length);
        GardenDraw::fillStroke(g.d, t.map(leafPath(1, tip)), colours[i % 3], g.outline());
        // The vein pen is 0.7 of the outline but at least 0.8 px wide.
        GardenDraw::stroke(
            g.d, t.map(veinPath()),
            GardenDraw::pen(GardenTone::pemble(), std::max(0.7 * g.ow, 0.8), Style::roundMiter), 0.75);
    }
}

// Centre and radii of one crown blob, in fractions of s.
struct Blob {
    double x, y, rx, ry;
    int colour; // 0 dark, 1 mid
};

void tree(Pen& g, PlantStage stage, const GardenTone::Crown& tone, TreeSpecies species, double B,
          std::int64_t seedValue)
{
    GardenDrawing& d = g.d;
    const bool young = stage == PlantStage::youngTree;
    const bool ancient = species == TreeSpecies::ancient;
    // T is the trunk's top; an ancient full tree's top sits lower, at 0.56, and its trunk is 1.5
    // times wider. The base tb is 1.9 times the top: a full oak has tw 0.065 and tb 0.1235.
    const double T = ancient && !young ? 0.56 : 0.5;
    const double tw = (young ? 0.05 : 0.065) * (ancient ? 1.5 : 1.0);
    const double tb = 1.9 * tw;

    QPainterPath trunk;
    // The trunk starts 0.01 below the ground line, and its top corners are shifted 0.012 right, so
    // it leans slightly.
    trunk.moveTo(g.p(0.5 - tb / 2, B + 0.01));
    trunk.cubicTo(g.p(0.5 - 0.3 * tb, B - 0.4 * (B - T)), g.p(0.5 - tw / 2 + 0.0048, T + 0.3 * (B - T)),
                  g.p(0.5 - tw / 2 + 0.012, T));
    trunk.lineTo(g.p(0.5 + tw / 2 + 0.012, T));
    trunk.cubicTo(g.p(0.5 + tw / 2 + 0.0048, T + 0.3 * (B - T)), g.p(0.5 + 0.3 * tb, B - 0.4 * (B - T)),
                  g.p(0.5 + tb / 2, B + 0.01));
    trunk.closeSubpath();
    GardenDraw::fillStroke(d, trunk, tone.trunk, g.outline());

    QPainterPath bark;
    bark.moveTo(g.p(0.504, B - 0.15 * (B - T)));
    bark.quadTo(g.p(0.512, B - 0.5 * (B - T)), g.p(0.508, T + 0.25 * (B - T)));
    GardenDraw::stroke(d, bark, GardenDraw::pen(tone.bark, 0.8 * g.ow, Style::roundMiter), 0.8);

    // Birch marks sit at fixed heights, not relative to T or B.
    if (species == TreeSpecies::birch) {
        const std::array<double, 3> ys{0.7, 0.62, 0.56};
        for (int k = 0; k < 3; ++k) {
            QPainterPath mark;
            mark.moveTo(g.p(0.5 - 0.35 * tw, ys[std::size_t(k)]));
            mark.lineTo(g.p(0.5 + 0.2 * tw + 0.004 * k, ys[std::size_t(k)] + 0.006));
            GardenDraw::stroke(d, mark, GardenDraw::pen(tone.bark, 1.1 * g.ow, Style::roundMiter));
        }
    }

    if (species == TreeSpecies::pine) {
        static const std::vector<std::array<double, 3>> youngTiers{
            {0.62, 0.34, 0.26}, {0.5, 0.28, 0.22}, {0.4, 0.22, 0.19}};
        static const std::vector<std::array<double, 3>> fullTiers{
            {0.66, 0.5, 0.34}, {0.54, 0.42, 0.3}, {0.43, 0.34, 0.26}, {0.33, 0.27, 0.22}, {0.24, 0.2, 0.18}};
        // Tiers are listed bottom-up, base y decreasing, so each one is appended after the tier
        // below; they alternate 0.004 right and left and between the mid and dark colours.
        const auto& tiers = young ? youngTiers : fullTiers;
        for (std::size_t i = 0; i < tiers.size(); ++i) {
            const auto [y, w, h] = tiers[i];
            const double x = i % 2 == 0 ? 0.5 + 0.004 : 0.5 - 0.004;
            QPainterPath tier;
            // A tier runs from its apex near (x, y − h) down a curved side to (x + w/2, y), along
            // a sagging base to (x − w/2, y + 0.005) and back up.
            tier.moveTo(g.p(x + 0.01, y - h));
            tier.cubicTo(g.p(x + 0.14 * w, y - 0.62 * h), g.p(x + 0.4 * w, y - 0.3 * h), g.p(x + w / 2, y));
            tier.quadTo(g.p(x, y + 0.045), g.p(x - w / 2, y + 0.005));
            tier.cubicTo(g.p(x - 0.4 * w, y - 0.3 * h), g.p(x - 0.16 * w, y - 0.6 * h), g.p(x + 0.01, y - h));
            tier.closeSubpath();
            GardenDraw::fillStroke(d, tier, i % 2 == 0 ? tone.mid : tone.dark, g.outline());
            QPainterPath needles;
            needles.moveTo(g.p(x + 0.012, y - 0.85 * h));
            needles.quadTo(g.p(x + 0.1 * w, y - 0.5 * h), g.p(x + 0.3 * w, y - 0.18 * h));
            GardenDraw::stroke(d, needles, GardenDraw::pen(tone.light, 1.2 * g.ow, Style::roundMiter), 0.85);
        }
    } else {
        static const std::vector<Blob> youngBlobs{{0.5, 0.4, 0.2, 0.17, 1}};
        static const std::vector<Blob> fullBlobs{
            {0.4, 0.4, 0.25, 0.2, 0}, {0.6, 0.38, 0.23, 0.19, 1}, {0.5, 0.27, 0.2, 0.16, 1}};
        static const std::vector<Blob> ancientBlobs{
            {0.34, 0.42, 0.22, 0.19, 0}, {0.66, 0.42, 0.22, 0.19, 0}, {0.5, 0.3, 0.27, 0.2, 1}};
        // A young tree of any species gets the single young blob; otherwise ancient has its own
        // wider side blobs. Blob j uses seed seedValue + 5·j, lights seedValue + 40 + j and leaf
        // tips seedValue + 60 + j, keeping their jitters apart.
        const auto& blobs = young ? youngBlobs : ancient ? ancientBlobs : fullBlobs;
        for (std::size_t j = 0; j < blobs.size(); ++j) {
            const Blob& b = blobs[j];
            const QPainterPath blob = g.scaled(Hand::closedSpline(
                Hand::wobble({b.x, b.y}, b.rx, b.ry, 9, seedValue + 5 * std::int64_t(j), 0.1)));
            GardenDraw::fillStroke(d, blob, b.colour == 0 ? tone.dark : tone.mid, g.outline());
        }
        static const std::vector<std::array<double, 3>> youngLights{{0.46, 0.35, 0.07}};
        static const std::vector<std::array<double, 3>> fullLights{
            {0.42, 0.33, 0.09}, {0.58, 0.25, 0.07}, {0.64, 0.4, 0.06}};
        // Lights and leaves choose only between the young and full lists, so an ancient tree uses
        // the full ones.
        const auto& lights = young ? youngLights : fullLights;
        for (std::size_t j = 0; j < lights.size(); ++j) {
            const auto [x, y, r] = lights[j];
            const QPainterPath light = g.scaled(Hand::closedSpline(
                Hand::wobble({x, y}, r, 0.7 * r, 7, seedValue + 40 + std::int64_t(j), 0.14)));
            GardenDraw::fill(d, light, tone.light, 0.7);
        }
        static const std::vector<std::array<double, 3>> youngLeaves{{0.55, 0.43, 0.5}, {0.43, 0.43, 2.6}};
        static const std::vector<std::array<double, 3>> fullLeaves{
            {0.34, 0.45, 2.7}, {0.7, 0.44, 0.4}, {0.5, 0.42, 1.4}, {0.56, 0.31, 2.2}, {0.4, 0.28, 0.6}};
        const auto& leaves = young ? youngLeaves : fullLeaves;
        for (std::size_t j = 0; j < leaves.size(); ++j) {
            const auto [x, y, angle] = leaves[j];
            const double tip = 0.06 * Hand::jitter((seedValue + 60 + std::int64_t(j)) * 131 + 984);
            // The stored angle is turned by −π/2 before placing; these leaves are 0.07·s long and
            // only stroked, not filled.
            const QTransform t = placed(g.s, g.p(x, y), angle - pi / 2, 0.07);
            GardenDraw::stroke(d, t.map(leafPath(0.9, tip)), GardenDraw::pen(tone.light, 0.9 * g.ow), 0.9);
        }
    }

    // Flowers appear at the blossom stage of any species, pine included; only the petal colours
    // depend on the species.
    if (stage == PlantStage::blossom) {
        static const std::array<QPointF, 9> flowers{
            QPointF(0.3, 0.4),  QPointF(0.4, 0.28),  QPointF(0.52, 0.2),
            QPointF(0.64, 0.3), QPointF(0.72, 0.42), QPointF(0.5, 0.38),
            QPointF(0.35, 0.5), QPointF(0.6, 0.48),  QPointF(0.46, 0.46)};
        const double r = 0.04;
        const QColor outline = GardenTone::faded(GardenTone::outline(), 0.55);
        // A translucent colour laid over an opaque one.
        const auto mixed = [](const QColor& under, const QColor& over) {
            // Over-compositing per channel, keeping under's alpha: with the outline at alpha 0.55,
            // each channel becomes 0.45 of the petal plus 0.55 of the outline.
            const double a = over.alphaF();
            return QColor::fromRgbF(float(under.redF() * (1 - a) + over.redF() * a),
                                    float(under.greenF() * (1 - a) + over.greenF() * a),
                                    float(under.blueF() * (1 - a) + over.blueF() * a), under.alphaF());
        };
        for (std::size_t i = 0; i < flowers.size(); ++i) {
            const QPointF c = flowers[i];
            QColor petal;
            if (species == TreeSpecies::blossom)
                petal = i % 2 == 0 ? GardenTone::cream() : QColor::fromRgb(0xFFE3DD);
            else
                petal = i % 3 == 0 ? GardenTone::cream() : i % 3 == 1 ? GardenTone::sun() : QColor::fromRgb(0xFFE3DD);
            // An outlined petal as three filled discs, the same pixels as a
            // filled circle stroked with the faded outline, at a fraction of
            // the cost (a stroked or ring-shaped small circle is slow to fill):
            // the outline's outer half over what lies beneath, its inner half
            // over the petal (one opaque mix), then the petal.
            const QColor edge = mixed(petal, outline);
            for (int k = 0; k < 5; ++k) {
                // Five petals at 72° steps, each turned by up to 0.15 rad of jitter, centred
                // 0.62·r from the flower's middle.
                const double a = k * 2 * pi / 5 + 0.15 * Hand::jitter((seedValue + std::int64_t(i)) * 131 +
                                                                      7 + 977 * std::int64_t(k));
                const QPointF centre = g.p(c.x() + 0.62 * r * std::cos(a), c.y() + 0.62 * r * std::sin(a));
                const double radius = 0.42 * r * g.s;
                const double half = 0.3 * g.ow;
                GardenDraw::fill(d, g.disc(centre, radius + half), outline);
                GardenDraw::fill(d, g.disc(centre, radius), edge);
                // Largest disc first: the outline disc shows only as a rim of width half beyond
                // the edge disc, and the edge disc as a rim of width half around the petal; max
                // keeps the petal's radius from going negative when the outline is wide against a
                // small petal.
                GardenDraw::fill(d, g.disc(centre, std::max(0.0, radius - half)), petal);
            }
            // The sun-coloured centre comes after all five petals.
            GardenDraw::fill(d, g.disc(g.p(c.x(), c.y()), 0.28 * r * g.s), GardenTone::sun());
        }
        // Three fallen cream petals near the ground, each a small ellipse turned by its own angle.
        const std::array<std::array<double, 3>, 3> fallen{
            {{0.28, 0.78, 0.4}, {0.7, 0.8, -0.6}, {0.58, 0.72, 1.1}}};
        for (const auto& [x, y, angle] : fallen)
            GardenDraw::fill(d, g.ellipse(x, y, 0.03, 0.018, angle), GardenTone::cream(), 0.9);
    }

    // Sparkles appear only on a golden full tree or blossom, not on a young one.
    if (species == TreeSpecies::golden && !young) {
        const std::array<std::array<double, 3>, 4> sparkles{
            {{0.18, 0.2, 0.035}, {0.82, 0.3, 0.03}, {0.74, 0.1, 0.022}, {0.28, 0.08, 0.02}}};
        for (const auto& [x, y, r] : sparkles)
            GardenDraw::fill(d, Hand::sparkle(g.p(x, y), r * g.s), GardenTone::cream());
    }
}

} // namespace

QPainterPath leafPath(double w, double t)
{
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    leaf.cubicTo(0.22, -0.525 * w, 0.7, -0.45 * w, 1, t);
    leaf.cubicTo(0.78, 0.4 * w, 0.28, 0.575 * w, 0, 0);
    leaf.closeSubpath();
    return leaf;
}

// Runs from 0.08 to 0.78 of the leaf's length in leafPath's unit frame, bowing slightly toward the
// upper edge.
QPainterPath veinPath()
{
    QPainterPath vein;
    vein.moveTo(0.08, 0);
    vein.quadTo(0.45, -0.07, 0.78, 0.01);
    return vein;
}

GardenDrawing draw(PlantStage stage, TreeSpecies species, bool ground, double s, std::int64_t seedValue)
{
    GardenDrawing d;
    // An unusable side returns the empty list before any Pen is made.
    if (!GardenDraw::usableSide(s))
        return d;
    // Reserves room once before the painters start appending.
    d.reserve(96);
    Pen g{s, std::max(0.014 * s, 1.1), d};
    if (ground)
        mound(g);
    // B is the ground line the plant grows up from: 0.84 of s on the mound and 0.9 without one.
    const double B = ground ? 0.84 : 0.9;
    // A stage value outside the listed cases draws no plant, only the mound when ground is set.
    switch (stage) {
    case PlantStage::seed:
        seed(g, B);
        break;
    case PlantStage::pemble:
    case PlantStage::seedling:
    case PlantStage::sapling:
        smallPlant(g, stage, B, seedValue);
        break;
    case PlantStage::youngTree:
    case PlantStage::fullTree:
    case PlantStage::blossom:
        tree(g, stage, GardenTone::crown(species), species, B, seedValue);
        break;
    }
    return d;
}

QString stageName(PlantStage stage)
{
    switch (stage) {
    case PlantStage::seed:
        return QStringLiteral("Seed");
    case PlantStage::pemble:
        return QStringLiteral("Pemble");
    case PlantStage::seedling:
        return QStringLiteral("Seedling");
    case PlantStage::sapling:
        return QStringLiteral("Sapling");
    case PlantStage::youngTree:
        return QStringLiteral("Young tree");
    case PlantStage::fullTree:
        return QStringLiteral("Full tree");
    case PlantStage::blossom:
        return QStringLiteral("Blossom");
    }
    // A value outside the listed stages gives an empty name.
    return {};
}

QString speciesName(TreeSpecies species)
{
    switch (species) {
    case TreeSpecies::oak:
        return QStringLiteral("Oak");
    case TreeSpecies::pine:
        return QStringLiteral("Pine");
    case TreeSpecies::birch:
        return QStringLiteral("Birch");
    case TreeSpecies::maple:
        return QStringLiteral("Maple");
    case TreeSpecies::blossom:
        // The species blossom is named "Cherry blossom", which keeps it apart from the stage of
        // the same name.
        return QStringLiteral("Cherry blossom");
    case TreeSpecies::ancient:
        return QStringLiteral("Ancient oak");
    case TreeSpecies::golden:
        return QStringLiteral("Golden tree");
    }
    return {};
}

} // namespace PlantDrawing
