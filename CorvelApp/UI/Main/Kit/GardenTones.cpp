#include "UI/Main/Kit/GardenTones.h"

#include "UI/Kit/Garden/GardenTone.h"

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
