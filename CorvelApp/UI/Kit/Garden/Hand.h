#pragma once

#include <QPainterPath>
#include <QPointF>

#include <cstdint>
#include <vector>

// The hand-drawn look: a deterministic hash jitter and the wobbly shapes built
// from it. Pure: the same arguments give the same path on every call and run.
namespace Hand {

// A value in [-1, 1) from an integer: the fraction of sin(n × 12.9898) × 43758.5453.
double jitter(std::int64_t n);

// `count` points on the ellipse, clockwise from the top; every odd one pulled
// in to 0.9 and each radius varied by at most ±amount.
std::vector<QPointF> wobble(QPointF center, double rx, double ry, int count, std::int64_t seed,
                            double amount);

// A closed Catmull-Rom spline through the points as cubic segments; empty below three points.
QPainterPath closedSpline(const std::vector<QPointF>& points);

// A wobbly circle, 3 % flatter than wide, through eight jittered points.
QPainterPath ring(QPointF center, double radius, std::int64_t seed);

// A four-pointed star whose sides curve in; only ever filled.
QPainterPath sparkle(QPointF center, double r);

} // namespace Hand
