/*
 * Test and demo input: each call updates the stored pointer, button and drag state and emits the
 * matching GlobalInput signal.
 */
#include "Platform/GlobalInput.h"

void ManualGlobalInput::setUnavailable(const QString& reason)
{
    m_available = false;
    m_reason = reason;
}

void ManualGlobalInput::moveTo(QPointF global)
{
    m_pointer = global;
    Q_EMIT pointerMoved(global);
}

void ManualGlobalInput::pressLeft()
{
    m_buttons |= Qt::LeftButton;
    Q_EMIT leftPressed();
}

void ManualGlobalInput::releaseLeft()
{
    // Only the left bit is cleared; any other buttons that were set stay set.
    m_buttons &= ~Qt::MouseButtons(Qt::LeftButton);
    Q_EMIT leftReleased();
}

void ManualGlobalInput::pressRight()
{
    // Right-button presses are not tracked in buttons().
    Q_EMIT rightPressed();
}

void ManualGlobalInput::scroll(const Scroll& scroll)
{
    Q_EMIT scrolled(scroll);
}

void ManualGlobalInput::beginDrag(bool files)
{
    // No signal is emitted; observers have to notice the drag by polling dragChangeCount and
    // dragHasFiles.
    ++m_dragCount;
    m_dragFiles = files;
}
