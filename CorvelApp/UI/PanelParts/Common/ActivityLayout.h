#pragma once

#include "UI/Kit/Tokens/MotionRules.h"

#include <QSizeF>

#include <vector>

// The frame of a live activity and of the alert banner, computed from the
// notch alone: a top row around the notch, a centre block and a bottom row.
namespace ActivityLayout {

inline constexpr double sidePadding = 16;
inline constexpr double hubButtonReserve = 34;
inline constexpr double bottomPadding = 12;
inline constexpr double buttonHeight = 30;
inline constexpr double buttonGap = 8;

// max(notch width + 192, 408).
double width(QSizeF notch);
// max(notch height, leadingHeight + 6), the notch height for leadingHeight 0.
double rowHeight(QSizeF notch, double leadingHeight);
// What each side of the notch gets: (width - 32 - notch width) / 2.
double sideWidth(QSizeF notch);
// The trailing content's room: the side less the reserve for the hub button.
double trailingWidth(QSizeF notch, bool reservesHubButton);

// Where the centre and bottom blocks sit in a frame of `height`.
struct Blocks {
    double centreY = 0;
    double bottomY = 0;
    bool operator==(const Blocks&) const = default;
};
// `centreHeight` and `bottomHeight` are the blocks' own heights; a centred
// centre block shares the free space above and below it equally.
Blocks blocks(QSizeF notch, double height, double leadingHeight, bool centered, double centreHeight,
              double bottomHeight);

// One button's place in a button row, relative to the row's left edge.
struct Slot {
    double x = 0;
    double width = 0;
    bool operator==(const Slot&) const = default;
};
// A lone button sits at the trailing edge, min(row, 200, max(ideal + 18, 132))
// wide; two or more share the row equally with 8-point gaps.
std::vector<Slot> buttonSlots(double rowWidth, const std::vector<double>& idealWidths);

// The appear animation of one region.
struct Reveal {
    double scale = 1;
    double opacity = 1;
    bool operator==(const Reveal&) const = default;
};
Reveal reveal(bool shown, bool scales, bool reduced);
// Seconds to wait before revealing: 0 under reduced motion, else delay x factor.
double revealWait(double delay, double factor, bool reduced);
// The reveal's animation: an ease-in-out of 0.2 x factor seconds under reduced
// motion, else a spring of response 0.36 x factor and damping fraction 0.9.
MotionRules::Curve revealCurve(double factor, bool reduced);

inline constexpr double leadingRevealDelay = 0.04;
inline constexpr double centreRevealDelay = 0.06;
inline constexpr double bottomRevealDelay = 0.08;

} // namespace ActivityLayout
