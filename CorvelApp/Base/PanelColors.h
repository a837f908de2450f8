#pragma once

#include <QColor>

// The colour tokens the panel's state rules pick from, the same values as the
// design kit's palette (which the views use). Opaque sRGB colours; the system
// grey is its dark-appearance value.
namespace PanelColors {

inline QColor accent()
{
    return QColor(46, 194, 126);
}
inline QColor lime()
{
    return QColor(185, 240, 79);
}
inline QColor sun()
{
    return QColor(255, 146, 48);
}
inline QColor coral()
{
    return QColor(255, 66, 69);
}
inline QColor ink()
{
    return QColor(12, 23, 16);
}
inline QColor moss()
{
    return QColor(157, 179, 164);
}
inline QColor focus()
{
    return QColor(48, 209, 88);
}
inline QColor rest()
{
    return QColor(0, 218, 195);
}
inline QColor teal()
{
    return QColor(0, 218, 195);
}
inline QColor plum()
{
    return QColor(191, 90, 242);
}
inline QColor pink()
{
    return QColor(255, 55, 95);
}
inline QColor yellow()
{
    return QColor(255, 214, 0);
}
inline QColor green()
{
    return accent();
}
inline QColor orange()
{
    return sun();
}
inline QColor red()
{
    return coral();
}
inline QColor gray()
{
    return QColor(152, 152, 157);
}
inline QColor purple()
{
    return QColor(175, 82, 222);
}

inline QColor white()
{
    return QColor(255, 255, 255);
}
inline QColor clear()
{
    return QColor(0, 0, 0, 0);
}

} // namespace PanelColors
