#pragma once

#include "Modules/Garden/GardenLedger.h"
#include "Modules/Garden/Trees.h"
#include "UI/Kit/Garden/GardenDrawing.h"

#include <QColor>
#include <QSizeF>

#include <cstdint>

// The small hand-drawn glyphs of the garden cards. The flame and the badge
// are drawn in the square of side min(width, height) at the origin (callers
// centre it); the leaf, the check blob and the goal glyph in the whole
// canvas, around its centre.
namespace GardenMarks {

GardenDrawing flame(double s, bool lit);
GardenDrawing leaf(QSizeF size, const QColor& color);
GardenDrawing checkBlob(QSizeF size, bool done, const QColor& tint);
GardenDrawing goalGlyph(QSizeF size, GardenGoalKind kind, const QColor& tint);
// A streak-milestone medal; a locked one is grey with a faint tree.
GardenDrawing badge(double s, std::int64_t days, bool earned);

// The badge's colour and its little tree by the milestone's days.
QColor badgeTier(std::int64_t days);
struct BadgeTree {
    PlantStage stage;
    TreeSpecies species;
    bool operator==(const BadgeTree&) const = default;
};
BadgeTree badgeTree(std::int64_t days);
// "14 day badge, earned".
QString badgeLabel(std::int64_t days, bool earned);

} // namespace GardenMarks
