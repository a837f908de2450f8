/*
 * Builds the small garden marks as plain geometry: the streak flame, a leaf, the check blob, the
 * goal glyphs and the streak badge. Most outlines are written as fractions of a unit square and
 * scaled by the side s, so one outline serves every size. Line widths scale with s too but have
 * floors, so a tiny mark keeps a visible line. Each drawing function returns an empty drawing for
 * a side that usableSide rejects. The badge reuses PlantDrawing for its tree and greys the whole
 * result when the badge is locked.
 */
#include "UI/Kit/Garden/GardenMarks.h"

#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Garden/Hand.h"
#include "UI/Kit/Garden/PlantDrawing.h"

#include <QLinearGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace GardenMarks {

namespace {

using GardenDraw::Style;

QPointF at(double s, double x, double y)
{
    // Turns unit coordinates into points: at(64, 0.5, 0.25) is (32, 16).
    return {x * s, y * s};
}

} // namespace

GardenDrawing flame(double s, bool lit)
{
    GardenDrawing d;
    if (!GardenDraw::usableSide(s))
        return d;
    // The line is 4.5% of the side but never under 1. A 16-point flame gets 1, not 0.72.
    const double w = std::max(0.045 * s, 1.0);
    const auto p = [s](double x, double y) { return at(s, x, y); };
    QPainterPath outer;
    // From the tip near the top, the outline runs down the right side, across the base, up the
    // left side and through a small notch near (0.3, 0.2), then back to the tip.
    outer.moveTo(p(0.52, 0.02));
    outer.cubicTo(p(0.6, 0.26), p(0.92, 0.38), p(0.88, 0.62));
    outer.cubicTo(p(0.86, 0.86), p(0.7, 0.98), p(0.5, 0.98));
    outer.cubicTo(p(0.28, 0.98), p(0.1, 0.84), p(0.12, 0.64));
    outer.cubicTo(p(0.14, 0.5), p(0.26, 0.44), p(0.33, 0.34));
    outer.cubicTo(p(0.34, 0.28), p(0.31, 0.24), p(0.3, 0.2));
    outer.cubicTo(p(0.4, 0.2), p(0.5, 0.12), p(0.52, 0.02));
    outer.closeSubpath();
    QPainterPath inner;
    // The inner tongue fills the lower half, from y 0.46 to 0.94, inside the outer outline.
    inner.moveTo(p(0.5, 0.46));
    inner.cubicTo(p(0.56, 0.58), p(0.74, 0.62), p(0.72, 0.76));
    inner.cubicTo(p(0.7, 0.88), p(0.6, 0.94), p(0.5, 0.94));
    inner.cubicTo(p(0.4, 0.94), p(0.28, 0.86), p(0.3, 0.76));
    inner.cubicTo(p(0.3, 0.64), p(0.46, 0.58), p(0.5, 0.46));
    inner.closeSubpath();
    if (lit) {
        // The gradient runs from the top of the square to its bottom: coral at the tip, sun at the
        // base.
        QLinearGradient glow(p(0.5, 0), p(0.5, 1));
        glow.setColorAt(0, GardenTone::coral());
        glow.setColorAt(1, GardenTone::sun());
        GardenDraw::fillStroke(d, outer, glow, GardenDraw::pen(GardenTone::outline(), w));
        GardenDraw::fillStroke(d, inner, QColor::fromRgb(0xFFE7A8),
                               GardenDraw::pen(GardenTone::faded(GardenTone::outline(), 0.5), 0.6 * w));
    } else {
        // When unlit, the outer shape gets a faint white fill with a thinner faint line, and the
        // inner shape is only outlined.
        GardenDraw::fillStroke(d, outer, GardenTone::faded(Qt::white, 0.1),
                               GardenDraw::pen(Ink::faint(), 0.7 * w));
        GardenDraw::stroke(d, inner, GardenDraw::pen(GardenTone::faded(Ink::faint(), 0.6), 0.5 * w));
    }
    return d;
}

GardenDrawing leaf(QSizeF size, const QColor& color)
{
    GardenDrawing d;
    const double s = std::min(size.width(), size.height());
    if (!GardenDraw::usableSide(s))
        return d;
    // QTransform applies these steps to points in reverse order. The leaf is scaled to 0.95 s,
    // rotated by -0.75 rad (about 43 degrees counter-clockwise on screen, since y points down),
    // then moved to 12% across and 82% down.
    QTransform t;
    t.translate(0.12 * size.width(), 0.82 * size.height());
    t.rotateRadians(-0.75);
    t.scale(0.95 * s, 0.95 * s);
    const QPainterPath shape = t.map(PlantDrawing::leafPath(1.04, 0.06 * Hand::jitter(1246)));
    GardenDraw::fillStroke(
        d, shape, color,
        GardenDraw::pen(GardenTone::faded(GardenTone::outline(), 0.85), std::max(0.07 * s, 1.0)));
    // The vein is mapped through the same transform so it stays on the leaf.
    GardenDraw::stroke(d, t.map(PlantDrawing::veinPath()),
                       GardenDraw::pen(GardenTone::faded(GardenTone::outline(), 0.45),
                                       std::max(0.05 * s, 0.8), Style::roundMiter));
    return d;
}

GardenDrawing checkBlob(QSizeF size, bool done, const QColor& tint)
{
    GardenDrawing d;
    const double s = std::min(size.width(), size.height());
    if (!GardenDraw::usableSide(s))
        return d;
    // Centred in the full size rather than in a corner square, because these marks keep the
    // default origin of (0, 0).
    const QPointF c(size.width() / 2, size.height() / 2);
    // A radius of 0.42 of the shorter side leaves room for the pen inside the item.
    const QPainterPath blob = Hand::ring(c, 0.42 * s, 5);
    if (done) {
        GardenDraw::fillStroke(
            d, blob, tint,
            GardenDraw::pen(GardenTone::faded(GardenTone::outline(), 0.8), std::max(0.06 * s, 1.0)));
        QPainterPath tick;
        // Tick points are offsets from the centre in fractions of s, so the tick scales with the
        // blob.
        tick.moveTo(c + QPointF(-0.19 * s, 0.01 * s));
        tick.quadTo(c + QPointF(-0.12 * s, 0.1 * s), c + QPointF(-0.04 * s, 0.17 * s));
        tick.quadTo(c + QPointF(0.1 * s, 0.03 * s), c + QPointF(0.22 * s, -0.15 * s));
        GardenDraw::stroke(d, tick, GardenDraw::pen(GardenTone::outline(), std::max(0.1 * s, 1.4)));
    } else {
        QPen dashed = GardenDraw::pen(Ink::faint(), std::max(0.06 * s, 1.0), Style::roundMiter);
        // Qt measures dashes in pen widths.
        dashed.setDashPattern({0.12 * s / dashed.widthF(), 0.1 * s / dashed.widthF()});
        GardenDraw::stroke(d, blob, dashed);
    }
    return d;
}

GardenDrawing goalGlyph(QSizeF size, GardenGoalKind kind, const QColor& tint)
{
    GardenDrawing d;
    const double s = std::min(size.width(), size.height());
    if (!GardenDraw::usableSide(s))
        return d;
    const QPointF c(size.width() / 2, size.height() / 2);
    // One pen, with a floor of 1.4, is shared by every glyph's strokes.
    const QPen line = GardenDraw::pen(tint, std::max(0.085 * s, 1.4));
    // Unlike at, q measures from the centre of the item.
    const auto q = [&](double x, double y) { return c + QPointF(x * s, y * s); };
    switch (kind) {
    case GardenGoalKind::focus:
        // Focus is drawn as two stroked rings and a small filled ring, all sharing the centre.
        GardenDraw::stroke(d, Hand::ring(c, 0.4 * s, 1), line);
        GardenDraw::stroke(d, Hand::ring(c, 0.22 * s, 2), line);
        GardenDraw::fill(d, Hand::ring(c, 0.07 * s, 3), tint);
        break;
    case GardenGoalKind::tasks: {
        // Tasks is drawn as a closed spline around the centre with a tick inside it.
        GardenDraw::stroke(d, Hand::closedSpline(Hand::wobble(c, 0.4 * s, 0.4 * s, 4, 4, 0.05)), line);
        QPainterPath tick;
        tick.moveTo(q(-0.18, 0));
        tick.quadTo(q(-0.11, 0.1), q(-0.04, 0.15));
        tick.quadTo(q(0.08, 0.04), q(0.2, -0.14));
        GardenDraw::stroke(d, tick, line);
        break;
    }
    case GardenGoalKind::time: {
        GardenDraw::stroke(d, Hand::ring(c, 0.4 * s, 6), line);
        QPainterPath hands;
        // The clock hands run from above the centre down to the centre, then out towards the lower
        // right.
        hands.moveTo(q(0, -0.22));
        hands.quadTo(q(-0.02, -0.1), q(0.01, 0.01));
        hands.quadTo(q(0.08, 0), q(0.17, 0.1));
        GardenDraw::stroke(d, hands, line);
        break;
    }
    case GardenGoalKind::agents:
        // Agents is drawn as a large sparkle just left of and below the centre, with a small one
        // up and to the right.
        GardenDraw::fill(d, Hand::sparkle(q(-0.05, 0.05), 0.42 * s), tint);
        GardenDraw::fill(d, Hand::sparkle(q(0.28, -0.28), 0.16 * s), tint);
        break;
    }
    return d;
}

QColor badgeTier(std::int64_t days)
{
    // Only the milestones 3, 7, 14, 30 and 60 have their own tier colours; every other count falls
    // to the default colour.
    switch (days) {
    case 3:
        return GardenTone::leaf();
    case 7:
        return GardenTone::pemble();
    case 14:
        return GardenTone::sun();
    case 30:
        return GardenTone::coral();
    case 60:
        return GardenTone::cream();
    default:
        return QColor::fromRgb(0xFFD670);
    }
}

BadgeTree badgeTree(std::int64_t days)
{
    // The tree grows with the milestone. Any count other than the listed ones gets a golden full
    // tree.
    switch (days) {
    case 3:
        return {PlantStage::pemble, TreeSpecies::oak};
    case 7:
        return {PlantStage::seedling, TreeSpecies::oak};
    case 14:
        return {PlantStage::sapling, TreeSpecies::oak};
    case 30:
        return {PlantStage::fullTree, TreeSpecies::blossom};
    case 60:
        return {PlantStage::fullTree, TreeSpecies::ancient};
    default:
        return {PlantStage::fullTree, TreeSpecies::golden};
    }
}

QString badgeLabel(std::int64_t days, bool earned)
{
    // For example, badgeLabel(7, false) gives "7 day badge, locked".
    return QString::number(days) + QStringLiteral(" day badge, ") +
           (earned ? QStringLiteral("earned") : QStringLiteral("locked"));
}

GardenDrawing badge(double s, std::int64_t days, bool earned)
{
    GardenDrawing d;
    if (!GardenDraw::usableSide(s))
        return d;
    const double lw = std::max(0.03 * s, 1.2);
    const QColor T = badgeTier(days);
    const auto p = [s](double x, double y) { return at(s, x, y); };
    const auto scaled = [s](const QPainterPath& unit) { return QTransform::fromScale(s, s).map(unit); };

    // Two ribbon tails, centred at x 0.36 and 0.64, are drawn first so the medal covers their
    // tops. dd shifts each forked lower end 0.04 towards the middle, so the tails lean inwards.
    for (const auto [x, dd] : std::array<std::array<double, 2>, 2>{{{0.36, 0.2}, {0.64, -0.2}}}) {
        QPainterPath tail;
        tail.moveTo(p(x - 0.09, 0.68));
        tail.lineTo(p(x + 0.09, 0.68));
        tail.lineTo(p(x + 0.2 * dd + 0.1, 0.97));
        tail.lineTo(p(x + 0.2 * dd, 0.9));
        tail.lineTo(p(x + 0.2 * dd - 0.1, 0.97));
        tail.closeSubpath();
        if (earned)
            GardenDraw::fillStroke(d, tail, GardenTone::faded(T, 0.85),
                                   GardenDraw::pen(GardenTone::outline(), lw));
        else
            GardenDraw::stroke(
                d, tail, GardenDraw::pen(GardenTone::faded(Ink::faint(), 0.6), 0.8 * lw, Style::buttRound));
    }

    // Medal and disc are built in unit space and then scaled. days and days + 3 are passed to
    // wobble, so both outlines depend on the day count.
    const QPainterPath medal =
        scaled(Hand::closedSpline(Hand::wobble({0.5, 0.42}, 0.42, 0.42, 10, days, 0.025)));
    if (earned) {
        GardenDraw::fillStroke(d, medal, T, GardenDraw::pen(GardenTone::outline(), lw));
    } else {
        QPen dashed = GardenDraw::pen(GardenTone::faded(Ink::faint(), 0.7), 0.8 * lw, Style::roundMiter);
        // Dash lengths are converted to pen widths in the same way as in checkBlob.
        dashed.setDashPattern({0.05 * s / dashed.widthF(), 0.04 * s / dashed.widthF()});
        GardenDraw::fillStroke(d, medal, GardenTone::faded(Qt::white, 0.04), dashed);
    }

    const QPainterPath disc =
        scaled(Hand::closedSpline(Hand::wobble({0.5, 0.42}, 0.33, 0.33, 10, days + 3, 0.03)));
    // Earned badges get a dark filled disc; locked badges show only a faint ring.
    if (earned)
        GardenDraw::fillStroke(d, disc, QColor::fromRgb(0x1D3A27), GardenDraw::pen(GardenTone::outline(), 0.8 * lw));
    else
        GardenDraw::stroke(
            d, disc, GardenDraw::pen(GardenTone::faded(Ink::faint(), 0.35), 0.6 * lw, Style::buttMiter));

    const BadgeTree tree = badgeTree(days);
    // The tree is drawn in a 0.6 s square with no ground, using days as its seed. Shifting it by
    // 0.2 s puts its centre at x 0.5, under the medal's centre.
    GardenDrawing plant = PlantDrawing::draw(tree.stage, tree.species, false, 0.6 * s, days);
    const QTransform shift = QTransform::fromTranslate(0.2 * s, 0.1 * s);
    for (GardenShape& shape : plant) {
        shape.path = shift.map(shape.path);
        // A locked tree is faded to 0.28 of its own opacity, and the whole badge is greyed on
        // return.
        if (!earned)
            shape.opacity *= 0.28;
        d.push_back(std::move(shape));
    }
    return earned ? d : GardenDraw::desaturated(std::move(d));
}

} // namespace GardenMarks
