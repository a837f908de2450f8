/*
 * Declares a QML paintable item that draws a dashed rounded outline, with a settable color and
 * corner radius, and repaints whenever either property changes.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A rounded rectangle stroked with a dash pattern (3 on, 4 off), inside the item.
class DashedFrame : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged FINAL)
public:
    explicit DashedFrame(QQuickItem* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    void paint(QPainter* painter) override;
Q_SIGNALS:
    void colorChanged();
    void radiusChanged();

private:
    // White at 9% opacity with a 9-point radius until QML sets other values.
    QColor m_color = QColor::fromRgbF(1, 1, 1, 0.09f);
    double m_radius = 9;
};
