/*
 * Computes the activity frame from the notch size and the heights passed in, with no state.
 * sideWidth and trailingWidth build on width, and blocks builds on rowHeight. A change to width or
 * rowHeight therefore moves everything computed from them.
 */
#include "UI/PanelParts/Common/ActivityLayout.h"

#include <algorithm>

namespace ActivityLayout {

double width(QSizeF notch)
{
    // A 200-wide notch gives max(392, 408) = 408; a 250-wide one gives 442.
    return std::max(notch.width() + 192, 408.0);
}

double rowHeight(QSizeF notch, double leadingHeight)
{
    // A notch 32 high with leading content 30 high needs 36, so the row is 36.
    const double needed = leadingHeight > 0 ? leadingHeight + 6 : notch.height();
    return std::max(notch.height(), needed);
}

double sideWidth(QSizeF notch)
{
    // Width 408 with a 200-wide notch: (408 - 32 - 200) / 2 = 88.
    return (width(notch) - 2 * sidePadding - notch.width()) / 2;
}

double trailingWidth(QSizeF notch, bool reservesHubButton)
{
    // 88 less the 34 reserve is 54; never below 0.
    return std::max(0.0, sideWidth(notch) - (reservesHubButton ? hubButtonReserve : 0));
}

Blocks blocks(QSizeF notch, double height, double leadingHeight, bool centered, double centreHeight,
              double bottomHeight)
{
    const double row = rowHeight(notch, leadingHeight);
    const double bottomBox = bottomHeight > 0 ? bottomHeight + bottomPadding : 0;
    Blocks result;
    // Row 32, frame 160, bottom block 30 (box 42), centre 50, not centred: max(118, 83) = 118, so
    // the bottom never rises into the centre block.
    result.bottomY = std::max(height - bottomBox, row + (centered ? 0 : 1) + centreHeight);
    if (centered) {
        // Centred with the numbers above: free = 118 - 32 - 50 = 36, centreY = 32 + 18 = 50.
        const double free = std::max(0.0, result.bottomY - row - centreHeight);
        result.centreY = row + free / 2;
    } else {
        result.centreY = row + 1;
    }
    return result;
}

std::vector<Slot> buttonSlots(double rowWidth, const std::vector<double>& idealWidths)
{
    // A negative row width is treated as 0.
    const double w = std::max(0.0, rowWidth);
    std::vector<Slot> slots;
    const std::size_t n = idealWidths.size();
    if (n == 0)
        return slots;
    if (n == 1) {
        // One button of ideal 100 in a 300 row: max(118, 132) = 132, min(300, 200, 132) = 132,
        // placed at x = 168.
        const double width = std::min({w, 200.0, std::max(idealWidths.front() + 18, 132.0)});
        slots.push_back({w - width, width});
        return slots;
    }
    // Two buttons in a 300 row: each (300 - 8) / 2 = 146, at x 0 and 154.
    const double each = (w - buttonGap * double(n - 1)) / double(n);
    for (std::size_t k = 0; k < n; ++k)
        slots.push_back({double(k) * (each + buttonGap), each});
    return slots;
}

Reveal reveal(bool shown, bool scales, bool reduced)
{
    // Reduced motion only fades; it never scales.
    if (reduced)
        return {1, shown ? 1.0 : 0.0};
    if (shown)
        return {1, 1};
    // A hidden region shrinks to 0.92 only when it scales.
    return {scales ? 0.92 : 1.0, 0};
}

double revealWait(double delay, double factor, bool reduced)
{
    // A negative delay or factor waits 0.
    return reduced ? 0 : std::max(0.0, delay * factor);
}

MotionRules::Curve revealCurve(double factor, bool reduced)
{
    MotionRules::Curve curve;
    if (reduced) {
        curve.ease = MotionRules::Ease::easeInOut;
        curve.seconds = 0.2 * factor;
        return curve;
    }
    curve.ease = MotionRules::Ease::spring;
    curve.spring = {0.36 * factor, 0.9, 0};
    // The spring's duration is however long settleSeconds says it takes to settle.
    curve.seconds = MotionRules::settleSeconds(curve.spring);
    return curve;
}

} // namespace ActivityLayout
