#pragma once

#include "Modules/Garden/Trees.h"

#include <QColor>

// The garden art's fixed palette: opaque sRGB colours, every channel a
// multiple of 1/255, made once and shared.
namespace GardenTone {

const QColor& outline();
const QColor& soil();
const QColor& soilLight();
const QColor& leafDark();
const QColor& leaf();
const QColor& leafLight();
const QColor& pemble();
const QColor& cream();
const QColor& sun();
const QColor& coral();
const QColor& plot();
const QColor& dry();

// A tree's five colours: the back crown (and the pine's shade tiers), the
// main crown, highlights and small strokes, the trunk and the bark line.
struct Crown {
    QColor dark;
    QColor mid;
    QColor light;
    QColor trunk;
    QColor bark;
    bool operator==(const Crown&) const = default;
};

Crown crown(TreeSpecies species);

// The same colour at `opacity` times its own alpha.
QColor faded(QColor color, double opacity);

} // namespace GardenTone

// The colours of the app's windows that the garden cards and marks draw
// with: white at several strengths.
namespace Ink {

QColor text();
QColor dim();
QColor faint();
QColor card();
QColor line();

} // namespace Ink
