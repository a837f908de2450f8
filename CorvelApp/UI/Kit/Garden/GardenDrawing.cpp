/*
 * Builds and paints garden drawings: pen, fill, stroke and fillStroke append shapes in paint
 * order, paint replays them through a QPainter, and bounds, finite and desaturated read or rewrite
 * a finished list without needing a window. Each shape's own opacity is multiplied into the
 * painter's opacity at paint time, so a drawing painted under a faded painter fades with it.
 */
#include "UI/Kit/Garden/GardenDrawing.h"

#include <QGradient>
#include <QPainter>

#include <cmath>

namespace GardenDraw {

QPen pen(const QColor& color, double width, Style style)
{
    QPen p(color, width);
    // The first word of the style names the cap: round caps for roundRound and roundMiter, flat
    // caps for the butt styles. The second word names the join.
    const bool round = style == Style::roundRound || style == Style::roundMiter;
    p.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
    p.setJoinStyle(style == Style::roundRound || style == Style::buttRound ? Qt::RoundJoin : Qt::MiterJoin);
    p.setMiterLimit(10);
    return p;
}

void fill(GardenDrawing& d, const QPainterPath& path, const QBrush& brush, double opacity)
{
    d.push_back({path, brush, std::nullopt, opacity});
}

void stroke(GardenDrawing& d, const QPainterPath& path, const QPen& pen, double opacity)
{
    d.push_back({path, std::nullopt, pen, opacity});
}

void fillStroke(GardenDrawing& d, const QPainterPath& path, const QBrush& brush, const QPen& pen,
                double opacity)
{
    d.push_back({path, brush, pen, opacity});
}

void paint(QPainter& painter, const GardenDrawing& drawing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Read once, before the loop, so each shape multiplies the caller's opacity rather than the
    // previous shape's. A shape at 0.5 under a painter at 0.8 paints at 0.4.
    const double base = painter.opacity();
    for (const GardenShape& shape : drawing) {
        painter.setOpacity(base * shape.opacity);
        // The fill comes first, so the inner half of the pen lies over the edge of the fill.
        if (shape.fill)
            painter.fillPath(shape.path, *shape.fill);
        if (shape.pen)
            painter.strokePath(shape.path, *shape.pen);
    }
    // This also undoes the antialiasing hint and the opacity left by the last shape.
    painter.restore();
}

QRectF bounds(const GardenDrawing& drawing)
{
    QRectF box;
    for (const GardenShape& shape : drawing) {
        // Half the pen lies outside the path, so a pen 4 wide grows the box by 2 on every side.
        // controlPointRect counts curve control points, so the box can be larger than the painted
        // ink.
        const double grow = shape.pen ? shape.pen->widthF() / 2 : 0;
        const QRectF r = shape.path.controlPointRect().adjusted(-grow, -grow, grow, grow);
        // An empty drawing never enters the loop and returns a null rectangle.
        box = box.isNull() ? r : box.united(r);
    }
    return box;
}

bool usableSide(double side)
{
    // NaN and infinities fail isfinite; zero and negative sides fail the second test.
    return std::isfinite(side) && side > 0;
}

bool finite(const GardenDrawing& drawing)
{
    for (const GardenShape& shape : drawing) {
        if (!std::isfinite(shape.opacity) || (shape.pen && !std::isfinite(shape.pen->widthF())))
            return false;
        // Walks every path element, including the control points of curves.
        for (int i = 0; i < shape.path.elementCount(); ++i) {
            const QPainterPath::Element e = shape.path.elementAt(i);
            if (!std::isfinite(e.x) || !std::isfinite(e.y))
                return false;
        }
    }
    return true;
}

namespace {

QColor grey(const QColor& c)
{
    // Rec. 709 luma: what a saturation of 0 leaves of the colour.
    const double y = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    // fromRgbF yields full alpha, so the source alpha is set back afterwards.
    QColor g = QColor::fromRgbF(float(y), float(y), float(y));
    g.setAlphaF(c.alphaF());
    return g;
}

QBrush grey(const QBrush& brush)
{
    if (const QGradient* gradient = brush.gradient()) {
        // The copy keeps the gradient's type, geometry and spread; only the stop colours are
        // changed.
        QGradient copy = *gradient;
        QGradientStops stops = copy.stops();
        for (QGradientStop& stop : stops)
            stop.second = grey(stop.second);
        copy.setStops(stops);
        return QBrush(copy);
    }
    QBrush copy = brush;
    copy.setColor(grey(brush.color()));
    return copy;
}

} // namespace

GardenDrawing desaturated(GardenDrawing drawing)
{
    // The drawing is taken by value, so a caller that moves it in gets the same storage back,
    // greyed.
    for (GardenShape& shape : drawing) {
        if (shape.fill)
            shape.fill = grey(*shape.fill);
        if (shape.pen)
            shape.pen->setColor(grey(shape.pen->color()));
    }
    return drawing;
}

} // namespace GardenDraw
