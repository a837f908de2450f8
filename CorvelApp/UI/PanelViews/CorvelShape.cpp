/*
 * Builds the panel's outline path. fit clamps the requested sizes; path then runs along the top
 * edge (left out when outlineOnly), down the right shoulder and side, around both continuous lower
 * corners and up the left side to the left shoulder.
 */
#include "UI/PanelViews/CorvelShape.h"

#include <algorithm>

CorvelShape::Fit CorvelShape::fit() const
{
    Fit f;
    f.h = height <= 2 ? 2 : height;
    // The shoulder is at most a third of the height: height 30 with shoulder 20 gives s = 10.
    f.s = std::max(std::min(shoulder, f.h / 3), 0.0);
    f.hw = width <= 2 ? 1 : width / 2;
    // The corner parameter is capped so that k[0] × r fits in the half width and in the straight
    // side below the shoulder.
    f.r = std::max(std::min({f.hw / k[0], (f.h - f.s) / k[0], radius}), 0.0);
    return f;
}

QPainterPath CorvelShape::path(const QRectF& rect) const
{
    const Fit f = fit();
    const double cx = rect.center().x();
    const double top = rect.top();
    const double s = f.s;
    const double r = f.r;
    const double u = shoulderControl * s;
    const double L = cx - f.hw;
    const double R = cx + f.hw;
    const double B = top + f.h;

    QPainterPath p;
    if (outlineOnly) {
        p.moveTo(R + s, top);
    } else {
        p.moveTo(L - s, top);
        p.lineTo(R + s, top);
    }
    p.cubicTo(R + u, top, R, top + u, R, top + s);
    p.lineTo(R, B - k[0] * r);

    p.cubicTo(R, B - k[1] * r, R, B - k[2] * r, R - k[4] * r, B - k[3] * r);
    p.cubicTo(R - k[6] * r, B - k[5] * r, R - k[5] * r, B - k[6] * r, R - k[3] * r, B - k[4] * r);
    p.cubicTo(R - k[2] * r, B, R - k[1] * r, B, R - k[0] * r, B);

    p.lineTo(L + k[0] * r, B);

    p.cubicTo(L + k[1] * r, B, L + k[2] * r, B, L + k[3] * r, B - k[4] * r);
    p.cubicTo(L + k[5] * r, B - k[6] * r, L + k[6] * r, B - k[5] * r, L + k[4] * r, B - k[3] * r);
    p.cubicTo(L, B - k[2] * r, L, B - k[1] * r, L, B - k[0] * r);

    p.lineTo(L, top + s);
    p.cubicTo(L, top + u, L - u, top, L - s, top);
    // Left open when outlineOnly, so a stroke draws no line across the top.
    if (!outlineOnly)
        p.closeSubpath();
    return p;
}
