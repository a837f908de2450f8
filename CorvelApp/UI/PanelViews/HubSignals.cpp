/*
 * Gives every QML engine the same lazily created instance, marked C++-owned so no engine deletes
 * it; add counts requests and notifies.
 */
#include "UI/PanelViews/HubSignals.h"

#include <QJSEngine>

HubSignals& HubSignals::shared()
{
    static HubSignals* instance = new HubSignals();
    return *instance;
}

HubSignals* HubSignals::create(QQmlEngine*, QJSEngine*)
{
    HubSignals* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void HubSignals::add()
{
    ++m_addTick;
    Q_EMIT addTickChanged();
}
