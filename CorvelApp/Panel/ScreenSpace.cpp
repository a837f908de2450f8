/*
 * The space is set by the primary screen's bottom edge; without a screen, 0.
 */
#include "Panel/ScreenSpace.h"

#include <QScreen>

ScreenSpace ScreenSpace::of(const QScreen* primary)
{
    if (!primary)
        return ScreenSpace(0);
    const QRect g = primary->geometry();
    return ScreenSpace(g.y() + g.height());
}
