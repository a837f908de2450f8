/*
 * Exposes the garden palette to QML as a singleton by forwarding each colour and faded to
 * GardenTone, and maps activity levels to the calendar's shades.
 */
#include "UI/Main/Kit/GardenTones.h"

#include "UI/Kit/Garden/GardenTone.h"

#include <algorithm>

QColor GardenTones::leaf()
{
    return GardenTone::leaf();
}

QColor GardenTones::leafLight()
{
    return GardenTone::leafLight();
}

QColor GardenTones::pemble()
{
    return GardenTone::pemble();
}

QColor GardenTones::cream()
{
    return GardenTone::cream();
}

QColor GardenTones::sun()
{
    return GardenTone::sun();
}

QColor GardenTones::coral()
{
    return GardenTone::coral();
}

QColor GardenTones::plot()
{
    return GardenTone::plot();
}

QColor GardenTones::dry()
{
    return GardenTone::dry();
}

QColor GardenTones::outline()
{
    return GardenTone::outline();
}

QColor GardenTones::faded(const QColor& color, double opacity)
{
    return GardenTone::faded(color, opacity);
}

QColor GardenTones::heat(int level)
{
    // Levels are clamped first: heat(-2) gives level 0's faint white, and heat(9) gives pemble
    // like level 4, which the default case covers.
    switch (std::clamp(level, 0, 4)) {
    case 0:
        return GardenTone::faded(Qt::white, 0.06);
    case 1:
        return GardenTone::faded(GardenTone::leaf(), 0.32);
    case 2:
        return GardenTone::faded(GardenTone::leaf(), 0.65);
    case 3:
        return GardenTone::leaf();
    default:
        return GardenTone::pemble();
    }
}
