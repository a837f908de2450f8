#pragma once

#include <CorvelCore/AgentRegistry.h>

#include <QString>

#include <optional>

// Whether the hook helper is connected to an agent.
struct AgentConnection {
    enum class State { failed, unknown, connected, notConnected };

    State state = State::unknown;
    QString message; // why an install or removal failed; empty otherwise

    static AgentConnection failed(QString message) { return {State::failed, std::move(message)}; }
    static AgentConnection of(State state) { return {state, {}}; }

    // "connected", "notConnected", "unknown", or failed("<message>").
    QString text() const;

    friend bool operator==(const AgentConnection&, const AgentConnection&) = default;
};

// One coding agent found on this machine (at most one per kind).
struct AgentTool {
    corvel::AgentKind kind = corvel::AgentKind::claude;
    bool installed = true;
    bool running = false;
    std::optional<QString> appURL;  // the agent's desktop entry, when detection found one
    std::optional<QString> iconURL; // the desktop entry whose icon stands for the agent
    std::optional<QString> evidence;
    // Nothing when the agent takes no hooks: it is shown by presence only.
    std::optional<AgentConnection> connection;

    friend bool operator==(const AgentTool&, const AgentTool&) = default;
};
