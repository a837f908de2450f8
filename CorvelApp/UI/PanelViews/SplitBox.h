#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <chrono>

#include "UI/Kit/Tokens/Motion.h"

// Drives the side bubble's split from the body: start() puts the bubble back
// inside the body (t = 0) and, 16 ms later, springs t to 1 with the split
// curve; 0.9 x the motion factor seconds after that the split is over. Each
// start() begins a new generation, so only the latest split may finish.
// View-owned state of the root view; GUI thread only.
class SplitBox : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The motion kit the split's curve and settle time come from; none: no split moves.
    Q_PROPERTY(Motion* motion READ motion WRITE setMotion NOTIFY motionChanged FINAL)
    Q_PROPERTY(double t READ t NOTIFY tChanged FINAL)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged FINAL)
public:
    static constexpr std::chrono::milliseconds kickDelay{16};
    static constexpr double settleSeconds = 0.9;

    explicit SplitBox(QObject* parent = nullptr);

    Motion* motion() const { return m_motion; }
    void setMotion(Motion* motion);

    // 0: the bubble still inside the body, 1: at its place (a spring may pass 1).
    double t() const { return m_t; }
    bool active() const { return m_active; }
    int generation() const { return m_generation; }

    Q_INVOKABLE void start();
    // The split's later steps, run by its timers for one generation; they do
    // nothing once a newer start() has begun.
    void kick(int generation);
    void settle(int generation);
    // The spring towards 1 runs.
    bool moving() const { return m_spring.state() == QAbstractAnimation::Running; }

    // The point the bubble's centre is drawn at: while a split runs (and
    // motion is not reduced) it travels from tucked into the body's right side
    // (0.8 bubble widths inside) to its own centre; otherwise its own centre.
    static QPointF mid(const QRectF& bubble, double layoutWidth, QSizeF panel, double t, bool active,
                       bool reduced);
    // The bubble's share of its size drawn in the merged shape: 0.55 at t = 0,
    // 1 at t = 1, never more than for t = 1.15.
    static double symbolScale(double t);

Q_SIGNALS:
    void motionChanged();
    void tChanged();
    void activeChanged();

private:
    void setT(double t);
    void setActive(bool active);

    QPointer<Motion> m_motion;
    double m_t = 1;
    bool m_active = false;
    int m_generation = 0;
    QVariantAnimation m_spring;
};
