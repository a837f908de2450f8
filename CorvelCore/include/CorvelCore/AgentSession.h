#pragma once

#include "CorvelCore/AgentRegistry.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

using SysTime = std::chrono::system_clock::time_point;

enum class AgentStatus { idle, working, needsInput, done };

std::string_view rawValue(AgentStatus status);
std::optional<AgentStatus> agentStatusFromRaw(std::string_view raw);

// One coding-agent session as the panel shows it.
struct AgentSession {
    std::string id;
    std::string source; // raw value of the session's AgentKind
    std::string cwd;
    AgentStatus status = AgentStatus::idle;
    std::optional<std::string> tool;
    std::optional<std::string> detail;
    std::optional<std::string> message;
    SysTime startedAt;
    SysTime updatedAt;
    std::optional<std::string> origin;
    std::vector<std::string> recent; // latest activity lines, oldest first, at most 4

    AgentKind kind() const;
    // The working folder's own name; "Session" without one.
    std::string project() const;

    friend bool operator==(const AgentSession&, const AgentSession&) = default;
};

// The status change one handled event caused; `from` is empty for a new session.
struct AgentTransition {
    std::string sessionID;
    std::optional<AgentStatus> from;
    AgentStatus to = AgentStatus::idle;

    friend bool operator==(const AgentTransition&, const AgentTransition&) = default;
};

} // namespace corvel
