#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The garden palette (GardenTone, whose header cannot sit beside Ink.h) for the main window's garden, focus
// and analytics views.
class GardenTones : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor leaf READ leaf CONSTANT FINAL)
    Q_PROPERTY(QColor leafLight READ leafLight CONSTANT FINAL)
    Q_PROPERTY(QColor pemble READ pemble CONSTANT FINAL)
    Q_PROPERTY(QColor cream READ cream CONSTANT FINAL)
    Q_PROPERTY(QColor sun READ sun CONSTANT FINAL)
    Q_PROPERTY(QColor coral READ coral CONSTANT FINAL)
    Q_PROPERTY(QColor plot READ plot CONSTANT FINAL)
    Q_PROPERTY(QColor dry READ dry CONSTANT FINAL)
    Q_PROPERTY(QColor outline READ outline CONSTANT FINAL)
public:
    using QObject::QObject;

    static QColor leaf();
    static QColor leafLight();
    static QColor pemble();
    static QColor cream();
    static QColor sun();
    static QColor coral();
    static QColor plot();
    static QColor dry();
    static QColor outline();

    // The same colour at `opacity` of its own alpha.
    // The activity calendar's shade of a level 0-4 (outside: the nearest level).
    Q_INVOKABLE static QColor heat(int level);
    Q_INVOKABLE static QColor faded(const QColor& color, double opacity);
};
