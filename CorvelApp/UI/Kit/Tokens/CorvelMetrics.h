#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The notch the panel views lay out against, handed from parent to child.
struct CorvelMetrics {
    Q_GADGET
    QML_VALUE_TYPE(corvelMetrics)
    Q_PROPERTY(QSizeF notch MEMBER notch FINAL)
public:
    QSizeF notch; // width and height of the display notch, in points
    bool operator==(const CorvelMetrics&) const = default;
};
