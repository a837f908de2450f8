#pragma once

#include "UI/Kit/Garden/GardenDrawing.h"

// The garden's day drawings besides the plant, in the square (0, 0)–(s, s):
// a dried plant on dry soil for a missed day or a given-up session, a pemble
// under a rain cloud for a forgiven day, and the small cloud of the streak
// card's rain block. Pure: the same side gives the same shapes.
namespace GardenScenery {

GardenDrawing withered(double s);
GardenDrawing rain(double s);
GardenDrawing rainChip(double s);

} // namespace GardenScenery
