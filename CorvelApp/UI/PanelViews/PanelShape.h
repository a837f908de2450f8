/*
 * Exposes a CorvelShape's geometry, plus fill and stroke colours, to QML as properties. Every
 * setter funnels through assign, which emits the single shared changed signal and schedules a
 * repaint. paint then reads the current values to draw.
 */
#pragma once

#include "UI/PanelViews/CorvelShape.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A CorvelShape drawn in the item: filled with `fill` and/or stroked with
// `stroke` at `lineWidth` (butt caps, miter joins, miter limit 10). The body
// hangs from the item's top edge, centred; with outlineOnly the stroke
// leaves the top edge (the screen edge) clean.
class PanelShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bodyWidth READ bodyWidth WRITE setBodyWidth NOTIFY changed FINAL)
    Q_PROPERTY(double bodyHeight READ bodyHeight WRITE setBodyHeight NOTIFY changed FINAL)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed FINAL)
    Q_PROPERTY(double shoulder READ shoulder WRITE setShoulder NOTIFY changed FINAL)
    Q_PROPERTY(bool outlineOnly READ outlineOnly WRITE setOutlineOnly NOTIFY changed FINAL)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY changed FINAL)
    Q_PROPERTY(QColor stroke READ stroke WRITE setStroke NOTIFY changed FINAL)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed FINAL)
public:
    explicit PanelShape(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    double bodyWidth() const { return m_shape.width; }
    void setBodyWidth(double value) { assign(m_shape.width, value); }
    double bodyHeight() const { return m_shape.height; }
    void setBodyHeight(double value) { assign(m_shape.height, value); }
    double radius() const { return m_shape.radius; }
    void setRadius(double value) { assign(m_shape.radius, value); }
    double shoulder() const { return m_shape.shoulder; }
    void setShoulder(double value) { assign(m_shape.shoulder, value); }
    bool outlineOnly() const { return m_shape.outlineOnly; }
    void setOutlineOnly(bool value) { assign(m_shape.outlineOnly, value); }
    QColor fill() const { return m_fill; }
    void setFill(const QColor& value) { assign(m_fill, value); }
    QColor stroke() const { return m_stroke; }
    void setStroke(const QColor& value) { assign(m_stroke, value); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double value) { assign(m_lineWidth, value); }

Q_SIGNALS:
    void changed();

private:
    // Skips equal values, so setting a property to its current value neither notifies nor
    // repaints; since every property shares changed, any real change makes QML re-read all of
    // them.
    template <typename T> void assign(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
        update();
    }

    // Holds the body geometry and outlineOnly; the colours and line width sit beside it because
    // only paint uses them.
    CorvelShape m_shape;
    // Both colours start transparent, so nothing is drawn until QML sets one of them.
    QColor m_fill = Qt::transparent;
    QColor m_stroke = Qt::transparent;
    // Used only when the stroke is visible; zero or less disables the stroke.
    double m_lineWidth = 1;
};
