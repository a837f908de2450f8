#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Carries an editor drag once it has started: take() moves the mouse grab
// from the pressed tile to this item, so the tile may be rebuilt or removed
// by the live edits of the drag while the pointer keeps moving the drag image
// and the release still arrives. It takes no presses of its own.
class CustomizeDragPad : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged FINAL)
    // The pointer in this item's coordinates while active.
    Q_PROPERTY(QPointF point READ point NOTIFY pointChanged FINAL)
public:
    explicit CustomizeDragPad(QQuickItem* parent = nullptr);

    bool active() const { return m_active; }
    QPointF point() const { return m_point; }

    // Takes the mouse from the item the current press belongs to; `scenePoint`
    // is where the pointer is now. Only while an event is being delivered.
    Q_INVOKABLE void take(QPointF scenePoint);

Q_SIGNALS:
    void activeChanged();
    void pointChanged();
    // The button came up: the drag image is to be dropped where it is.
    void released();
    // The grab was taken away (another window, a popup): no drop.
    void lost();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void setActive(bool active);
    void setPoint(QPointF point);

    bool m_active = false;
    QPointF m_point;
};
