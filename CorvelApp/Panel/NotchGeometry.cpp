/*
 * Finds where the panel hangs. NotchScreens describes each Qt screen in the primary screen's
 * platform coordinates and can give the primary a simulated housing. preferredScreen picks the
 * first screen with a housing, and measure turns it into a notch size, a centre and a top edge.
 * Without a housing, a virtual notch is assumed at the screen's centre.
 */
#include "Panel/NotchGeometry.h"


#include <QGuiApplication>
#include <QScreen>

#include <charconv>
#include <string_view>

NotchGeometry NotchGeometry::measure(const ScreenInfo& screen)
{
    NotchGeometry g;
    g.topY = screen.frame.bottom(); // the maximum y: QRectF's bottom is y + height
    const double left = screen.auxiliaryTopLeft.width();
    const double right = screen.auxiliaryTopRight.width();
    // A housing needs a safe-area top and top-bar areas on both sides; the notch is the width
    // between them. Example: a frame 1512 wide at x 0 with 661-wide sides gives width 190 and
    // centre 661 + 95 = 756.
    if (screen.safeAreaTop > 0 && left > 0 && right > 0) {
        g.hasNotch = true;
        const double width = screen.frame.width() - left - right;
        g.notchSize = QSizeF(width, screen.safeAreaTop);
        g.centerX = screen.frame.left() + left + width * 0.5;
        return g;
    }
    g.hasNotch = false;
    // The bar is the gap between the maximum y of the frame and of the visible frame. A bar of 0
    // or 20 becomes 24; a bar of 30 stays 30.
    const double bar = screen.frame.bottom() - screen.visibleFrame.bottom();
    g.notchSize = QSizeF(virtualNotchWidth, bar <= minimumBarHeight ? minimumBarHeight : bar);
    g.centerX = screen.frame.center().x();
    return g;
}

std::optional<std::size_t> NotchGeometry::preferredScreen(const std::vector<ScreenInfo>& screens)
{
    if (screens.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].safeAreaTop > 0)
            return i;
    return 0;
}

namespace NotchScreens {

ScreenInfo describe(const QScreen& screen, const ScreenSpace& space, std::optional<QSizeF> notch)
{
    ScreenInfo info;
    info.frame = space.toPlatform(QRectF(screen.geometry()));
    info.visibleFrame = space.toPlatform(QRectF(screen.availableGeometry()));
    // A simulated notch must be smaller than the frame in both directions, otherwise it is
    // ignored. Example: a 1920-wide frame at x 0 with a 200×32 notch gives side 860, a left area
    // from x 0 and a right area from x 1060, both 32 high under the top edge.
    if (notch && notch->width() < info.frame.width() && notch->height() < info.frame.height()) {
        // The housing sits centred at the top, the top bar's areas on either side of it.
        const double side = (info.frame.width() - notch->width()) / 2;
        const double top = info.frame.bottom();
        info.safeAreaTop = notch->height();
        info.auxiliaryTopLeft = QRectF(info.frame.left(), top - notch->height(), side, notch->height());
        info.auxiliaryTopRight =
            QRectF(info.frame.right() - side, top - notch->height(), side, notch->height());
    }
    return info;
}

std::vector<ScreenInfo> current(std::optional<QSizeF> simulatedNotch)
{
    std::vector<ScreenInfo> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return screens;
    // Every screen is converted with the primary's ScreenSpace, so all of them share one
    // coordinate system.
    const ScreenSpace space = ScreenSpace::of(primary);
    screens.push_back(describe(*primary, space, simulatedNotch));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.push_back(describe(*screen, space));
    return screens;
}

std::optional<NotchGeometry> preferred(std::optional<QSizeF> simulatedNotch)
{
    const std::vector<ScreenInfo> screens = current(simulatedNotch);
    const std::optional<std::size_t> index = NotchGeometry::preferredScreen(screens);
    if (!index)
        return std::nullopt;
    return NotchGeometry::measure(screens[*index]);
}

} // namespace NotchScreens
