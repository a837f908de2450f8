/*
 * Each setter returns early on an unchanged value; otherwise it stores the value, schedules a
 * repaint and then signals.
 */
#include "UI/Main/Home/DashedFrame.h"

#include <QPainter>

DashedFrame::DashedFrame(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DashedFrame::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void DashedFrame::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void DashedFrame::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 1);
    pen.setDashPattern({3, 4});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The 1-point stroke is inset by half a point on each side so the whole line falls inside the
    // item's bounds.
    painter->drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), m_radius, m_radius);
}
