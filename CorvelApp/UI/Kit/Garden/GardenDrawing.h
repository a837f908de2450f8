#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

// A garden drawing as a list of shapes, painted in order: each path filled,
// then stroked, at an overall opacity. Built in plain code so tests read its
// geometry without a window; painted by the garden's items.
struct GardenShape {
    QPainterPath path;
    std::optional<QBrush> fill;
    std::optional<QPen> pen;
    double opacity = 1;
};

using GardenDrawing = std::vector<GardenShape>;

namespace GardenDraw {

// The stroke styles the art uses, miter limit 10, no dash.
enum class Style { roundRound, roundMiter, buttRound, buttMiter };
QPen pen(const QColor& color, double width, Style style = Style::roundRound);

void fill(GardenDrawing& d, const QPainterPath& path, const QBrush& brush, double opacity = 1);
void stroke(GardenDrawing& d, const QPainterPath& path, const QPen& pen, double opacity = 1);
void fillStroke(GardenDrawing& d, const QPainterPath& path, const QBrush& brush, const QPen& pen,
                double opacity = 1);

// Paints the shapes in the painter's current coordinates; the painter's state is restored after.
void paint(QPainter& painter, const GardenDrawing& drawing);

// The shapes' box, stroke widths included; empty for an empty drawing.
QRectF bounds(const GardenDrawing& drawing);
// Every coordinate, pen width and opacity of the drawing is a finite number.
bool finite(const GardenDrawing& drawing);
// A side to draw at: finite and above zero (anything else draws nothing).
bool usableSide(double side);

// Every colour of the drawing turned grey (saturation 0), alpha kept.
GardenDrawing desaturated(GardenDrawing drawing);

} // namespace GardenDraw
