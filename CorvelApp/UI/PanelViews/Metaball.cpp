/*
 * Turns two filled paths into one merged mask. The paths are rasterised together and their alpha
 * is read out as float coverage. That coverage is blurred by three separable box passes that stand
 * in for a Gaussian, then cut at one half with a thin linear ramp. boxSizes picks the box widths;
 * blur runs boxPass along rows into a scratch buffer and back along columns; render ties the steps
 * together.
 */
#include "UI/PanelViews/Metaball.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Metaball {

namespace {

// Half the width of the soft band around the cut, in coverage: keeps the
// hard edge antialiased.
constexpr float edgeBand = 0.04f;

// One box pass of `size` (odd) along rows (stride 1) or columns.
void boxPass(const std::vector<float>& in, std::vector<float>& out, int width, int height, int size,
             bool horizontal)
{
    // A running sum over 2r+1 samples; samples outside the line read as zero, so coverage falls
    // off at the image border instead of being clamped.
    const int r = size / 2;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    const float norm = 1.0f / float(size);
    for (int line = 0; line < lines; ++line) {
        const int base = horizontal ? line * width : line;
        const auto at = [&](int i) { return i < 0 || i >= length ? 0.0f : in[std::size_t(base + i * step)]; };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            out[std::size_t(base + i * step)] = sum * norm;
            // Slides the window one step: adds the sample entering on the right and drops the one
            // leaving on the left.
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

} // namespace

std::array<int, 3> boxSizes(double sigma)
{
    // Three boxes whose combined variance is closest to sigma squared.
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    // Box widths must be odd so each box has a centre sample.
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    // m is how many of the three boxes take the smaller width; e.g. sigma 2: ideal sqrt(17) is
    // about 4.12, lower 3, upper 5, m = -24 / -16 = 1.5, rounded to 2, giving widths 3, 3, 5.
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int lowerCount = std::clamp(int(std::lround(m)), 0, n);
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[std::size_t(i)] = i < lowerCount ? lower : upper;
    return sizes;
}

void blur(std::vector<float>& coverage, int width, int height, double sigma)
{
    // Below 0.3 pixels the blur is skipped entirely.
    if (sigma < 0.3 || width <= 0 || height <= 0)
        return;
    std::vector<float> scratch(coverage.size());
    for (int size : boxSizes(sigma)) {
        // A width of 1 is an identity pass, so it is skipped.
        if (size <= 1)
            continue;
        boxPass(coverage, scratch, width, height, size, true);
        boxPass(scratch, coverage, width, height, size, false);
    }
}

QImage render(const QPainterPath& first, const QPainterPath& second, const QRectF& area, double radius,
              double scale)
{
    const int width = std::max(1, int(std::ceil(area.width() * scale)));
    const int height = std::max(1, int(std::ceil(area.height() * scale)));
    QImage shapes(width, height, QImage::Format_ARGB32_Premultiplied);
    shapes.fill(Qt::transparent);
    {
        QPainter painter(&shapes);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(-area.topLeft());
        painter.fillPath(first, Qt::black);
        painter.fillPath(second, Qt::black);
    }

    std::vector<float> coverage(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shapes.constScanLine(y));
        for (int x = 0; x < width; ++x)
            coverage[std::size_t(y * width + x)] = float(qAlpha(row[x])) / 255.0f;
    }
    blur(coverage, width, height, std::max(radius, 0.0) * scale);

    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = coverage[std::size_t(y * width + x)];
            // Coverage of 0.46 and below becomes transparent, 0.54 and above opaque, and exactly
            // 0.5 gives alpha 128.
            const float cut = std::clamp((a - 0.5f) / (2 * edgeBand) + 0.5f, 0.0f, 1.0f);
            row[x] = qRgba(0, 0, 0, int(std::lround(cut * 255)));
        }
    }
    out.setDevicePixelRatio(scale);
    return out;
}

} // namespace Metaball
