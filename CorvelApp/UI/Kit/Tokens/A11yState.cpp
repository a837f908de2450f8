/*
 * Keeps three accessibility flags that mirror a followed AccessibilitySettings. refresh recomputes
 * all of them whenever that source changes or is destroyed. Each setter emits only when its flag
 * actually flips, so refresh can run often without waking bound views.
 */
#include "UI/Kit/Tokens/A11yState.h"

#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/KitServices.h"

#include <QJSEngine>

A11yState::A11yState(bool forceReduce, QObject* parent) : QObject(parent), m_forceReduce(forceReduce)
{
    refresh();
}

A11yState* A11yState::create(QQmlEngine*, QJSEngine* engine)
{
    // QML receives the kit's existing instance, not a new one. C++ ownership stops the script
    // engine from deleting it.
    A11yState* state = &KitServices::of(engine).accessibility();
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void A11yState::follow(AccessibilitySettings* settings)
{
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (settings) {
        connect(settings, &AccessibilitySettings::changed, this, &A11yState::refresh);
        connect(settings, &QObject::destroyed, this, &A11yState::refresh);
    }
    refresh();
}

void A11yState::refresh()
{
    const AccessibilitySettings* s = m_settings.data();
    // The launch option wins: with forceReduce set, reduce motion stays true even with no source.
    // The other two flags are true only while a source reports them.
    setReduceMotion(m_forceReduce || (s && s->reduceMotion()));
    setIncreaseContrast(s && s->increaseContrast());
    setReduceTransparency(s && s->reduceTransparency());
}

void A11yState::setReduceMotion(bool value)
{
    if (m_reduceMotion == value)
        return;
    m_reduceMotion = value;
    Q_EMIT reduceMotionChanged();
}

void A11yState::setIncreaseContrast(bool value)
{
    if (m_increaseContrast == value)
        return;
    m_increaseContrast = value;
    Q_EMIT increaseContrastChanged();
}

void A11yState::setReduceTransparency(bool value)
{
    if (m_reduceTransparency == value)
        return;
    m_reduceTransparency = value;
    Q_EMIT reduceTransparencyChanged();
}
