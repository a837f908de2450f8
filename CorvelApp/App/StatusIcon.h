#pragma once

#include <QIcon>

class QPainter;
class QRect;

// The status item's mark: a black pill with a light outline, as the panel
// looks when closed. Drawn for the size the tray really gives it, so it fills
// a 16-pixel slot as well as a 64-pixel one instead of a shrunken picture.
namespace StatusIcon {

QIcon make();
// Draws the mark centred in `rect`, as wide as the rect's shorter side allows.
void draw(QPainter& painter, const QRect& rect);

} // namespace StatusIcon
