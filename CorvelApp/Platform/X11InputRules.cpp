/*
 * Pure arithmetic between what the X input extension reports and GlobalInput's units. It covers
 * fixed-point values, the valuators an event carries, scroll deltas turned into finger travel,
 * legacy scroll buttons, and root-window positions scaled into Qt's logical coordinates.
 */
#include "Platform/X11InputRules.h"

#include <algorithm>

namespace X11InputRules {

double fromFixed(std::int32_t integral, std::uint32_t fraction)
{
    // The fraction counts units of 2^-32: integral 2 with fraction 0x80000000 is 2.5, and integral
    // -1 with the same fraction is -0.5.
    return integral + fraction / 4294967296.0;
}

std::vector<std::pair<int, double>> valuators(std::span<const std::uint32_t> mask, std::span<const double> values)
{
    std::vector<std::pair<int, double>> result;
    std::size_t next = 0;
    for (std::size_t word = 0; word < mask.size(); ++word) {
        for (int bit = 0; bit < 32; ++bit) {
            // Values are consumed in bit order across words, so bit 0 of the second word is
            // valuator 32. A first word of 0b1010 with values {0.5, -2} gives (1, 0.5) and (3,
            // -2).
            if (!(mask[word] & (std::uint32_t(1) << bit)))
                continue;
            if (next == values.size())
                return result;
            result.emplace_back(static_cast<int>(word * 32) + bit, values[next++]);
        }
    }
    return result;
}

QPointF fingerTravel(std::span<const ScrollAxis> axes, std::span<const std::pair<int, double>> deltas,
                     bool naturalScrolling)
{
    QPointF fingers;
    for (const auto& [valuator, delta] : deltas) {
        const auto axis = std::find_if(axes.begin(), axes.end(),
                                       [valuator](const ScrollAxis& a) { return a.valuator == valuator; });
        // A valuator without a scroll axis is not scroll motion, and an increment of 0 would
        // divide by zero.
        if (axis == axes.end() || axis->increment == 0)
            continue;
        // The view's motion in steps, positive down or right.
        const double view = delta / axis->increment;
        // A negative increment is the driver's own natural scrolling.
        const bool natural = naturalScrolling != (axis->increment < 0);
        // Traditional: the fingers move with the view (up is negative
        // there, positive here). Natural: against it.
        if (axis->horizontal)
            fingers.rx() += natural ? -view : view;
        else
            fingers.ry() += natural ? view : -view;
    }
    // Example: a vertical axis with increment 15, a delta of 30 and no natural scrolling gives
    // view 2 and fingers.y -2, which is -30 points.
    return fingers * pointsPerStep;
}

std::optional<QPointF> wheelStep(int button)
{
    switch (button) {
    case 4:
        return QPointF(0, pointsPerStep);
    case 5:
        return QPointF(0, -pointsPerStep);
    case 6:
        return QPointF(-pointsPerStep, 0);
    case 7:
        return QPointF(pointsPerStep, 0);
    default:
        return std::nullopt;
    }
}

QPointF toLogical(QPoint device, std::span<const Screen> screens)
{
    if (screens.empty())
        return device;
    const auto holds = [device](const Screen& s) {
        // A screen's device area keeps its logical top-left corner and scales its size by the
        // ratio: logical 1280x720 at (1920, 0) with ratio 1.5 covers 1920x1080 device pixels from
        // (1920, 0).
        const QRect area(s.logical.topLeft(), (QSizeF(s.logical.size()) * s.ratio).toSize());
        return area.contains(device);
    };
    const auto found = std::find_if(screens.begin(), screens.end(), holds);
    const Screen& screen = found != screens.end() ? *found : screens.front();
    if (screen.ratio <= 0)
        return device;
    const QPointF origin = screen.logical.topLeft();
    // On that screen, device (2400, 300) becomes (1920, 0) + (480, 300) / 1.5 = (2240, 200).
    return origin + (QPointF(device) - origin) / screen.ratio;
}

} // namespace X11InputRules
