#pragma once

#include "Modules/Agents/AgentAlert.h"

#include <CorvelCore/AgentSession.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// The coding-agent sessions the panel shows and their pending alert. The
// session list and the alert are fields only for now (the hook socket fills
// them with the agents feature); the derived values below are computed.
class AgentsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QList<corvel::AgentSession> sessions READ sessions WRITE setSessions NOTIFY sessionsChanged FINAL)
    Q_PROPERTY(std::optional<AgentAlert> alert READ alert WRITE setAlert NOTIFY alertChanged FINAL)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY sessionsChanged FINAL)
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY sessionsChanged FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY accentColorChanged FINAL)
public:
    explicit AgentsState(QObject* parent = nullptr);

    QList<corvel::AgentSession> sessions() const { return m_sessions; }
    void setSessions(const QList<corvel::AgentSession>& sessions);

    std::optional<AgentAlert> alert() const { return m_alert; }
    void setAlert(const std::optional<AgentAlert>& alert);
    void dismissAlert() { setAlert(std::nullopt); }

    using TimePoint = std::chrono::system_clock::time_point;
    // Demonstration sessions at `now`: Claude Code at work and Codex done; with
    // `alert`, the matching demonstration alert too.
    void loadDemo(std::optional<AgentAlertKind> alert, TimePoint now = std::chrono::system_clock::now());
    // One working session of the agent `source` ("claude", "codex", ...).
    void loadSingleDemo(const QString& source, TimePoint now = std::chrono::system_clock::now());
    // A demonstration alert: an agent waiting for input (true) or finished.
    void showDemoAlert(bool needsInput);

    // Asks for the terminal of the alert's session to come to the front.
    void showTerminal(const AgentAlert& alert) { Q_EMIT terminalRequested(alert.sessionID.value_or(QString())); }

    // Some session is working or waiting for input.
    bool isBusy() const;
    // Some session waits for input.
    bool needsAttention() const;
    // The session waiting for input, else the first working one, else the first.
    std::optional<corvel::AgentSession> primary() const;
    // Orange for input, green for finished (the alert's kind first, else the
    // primary session's status); accent while working; grey otherwise.
    QColor accentColor() const;

Q_SIGNALS:
    void sessionsChanged();
    void alertChanged();
    void terminalRequested(const QString& sessionID);
    void accentColorChanged();

private:
    QList<corvel::AgentSession> m_sessions;
    std::optional<AgentAlert> m_alert;
};
