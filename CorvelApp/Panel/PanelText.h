#pragma once

#include <QFont>
#include <QString>

// Text measurements the panel's layout rules depend on, in the desktop's UI
// font. Sizes are the design's point sizes, taken as logical pixels. Needs a
// QGuiApplication.
namespace PanelText {

// The font of that design size and weight.
QFont font(double size, QFont::Weight weight);

// Width of one line of `text`, rounded up to a whole pixel.
double width(const QString& text, double size, QFont::Weight weight);

// Whether an alert's subtitle (13, medium) takes more than one line in `width`:
// its wrapped height exceeds one and a half line heights.
bool alertSubtitleWraps(const QString& subtitle, double width);

} // namespace PanelText
