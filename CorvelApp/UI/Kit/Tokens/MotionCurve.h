#pragma once

#include "UI/Kit/Tokens/MotionRules.h"

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One motion token as a view uses it: a duration and an easing curve for a
// NumberAnimation, plus the spring's parameters for a SpringAnimation that
// tracks a moving target. A spring becomes its settling time (until it stays
// within 0.1 % of the target) and an easing that follows its exact course,
// overshoot included; its blend time is not modelled, since an interrupted
// Qt animation restarts from the current value anyway.
struct MotionCurve {
    Q_GADGET
    QML_VALUE_TYPE(motionCurve)
    Q_PROPERTY(int duration MEMBER duration CONSTANT FINAL)
    Q_PROPERTY(int delay MEMBER delay CONSTANT FINAL)
    Q_PROPERTY(QEasingCurve easing MEMBER easing CONSTANT FINAL)
    Q_PROPERTY(bool isSpring MEMBER isSpring CONSTANT FINAL)
    Q_PROPERTY(double response MEMBER response CONSTANT FINAL)
    Q_PROPERTY(double dampingFraction MEMBER dampingFraction CONSTANT FINAL)
    Q_PROPERTY(double spring MEMBER spring CONSTANT FINAL)
    Q_PROPERTY(double damping MEMBER damping CONSTANT FINAL)
public:
    int duration = 0; // milliseconds
    int delay = 0;    // milliseconds
    QEasingCurve easing;
    bool isSpring = false;
    double response = 0;
    double dampingFraction = 0;
    double spring = 0;  // SpringAnimation.spring
    double damping = 0; // SpringAnimation.damping

    static MotionCurve from(const MotionRules::Curve& curve);
    bool operator==(const MotionCurve&) const = default;
};

// A content transition as views use it.
struct MotionTransition {
    Q_GADGET
    QML_VALUE_TYPE(motionTransition)
    Q_PROPERTY(MotionCurve insert MEMBER insert CONSTANT FINAL)
    Q_PROPERTY(double fromScale MEMBER fromScale CONSTANT FINAL)
    Q_PROPERTY(double fromOpacity MEMBER fromOpacity CONSTANT FINAL)
    Q_PROPERTY(MotionCurve remove MEMBER remove CONSTANT FINAL)
    Q_PROPERTY(double toScale MEMBER toScale CONSTANT FINAL)
    Q_PROPERTY(double toOpacity MEMBER toOpacity CONSTANT FINAL)
public:
    MotionCurve insert;
    double fromScale = 1, fromOpacity = 1;
    MotionCurve remove;
    double toScale = 1, toOpacity = 1;

    static MotionTransition from(const MotionRules::Transition& transition);
    bool operator==(const MotionTransition&) const = default;
};
