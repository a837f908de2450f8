/*
 * Paints the CorvelShape path sized to the item, filling first and then stroking so the stroke
 * sits on top.
 */
#include "UI/PanelViews/PanelShape.h"

#include <QPainter>

PanelShape::PanelShape(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PanelShape::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = m_shape.path(QRectF(0, 0, width(), height()));
    // A transparent colour or a zero line width skips that part; outlineOnly suppresses the fill.
    if (m_fill.alpha() > 0 && !m_shape.outlineOnly)
        painter->fillPath(path, m_fill);
    if (m_stroke.alpha() > 0 && m_lineWidth > 0) {
        QPen pen(m_stroke, m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter->strokePath(path, pen);
    }
}
