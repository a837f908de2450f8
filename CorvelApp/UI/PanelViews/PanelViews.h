#pragma once

#include "UI/Kit/Tokens/MotionCurve.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The panel views' rules as QML calls them (pages by their raw values).
// Each forwards to the C++ rule the tests check.
class PanelViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString pageName(int page);
    Q_INVOKABLE static QString pageSymbol(int page);
    Q_INVOKABLE static QString tabHelp(int page);
    // The agents page's application icon for the icon cache, "" when the
    // application is not installed (the page then shows its symbol).
    Q_INVOKABLE static QString agentsAppIcon();

    Q_INVOKABLE static double bubbleScale(bool hot, bool reduced);
    Q_INVOKABLE static double bubbleOpacity(double t, bool splitting, bool reduced);
    Q_INVOKABLE static QPointF splitCentre(const QRectF& bubble, double layoutWidth, const QSizeF& panel,
                                           double t, bool splitting, bool reduced);
    // The keyframe springs of the bounce and the squeeze.
    Q_INVOKABLE static MotionCurve keyframeSpring(double seconds, double bounce);
};
