#include "UI/Kit/Tokens/Motion.h"

#include "Base/MotionFactor.h"

#include "UI/Kit/Tokens/A11yState.h"

#include "Base/Defaults.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <cmath>
#include <cstdlib>

namespace {

std::vector<std::string>& launchArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

const QString speedKey = QStringLiteral("corvel.speed");

} // namespace

void Motion::setLaunchArguments(std::vector<std::string> arguments)
{
    launchArguments() = std::move(arguments);
}

bool Motion::forceReduce()
{
    static const bool value = MotionRules::forceReduce(launchArguments());
    return value;
}

double Motion::debugSlow()
{
    return MotionFactor::debugSlow();
}

Motion::Motion()
{
    connect(&A11yState::shared(), &A11yState::reduceMotionChanged, this, &Motion::changed);
}

Motion& Motion::shared()
{
    static Motion* instance = new Motion();
    return *instance;
}

Motion* Motion::create(QQmlEngine*, QJSEngine*)
{
    Motion* m = &shared();
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    return m;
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
            if (key == speedKey)
                Q_EMIT changed();
        });
    }
    Q_EMIT changed();
}

double Motion::speed() const
{
    return MotionFactor::speed(m_defaults);
}

double Motion::factor() const
{
    return debugSlow() * speed();
}

bool Motion::reduced() const
{
    return A11yState::shared().reduceMotion();
}

MotionRules::Curve Motion::curve(MotionRules::Token t) const
{
    return MotionRules::curve(t, factor(), reduced());
}

int Motion::ms(double seconds) const
{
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
