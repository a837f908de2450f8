#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The bar chart's rules for its view (AnalyticsText holds them).
class ChartRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static double barScale(const QVariantList& values);
    Q_INVOKABLE static double barHeight(double value, double height, double scale);
    Q_INVOKABLE static double barSpacing(int count, double gap);
};
