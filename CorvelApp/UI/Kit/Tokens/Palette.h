#pragma once

#include "Base/PanelColors.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The app's colours for the views. The shared values live with the panel's
// state rules (PanelColors), which pick from the same tokens. QML knows it as
// Colors, since Qt Quick has a Palette type of its own.
class Palette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT FINAL)
    Q_PROPERTY(QColor lime READ lime CONSTANT FINAL)
    Q_PROPERTY(QColor sun READ sun CONSTANT FINAL)
    Q_PROPERTY(QColor coral READ coral CONSTANT FINAL)
    Q_PROPERTY(QColor ink READ ink CONSTANT FINAL)
    Q_PROPERTY(QColor moss READ moss CONSTANT FINAL)
    Q_PROPERTY(QColor focus READ focus CONSTANT FINAL)
    Q_PROPERTY(QColor rest READ rest CONSTANT FINAL)
    Q_PROPERTY(QColor teal READ teal CONSTANT FINAL)
    Q_PROPERTY(QColor plum READ plum CONSTANT FINAL)
    Q_PROPERTY(QColor pink READ pink CONSTANT FINAL)
    Q_PROPERTY(QColor yellow READ yellow CONSTANT FINAL)
    Q_PROPERTY(QColor green READ green CONSTANT FINAL)
    Q_PROPERTY(QColor orange READ orange CONSTANT FINAL)
    Q_PROPERTY(QColor red READ red CONSTANT FINAL)
    Q_PROPERTY(QColor gray READ gray CONSTANT FINAL)
    Q_PROPERTY(QColor purple READ purple CONSTANT FINAL)
    Q_PROPERTY(QColor label READ label CONSTANT FINAL)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT FINAL)
    Q_PROPERTY(QColor tertiary READ tertiary CONSTANT FINAL)
    Q_PROPERTY(QColor fill2 READ fill2 CONSTANT FINAL)
    Q_PROPERTY(QColor fill3 READ fill3 CONSTANT FINAL)
public:
    using QObject::QObject;

    static QColor accent() { return PanelColors::accent(); }
    static QColor lime() { return PanelColors::lime(); }
    static QColor sun() { return PanelColors::sun(); }
    static QColor coral() { return PanelColors::coral(); }
    static QColor ink() { return PanelColors::ink(); }
    static QColor moss() { return PanelColors::moss(); }
    static QColor focus() { return PanelColors::focus(); }
    static QColor rest() { return PanelColors::rest(); }
    static QColor teal() { return PanelColors::teal(); }
    static QColor plum() { return PanelColors::plum(); }
    static QColor pink() { return PanelColors::pink(); }
    static QColor yellow() { return PanelColors::yellow(); }
    static QColor green() { return PanelColors::green(); }
    static QColor orange() { return PanelColors::orange(); }
    static QColor red() { return PanelColors::red(); }
    static QColor gray() { return PanelColors::gray(); }
    static QColor purple() { return PanelColors::purple(); }
    static QColor label() { return QColor(255, 255, 255); }
    static QColor secondary() { return QColor(255, 255, 255, 140); }
    static QColor tertiary() { return QColor(255, 255, 255, 64); }
    static QColor fill2() { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.16f); }
    static QColor fill3() { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.115f); }

    // Ink on the light fills (accent, lime, sun, teal, yellow, focus, rest and
    // the colours equal to them), white on every other fill.
    Q_INVOKABLE static QColor on(const QColor& fill);
};
