#pragma once

#include "Panel/ScreenSpace.h"

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

class QScreen;

// One screen as the notch rules see it, in platform coordinates (ScreenSpace).
struct ScreenInfo {
    QRectF frame;
    QRectF visibleFrame;     // without the top bar (and other reserved edges)
    double safeAreaTop = 0;  // height of the camera housing; 0 without one
    QRectF auxiliaryTopLeft; // the top-bar areas left and right of the housing; empty without one
    QRectF auxiliaryTopRight;
};

// The notch the panel hangs around: measured on a notched screen, assumed
// (190 wide, as high as the top bar, at least 24) on any other.
struct NotchGeometry {
    static constexpr double virtualNotchWidth = 190;
    static constexpr double minimumBarHeight = 24;

    bool hasNotch = false;
    QSizeF notchSize{virtualNotchWidth, minimumBarHeight};
    double centerX = 0; // platform coordinates
    double topY = 0;    // the screen's top edge, platform coordinates

    static NotchGeometry measure(const ScreenInfo& screen);
    // The first screen with a housing, else the first; nothing without screens.
    static std::optional<std::size_t> preferredScreen(const std::vector<ScreenInfo>& screens);

    bool operator==(const NotchGeometry&) const = default;
};

// The desktop's screens for the notch rules. Linux screens have no housing;
// a simulated notch (the development option "--notch=WxH") makes the primary
// screen report one of that size, centred at its top.
namespace NotchScreens {

// A screen's description; `notch` simulates a housing of that size, ignored
// when it does not fit on the screen.
ScreenInfo describe(const QScreen& screen, const ScreenSpace& space,
                    std::optional<QSizeF> notch = std::nullopt);

// Every screen in the system's order, primary first; the simulated notch
// applies to the primary one.
std::vector<ScreenInfo> current(std::optional<QSizeF> simulatedNotch = std::nullopt);

// The geometry of the preferred current screen; nothing without screens.
std::optional<NotchGeometry> preferred(std::optional<QSizeF> simulatedNotch = std::nullopt);

} // namespace NotchScreens
