/*
 * Computes the window's first size, its placement and the open-at-quit flag as plain functions.
 * Screens come in as rectangles, so these functions run without any window.
 */
#include "UI/Main/Window/MainWindowRules.h"

#include <algorithm>
#include <cmath>

namespace MainWindowRules {

QSizeF firstContentSize(const std::optional<QRectF>& usableArea)
{
    // Example: a 1440 x 900 area gives 1296 x 810, inside the cap; a 1920 x 1200 area gives 1728 x
    // 1080, capped to 1320 x 820.
    const QSizeF wanted =
        usableArea ? QSizeF(usableArea->width() * 0.9, usableArea->height() * 0.9) : noScreenSize;
    return {std::min(wanted.width(), largestFirstSize.width()),
            std::min(wanted.height(), largestFirstSize.height())};
}

bool liesOnScreen(const QRect& frame, const std::vector<QRect>& usableAreas)
{
    // Example: a frame 60 pixels wide needs only 60 pixels of overlap; a 1000-pixel frame needs
    // 100.
    const int needed = std::min(reachableTop, frame.width());
    return std::any_of(usableAreas.begin(), usableAreas.end(), [&](const QRect& area) {
        // QRect's bottom is inclusive, so a top edge on the area's last row still counts.
        if (frame.top() < area.top() || frame.top() > area.bottom())
            return false;
        // Inclusive right edges need the +1. Example: a frame from x -50 to 149 on an area from 0
        // to 1919 overlaps by 150, which is enough.
        const int overlap = std::min(frame.right(), area.right()) - std::max(frame.left(), area.left()) + 1;
        return overlap >= needed;
    });
}

QRect atLeastMinimum(const QRect& frame)
{
    // Size is only ever widened: 800 x 700 becomes 980 x 700, keeping the top-left.
    return {frame.topLeft(), QSize(std::max(frame.width(), int(minimumSize.width())),
                                   std::max(frame.height(), int(minimumSize.height())))};
}

QRect centred(const QSizeF& size, const QRect& area)
{
    // The size is rounded first; an odd leftover space is halved with integer division, so the
    // extra pixel goes to the right or bottom.
    const QSize whole(int(std::lround(size.width())), int(std::lround(size.height())));
    return {QPoint(area.x() + (area.width() - whole.width()) / 2,
                   area.y() + (area.height() - whole.height()) / 2),
            whole};
}

QRect placement(const std::optional<QRect>& saved, bool remembers, const QSizeF& size,
                const std::vector<QRect>& usableAreas, const std::optional<QRect>& primary)
{
    if (remembers && saved && liesOnScreen(*saved, usableAreas))
        return atLeastMinimum(*saved);
    // Without a primary screen the area is the size itself at the origin, so the result starts at
    // (0, 0).
    if (!primary)
        return centred(size, QRect(QPoint(0, 0), size.toSize()));
    return centred(size, *primary);
}

std::optional<bool> openAfterShow(bool remembers)
{
    return remembers ? std::optional(true) : std::nullopt;
}

std::optional<bool> openAfterClose(bool remembers, bool terminating)
{
    return remembers && !terminating ? std::optional(false) : std::nullopt;
}

std::optional<bool> openAtQuit(bool remembers, bool exists, bool visible, bool minimised)
{
    // At quit, a remembered window stores true only if it exists, is visible and is not minimised.
    return remembers ? std::optional(exists && visible && !minimised) : std::nullopt;
}

} // namespace MainWindowRules
