#pragma once

#include "UI/Kit/Tokens/MotionCurve.h"

#include <QObject>
#include <QQuickItem>
#include <QPointF>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The activity layout rules as the views call them (ActivityLayout).
class ActivityKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static double width(const QSizeF& notch);
    Q_INVOKABLE static double rowHeight(const QSizeF& notch, double leadingHeight);
    Q_INVOKABLE static double sideWidth(const QSizeF& notch);
    Q_INVOKABLE static double trailingWidth(const QSizeF& notch, bool reservesHubButton);
    // {centreY, bottomY}
    Q_INVOKABLE static QPointF blocks(const QSizeF& notch, double height, double leadingHeight, bool centered,
                                      double centreHeight, double bottomHeight);
    // One {x, width} per ideal width.
    Q_INVOKABLE static QVariantList buttonSlots(double rowWidth, const QVariantList& idealWidths);
    // {scale, opacity} of a region.
    Q_INVOKABLE static QPointF reveal(bool shown, bool scales, bool reduced);
    // Milliseconds before a region reveals, at the motion kit's factor.
    Q_INVOKABLE static int revealWait(double delay, double factor, bool reduced);
    Q_INVOKABLE static MotionCurve revealCurve(double factor, bool reduced);
    // The breathing guide at `seconds` since 1 January 2001: {scale, 1 while breathing in}.
    Q_INVOKABLE static QPointF breathing(double seconds, double factor, bool reduced);
    // Whole minutes from `now` to `startsAt` (seconds since the epoch), rounded up.
    Q_INVOKABLE static double meetingMinutes(double startsAt, double now);
    // "Now" or "in 5m".
    Q_INVOKABLE static QString meetingCountdown(double minutes);
    // Replaces the transforms of `item` (its transform list) with `transforms`.
    Q_INVOKABLE static void setTransforms(QQuickItem* item, const QList<QObject*>& transforms);
    // Seconds since 1 January 2001 of `epochSeconds`.
    Q_INVOKABLE static double referenceSeconds(double epochSeconds) { return epochSeconds - 978307200.0; }
};
