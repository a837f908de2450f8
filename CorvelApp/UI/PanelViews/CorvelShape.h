#pragma once

#include <QPainterPath>
#include <QRectF>

#include <array>

// The panel's outline: a body hanging from the top edge with concave
// shoulders flaring into the edge and continuous (squircle-like) lower
// corners. The body has its own size, centred on the rectangle's horizontal
// centre with its top on the rectangle's top; the rectangle's size is not used.
struct CorvelShape {
    double width = 0;
    double height = 0;
    double radius = 0;
    double shoulder = 0;
    bool outlineOnly = false; // open path without the top edge, for strokes

    // The continuous corner begins k[0] x r before the corner point on each edge.
    static constexpr std::array<double, 7> k{1.52866483, 1.08849299, 0.86840701, 0.63149399,
                                             0.074911,   0.37282401, 0.169055};
    // How far the shoulder's control points reach, per unit of shoulder.
    static constexpr double shoulderControl = 0.4477;

    // The sizes actually drawn: tiny bodies are 2 x 2 at least, and the
    // shoulder and corner shrink to fit (never below 0).
    struct Fit {
        double h = 0;  // height
        double s = 0;  // shoulder
        double hw = 0; // half width
        double r = 0;  // corner parameter
    };
    Fit fit() const;

    QPainterPath path(const QRectF& rect) const;

    bool operator==(const CorvelShape&) const = default;
};
