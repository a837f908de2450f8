#pragma once

#include "UI/Kit/Mascot/MascotRig.h"

class QPainter;

// The mascot's face, drawn from a pose on top of the body: cheeks, eyes that
// cross-fade into happy arcs, the mouth with its tongue, the thinking dots and
// the sparkles of a poke. Coordinates are art units (the art is 728 x 784,
// origin top-left, y down); `scale` converts them to the painter's units.
namespace MascotFace {

void draw(QPainter& painter, const MascotRig::Pose& pose, double scale);

} // namespace MascotFace
