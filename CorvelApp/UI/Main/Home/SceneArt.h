#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Today's tree's setting on the home page: the progress ring (a faint track
// and an arc from 12 o'clock whose gradient runs from leaf to pemble), and the
// dark round scene inside it with the sun's glow and five sparkles. The plant
// is drawn over it by its own item. Painted again only when the points or the
// size change.
class SceneArt : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double points READ points WRITE setPoints NOTIFY pointsChanged FINAL)
    // The inner scene's inset from the ring's edge.
    Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY insetChanged FINAL)
public:
    explicit SceneArt(QQuickItem* parent = nullptr);

    double points() const { return m_points; }
    void setPoints(double points);
    double inset() const { return m_inset; }
    void setInset(double inset);

    // The drawn part of the ring, 0-1: a trace of 0.012 at the least, full from 100 points.
    static double trim(double points);
    // Where the arc's gradient ends, in turns: the whole ring above 100
    // points, else the progress but never under 0.05.
    static double gradientSpan(double points);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pointsChanged();
    void insetChanged();

private:
    double m_points = 0;
    double m_inset = 15;
};
