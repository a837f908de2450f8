#include "UI/Kit/Tokens/Palette.h"

#include <array>

QColor Palette::on(const QColor& fill)
{
    // Compared as 8-bit sRGB, so a colour that came back from QML in another
    // colour model still matches its token.
    const QRgb rgba = fill.rgba();
    const std::array<QColor, 7> light{accent(), lime(), sun(), teal(), yellow(), focus(), rest()};
    for (const QColor& c : light) {
        if (c.rgba() == rgba)
            return ink();
    }
    return label();
}
