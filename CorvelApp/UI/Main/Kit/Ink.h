#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The colours of the app's own windows (the panel draws with Colors):
// the window's background, card fill and outline, and three text strengths.
class Ink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor bg READ bg CONSTANT FINAL)
    Q_PROPERTY(QColor card READ card CONSTANT FINAL)
    Q_PROPERTY(QColor line READ line CONSTANT FINAL)
    Q_PROPERTY(QColor text READ text CONSTANT FINAL)
    Q_PROPERTY(QColor dim READ dim CONSTANT FINAL)
    Q_PROPERTY(QColor faint READ faint CONSTANT FINAL)
public:
    using QObject::QObject;

    static QColor bg() { return QColor(7, 16, 10); }
    static QColor card() { return QColor::fromRgbF(1, 1, 1, 0.055f); }
    static QColor line() { return QColor::fromRgbF(1, 1, 1, 0.09f); }
    static QColor text() { return QColor(255, 255, 255); }
    static QColor dim() { return QColor::fromRgbF(1, 1, 1, 0.62f); }
    static QColor faint() { return QColor::fromRgbF(1, 1, 1, 0.38f); }
};
