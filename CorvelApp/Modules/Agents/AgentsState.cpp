#include "Modules/Agents/AgentsState.h"

#include "Base/PanelColors.h"
#include "Base/Published.h"

#include <algorithm>

using corvel::AgentSession;
using corvel::AgentStatus;

AgentsState::AgentsState(QObject* parent) : QObject(parent) {}

namespace {

AgentSession demoSession(const char* id, const std::string& source, const char* cwd, AgentStatus status,
                         const char* tool, const char* detail, AgentsState::TimePoint started,
                         AgentsState::TimePoint updated)
{
    AgentSession session;
    session.id = id;
    session.source = source;
    session.cwd = cwd;
    session.status = status;
    session.tool = tool;
    session.detail = detail;
    session.startedAt = started;
    session.updatedAt = updated;
    return session;
}

} // namespace

void AgentsState::loadDemo(std::optional<AgentAlertKind> alert, TimePoint now)
{
    using namespace std::chrono_literals;
    setSessions({demoSession("a", "claude", "/home/demo/ferrolin-web", AgentStatus::working, "Edit", "src/App.tsx",
                             now - 3min, now - 5s),
                 demoSession("c", "codex", "/home/demo/passkey-app", AgentStatus::done, "", "", now - 20min,
                             now - 2min)});
    if (alert)
        showDemoAlert(*alert == AgentAlertKind::needsInput);
}

void AgentsState::loadSingleDemo(const QString& source, TimePoint now)
{
    using namespace std::chrono_literals;
    setSessions({demoSession("a", source.toStdString(), "/home/demo/ferrolin-web", AgentStatus::working, "Edit",
                             "src/App.tsx", now - 3min, now - 5s)});
}

void AgentsState::showDemoAlert(bool needsInput)
{
    AgentAlert alert;
    alert.kind = needsInput ? AgentAlertKind::needsInput : AgentAlertKind::finished;
    alert.title = needsInput ? QStringLiteral("Claude Code needs you") : QStringLiteral("Claude Code finished");
    alert.subtitle = needsInput ? QStringLiteral("ferrolin-web \u00B7 Allow Claude to run npm test?")
                                : QStringLiteral("passkey-app \u00B7 Added the vault export screen and its tests.");
    alert.sessionID = needsInput ? QStringLiteral("b") : QStringLiteral("c");
    setAlert(alert);
}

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
