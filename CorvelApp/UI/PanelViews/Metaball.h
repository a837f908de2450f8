#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRectF>

#include <array>
#include <vector>

// The melting of two black shapes into one: both are filled, blurred
// together and cut back to a hard edge where the blurred coverage reaches
// one half, so close shapes join like drops and distant ones keep their own
// edges. Drawn on the CPU so it works with every scene graph backend.
namespace Metaball {

// The Gaussian blur's three box widths for a standard deviation in pixels.
std::array<int, 3> boxSizes(double sigma);

// Coverage blurred in place (width x height, row-major) with a Gaussian of
// `sigma` pixels, approximated by three box passes; outside counts as empty.
void blur(std::vector<float>& coverage, int width, int height, double sigma);

// The merged black shape of `first` and `second` over `area` (in the paths'
// coordinates) at `scale` pixels per unit, blurred by `radius` units. The
// image's device pixel ratio is `scale`; draw it at area.topLeft().
QImage render(const QPainterPath& first, const QPainterPath& second, const QRectF& area, double radius,
              double scale = 1);

} // namespace Metaball
