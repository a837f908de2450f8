#include "Modules/Agents/AgentsState.h"

#include "Base/PanelColors.h"
#include "Base/Published.h"

#include <algorithm>

using corvel::AgentSession;
using corvel::AgentStatus;

AgentsState::AgentsState(QObject* parent) : QObject(parent) {}

void AgentsState::setSessions(const QList<AgentSession>& sessions)
{
    if (!assignIfChanged(m_sessions, sessions))
        return;
    Q_EMIT sessionsChanged();
    Q_EMIT accentColorChanged();
}

void AgentsState::setAlert(const std::optional<AgentAlert>& alert)
{
    if (!assignIfChanged(m_alert, alert))
        return;
    Q_EMIT alertChanged();
    Q_EMIT accentColorChanged();
}

bool AgentsState::isBusy() const
{
    return std::any_of(m_sessions.begin(), m_sessions.end(), [](const AgentSession& s) {
        return s.status == AgentStatus::working || s.status == AgentStatus::needsInput;
    });
}

bool AgentsState::needsAttention() const
{
    return std::any_of(m_sessions.begin(), m_sessions.end(),
                       [](const AgentSession& s) { return s.status == AgentStatus::needsInput; });
}

std::optional<AgentSession> AgentsState::primary() const
{
    for (AgentStatus wanted : {AgentStatus::needsInput, AgentStatus::working})
        for (const AgentSession& session : m_sessions)
            if (session.status == wanted)
                return session;
    if (m_sessions.isEmpty())
        return std::nullopt;
    return m_sessions.first();
}

QColor AgentsState::accentColor() const
{
    if (m_alert)
        return m_alert->kind == AgentAlertKind::needsInput ? PanelColors::orange() : PanelColors::green();
    const std::optional<AgentSession> session = primary();
    if (!session)
        return PanelColors::gray();
    switch (session->status) {
    case AgentStatus::needsInput:
        return PanelColors::orange();
    case AgentStatus::done:
        return PanelColors::green();
    case AgentStatus::working:
        return PanelColors::accent();
    case AgentStatus::idle:
        break;
    }
    return PanelColors::gray();
}
