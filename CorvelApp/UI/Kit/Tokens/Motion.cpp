/*
 * Gives QML the pure MotionRules functions, each fed the current factor and reduced-motion state.
 * Every curve and transition property is recomputed on each read. The single changed signal fires
 * when A11yState's reduced motion changes, when the speed key changes, and when the defaults
 * source is swapped.
 */
#include "UI/Kit/Tokens/Motion.h"

#include "Base/Defaults.h"
#include "Base/MotionFactor.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/A11yState.h"

#include <QJSEngine>

#include <cmath>

Motion::Motion(const A11yState& accessibility, double slowMotion, Defaults* defaults, QObject* parent)
    : QObject(parent), m_accessibility(accessibility), m_slowMotion(slowMotion)
{
    connect(&accessibility, &A11yState::reduceMotionChanged, this, &Motion::changed);
    setDefaults(defaults);
}

Motion* Motion::create(QQmlEngine*, QJSEngine* engine)
{
    Motion* motion = &KitServices::of(engine).motion();
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}

void Motion::setDefaults(Defaults* defaults)
{
    if (m_defaults == defaults)
        return;
    if (m_defaults)
        disconnect(m_defaults, nullptr, this, nullptr);
    m_defaults = defaults;
    if (defaults) {
        connect(defaults, &Defaults::changed, this, [this](const QString& key) {
            // Other keys are ignored, so unrelated settings do not make every bound animation
            // property re-read.
            if (key == MotionFactor::speedKey)
                Q_EMIT changed();
        });
    }
    // This emits even when the new source is null, which covers the drop back to speed 1.
    Q_EMIT changed();
}

bool Motion::forceReduce() const
{
    return m_accessibility.forceReduce();
}

double Motion::speed() const
{
    return MotionFactor::speed(m_defaults);
}

double Motion::factor() const
{
    return MotionFactor::factor(m_slowMotion, m_defaults);
}

bool Motion::reduced() const
{
    return m_accessibility.reduceMotion();
}

MotionRules::Curve Motion::curve(MotionRules::Token t) const
{
    return MotionRules::curve(t, factor(), reduced());
}

int Motion::ms(double seconds) const
{
    // For example, 0.3 s at factor 2 gives 600 ms. lround rounds halves away from zero.
    return static_cast<int>(std::lround(seconds * factor() * 1000.0));
}

MotionTransition Motion::content() const
{
    return MotionTransition::from(MotionRules::content(factor(), reduced()));
}

MotionTransition Motion::exit() const
{
    return MotionTransition::from(MotionRules::exit(factor(), reduced()));
}
