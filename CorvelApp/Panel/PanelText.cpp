#include "Panel/PanelText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

#include <cmath>

namespace PanelText {

QFont font(double size, QFont::Weight weight)
{
    // Qt Quick lays out in logical pixels; a point size of `size` pixels at the
    // screen's logical resolution gives text of the design's size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont f = QGuiApplication::font();
    f.setPointSizeF(size * 72.0 / dpi);
    f.setWeight(weight);
    return f;
}

double width(const QString& text, double size, QFont::Weight weight)
{
    return std::ceil(QFontMetricsF(font(size, weight)).horizontalAdvance(text));
}

bool alertSubtitleWraps(const QString& subtitle, double width)
{
    const QFontMetricsF metrics(font(13, QFont::Medium));
    const QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, subtitle);
    const double lineHeight = metrics.ascent() + metrics.descent() + metrics.leading();
    return 1.5 * lineHeight < box.height();
}

} // namespace PanelText
