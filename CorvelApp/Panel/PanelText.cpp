#include "Panel/PanelText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

#include <cmath>

namespace PanelText {

QStringList families(bool rounded)
{
    if (rounded)
        return {QStringLiteral("M PLUS 1"), QStringLiteral("DejaVu Sans")};
    return {QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")};
}

QFont font(double size, QFont::Weight weight, bool rounded)
{
    QFont f;
    f.setFamilies(families(rounded));
    // A point here is a device-independent pixel; QFont's pixel size is whole
    // numbers only, so the fractional sizes (12.5, 10.5) go through the point
    // size at the screen's logical resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    f.setPointSizeF(size * 72.0 / dpi);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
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
