#pragma once

#include "Modules/Garden/Trees.h"
#include "UI/Kit/Garden/GardenDrawing.h"

#include <QPainterPath>

#include <cstdint>

// The procedural plant: one stage of one species in the square (0, 0)–(s, s),
// every coordinate a fraction of s, y downward, in a flat hand-drawn style.
// From the young tree on the species shapes and colours the tree. Pure: the
// same inputs give the same drawing.
namespace PlantDrawing {

// The plant, on a soil mound when `ground`. The panel's glyphs and PlantArt use seed 3.
GardenDrawing draw(PlantStage stage, TreeSpecies species, bool ground, double s, std::int64_t seed);

// The unit leaf from (0, 0) to its tip at (1, tip) and its vein, for the
// garden's other drawings to place with a transform.
QPainterPath leafPath(double width, double tip);
QPainterPath veinPath();

// The stage's name as the views say it: "Seed" ... "Blossom".
QString stageName(PlantStage stage);

// The species' name as the views say it: "Oak" ... "Golden tree".
QString speciesName(TreeSpecies species);

} // namespace PlantDrawing
