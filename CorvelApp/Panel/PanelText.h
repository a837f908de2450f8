#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The panel's fonts, and the text measurements its layout rules depend on.
// The design kit draws with these same fonts (Typo), so what is measured here
// is what the views draw. Sizes are the design's point sizes, taken as
// logical pixels. Needs a QGuiApplication.
namespace PanelText {

// The system design is Inter (Debian fonts-inter); the rounded design with
// digits of equal width is M PLUS 1 (Debian fonts-mplus), whose default
// figures are tabular (this Qt has no switch for the "tnum" feature). Both
// fall back to DejaVu Sans, whose digits are also of equal width.
QStringList families(bool rounded = false);

// The font of that design size and weight.
QFont font(double size, QFont::Weight weight, bool rounded = false);

// Width of one line of `text`, rounded up to a whole pixel.
double width(const QString& text, double size, QFont::Weight weight);

// Whether an alert's subtitle (13, medium) takes more than one line in `width`:
// its wrapped height exceeds one and a half line heights.
bool alertSubtitleWraps(const QString& subtitle, double width);

} // namespace PanelText
