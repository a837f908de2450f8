#pragma once

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

// A transparent picture of an item's box at its window's pixel ratio, for
// items that draw on the CPU (the software renderer draws no shader effects).
inline QImage paintCanvas(const QQuickItem& item, const QRectF& box)
{
    const qreal dpr = item.window() ? item.window()->effectiveDevicePixelRatio() : 1.0;
    QImage canvas((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(dpr);
    return canvas;
}
