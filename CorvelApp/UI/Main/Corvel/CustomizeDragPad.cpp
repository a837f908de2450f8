/*
 * The pad accepts no buttons until take() is called during a press. take() switches the pad on,
 * grabs the mouse and keeps the grab. After that, each move updates point. A release ends the drag
 * with released(), and a lost grab ends it with lost(); both reset the pad.
 */
#include "UI/Main/Corvel/CustomizeDragPad.h"

#include <QMouseEvent>

CustomizeDragPad::CustomizeDragPad(QQuickItem* parent) : QQuickItem(parent)
{
    // With no accepted buttons the pad never receives presses of its own, so tiles under it stay
    // pressable.
    setAcceptedMouseButtons(Qt::NoButton);
}

void CustomizeDragPad::take(QPointF scenePoint)
{
    setPoint(mapFromScene(scenePoint));
    // The left button must be accepted before grabMouse(), or this item's mouse events would not
    // reach it.
    setAcceptedMouseButtons(Qt::LeftButton);
    setKeepMouseGrab(true);
    grabMouse();
    setActive(true);
}

void CustomizeDragPad::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_active) {
        event->ignore();
        return;
    }
    setPoint(event->position());
    event->accept();
}

void CustomizeDragPad::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_active) {
        event->ignore();
        return;
    }
    setPoint(event->position());
    event->accept();
    // The pad is reset before released() is emitted, so a handler already sees active as false.
    setActive(false);
    setKeepMouseGrab(false);
    setAcceptedMouseButtons(Qt::NoButton);
    Q_EMIT released();
}

void CustomizeDragPad::mouseUngrabEvent()
{
    if (!m_active)
        return;
    setActive(false);
    setKeepMouseGrab(false);
    setAcceptedMouseButtons(Qt::NoButton);
    Q_EMIT lost();
}

void CustomizeDragPad::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void CustomizeDragPad::setPoint(QPointF point)
{
    if (m_point == point)
        return;
    m_point = point;
    Q_EMIT pointChanged();
}
