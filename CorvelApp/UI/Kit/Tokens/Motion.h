#pragma once

#include "UI/Kit/Tokens/MotionCurve.h"
#include "UI/Kit/Tokens/MotionRules.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class A11yState;
class Defaults;
class QQmlEngine;
class QJSEngine;

// The motion kit: every animation of the app comes from here, scaled by one
// factor (the slow-motion factor times "corvel.speed") and replaced by short
// ease-in-out fades under reduced motion. changed() fires whenever the factor
// or the reduced-motion state moves, so bound animations pick up the new
// values for their next run. One per design kit (KitServices); QML's
// singleton is the kit's instance.
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double factor READ factor NOTIFY changed FINAL)
    Q_PROPERTY(double speed READ speed NOTIFY changed FINAL)
    Q_PROPERTY(bool reduced READ reduced NOTIFY changed FINAL)
    Q_PROPERTY(bool forceReduce READ forceReduce CONSTANT FINAL)
    Q_PROPERTY(double debugSlow READ debugSlow CONSTANT FINAL)
    Q_PROPERTY(MotionCurve snappy READ snappy NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve open READ open NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve morph READ morph NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve collapse READ collapse NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve peek READ peek NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve split READ split NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve press READ press CONSTANT FINAL)
    Q_PROPERTY(MotionCurve selection READ selection NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve hover READ hover CONSTANT FINAL)
    Q_PROPERTY(MotionTransition content READ content NOTIFY changed FINAL)
    Q_PROPERTY(MotionTransition exit READ exit NOTIFY changed FINAL)
public:
    // `accessibility` (which outlives the kit) says whether motion is reduced;
    // `slowMotion` is the launch option's factor; `defaults` hold "corvel.speed".
    Motion(const A11yState& accessibility, double slowMotion, Defaults* defaults, QObject* parent = nullptr);

    static Motion* create(QQmlEngine*, QJSEngine* engine);

    // The user defaults holding "corvel.speed"; none means speed 1.
    void setDefaults(Defaults* defaults);

    bool forceReduce() const;
    double debugSlow() const { return m_slowMotion; }
    double speed() const;
    double factor() const;
    bool reduced() const;

    MotionRules::Curve curve(MotionRules::Token token) const;
    // `seconds` scaled by the factor, in whole milliseconds.
    Q_INVOKABLE int ms(double seconds) const;

    MotionCurve snappy() const { return token(MotionRules::Token::snappy); }
    MotionCurve open() const { return token(MotionRules::Token::open); }
    MotionCurve morph() const { return token(MotionRules::Token::morph); }
    MotionCurve collapse() const { return token(MotionRules::Token::collapse); }
    MotionCurve peek() const { return token(MotionRules::Token::peek); }
    MotionCurve split() const { return token(MotionRules::Token::split); }
    MotionCurve press() const { return token(MotionRules::Token::press); }
    MotionCurve selection() const { return token(MotionRules::Token::selection); }
    MotionCurve hover() const { return token(MotionRules::Token::hover); }
    MotionTransition content() const;
    MotionTransition exit() const;

Q_SIGNALS:
    void changed();

private:
    MotionCurve token(MotionRules::Token t) const { return MotionCurve::from(curve(t)); }

    const A11yState& m_accessibility;
    double m_slowMotion;
    QPointer<Defaults> m_defaults;
};
