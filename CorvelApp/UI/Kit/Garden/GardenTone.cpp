/*
 * Holds the garden's colours as functions. Each palette entry builds one QColor from a 24-bit RGB
 * value on its first call and returns a reference to that same object. crown maps a tree species
 * to its five colours, reusing some palette entries, and faded lowers only the alpha. The Ink
 * colours are built afresh on each call as white, every one but text passed through faded.
 */
#include "UI/Kit/Garden/GardenTone.h"

namespace GardenTone {

// Function-local statics: made on first use, shared afterwards.
const QColor& outline()
{
    static const QColor c = QColor::fromRgb(0x07100A);
    return c;
}
const QColor& soil()
{
    static const QColor c = QColor::fromRgb(0x6A4A2E);
    return c;
}
const QColor& soilLight()
{
    static const QColor c = QColor::fromRgb(0x8B6340);
    return c;
}
const QColor& leafDark()
{
    static const QColor c = QColor::fromRgb(0x1B9A62);
    return c;
}
const QColor& leaf()
{
    static const QColor c = QColor::fromRgb(0x2EC27E);
    return c;
}
const QColor& leafLight()
{
    static const QColor c = QColor::fromRgb(0x6FE3A6);
    return c;
}
const QColor& pemble()
{
    static const QColor c = QColor::fromRgb(0xB9F04F);
    return c;
}
const QColor& cream()
{
    static const QColor c = QColor::fromRgb(0xF6F4EC);
    return c;
}
const QColor& sun()
{
    static const QColor c = QColor::fromRgb(0xFFB547);
    return c;
}
const QColor& coral()
{
    static const QColor c = QColor::fromRgb(0xFF6B5B);
    return c;
}
const QColor& plot()
{
    static const QColor c = QColor::fromRgb(0x14291C);
    return c;
}
const QColor& dry()
{
    static const QColor c = QColor::fromRgb(0xA68A52);
    return c;
}

// Oak, birch and maple take some of their middle tones from the palette (leaf, leafLight, pemble,
// sun), so changing those entries also changes these crowns.
Crown crown(TreeSpecies species)
{
    switch (species) {
    case TreeSpecies::oak:
        return {QColor::fromRgb(0x178A5A), leaf(), leafLight(), QColor::fromRgb(0x7A5434), QColor::fromRgb(0x4C3220)};
    case TreeSpecies::pine:
        return {QColor::fromRgb(0x0F5E3E), QColor::fromRgb(0x1B8B58), QColor::fromRgb(0x3DBA77), QColor::fromRgb(0x6A4A2E), QColor::fromRgb(0x3F2B1B)};
    case TreeSpecies::birch:
        return {QColor::fromRgb(0x86BF2F), pemble(), QColor::fromRgb(0xDDF98F), QColor::fromRgb(0xEDEADB), QColor::fromRgb(0x3A3F37)};
    case TreeSpecies::maple:
        return {QColor::fromRgb(0xE0801C), sun(), QColor::fromRgb(0xFFD686), QColor::fromRgb(0x6B4A2E), QColor::fromRgb(0x40291A)};
    case TreeSpecies::blossom:
        return {QColor::fromRgb(0xE8564A), QColor::fromRgb(0xFF8F82), QColor::fromRgb(0xFFC9BF), QColor::fromRgb(0x5A3B28), QColor::fromRgb(0x33201A)};
    case TreeSpecies::ancient:
        return {QColor::fromRgb(0x0E5A3A), QColor::fromRgb(0x1F8F5C), QColor::fromRgb(0x56CF92), QColor::fromRgb(0x5B4129), QColor::fromRgb(0x33241A)};
    case TreeSpecies::golden:
        return {QColor::fromRgb(0xE59A1F), QColor::fromRgb(0xFFC857), QColor::fromRgb(0xFFE9A8), QColor::fromRgb(0x8A5A2B), QColor::fromRgb(0x4F3217)};
    }
    // A value outside the seven listed species falls through to oak's colours; the recursion ends
    // at once because oak is handled by the switch.
    return crown(TreeSpecies::oak);
}

QColor faded(QColor color, double opacity)
{
    // Multiplies rather than replaces the alpha: the opaque outline faded by 0.55 has alpha 0.55,
    // and fading that result by 0.5 gives about 0.275.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace GardenTone

namespace Ink {

QColor text()
{
    return Qt::white;
}
QColor dim()
{
    // Returned by value, made from a fresh white on each call, unlike the palette's shared
    // references.
    return GardenTone::faded(Qt::white, 0.62);
}
QColor faint()
{
    return GardenTone::faded(Qt::white, 0.38);
}
QColor card()
{
    return GardenTone::faded(Qt::white, 0.055);
}
QColor line()
{
    return GardenTone::faded(Qt::white, 0.09);
}

} // namespace Ink
