/*
 * Converts an agent status to and from its raw text, and derives a session's kind and a short
 * project label from its source and working folder.
 */
#include "CorvelCore/AgentSession.h"

#include "CorvelCore/AgentReducer.h"
#include "CorvelCore/Text.h"

#include <array>

namespace corvel {

namespace {
// Indexed by the enum's integer value in both directions, so the order here must follow
// AgentStatus.
constexpr std::array<std::string_view, 4> statusRaw{"idle", "working", "needsInput", "done"};
} // namespace

std::string_view rawValue(AgentStatus status) { return statusRaw[static_cast<std::size_t>(status)]; }

std::optional<AgentStatus> agentStatusFromRaw(std::string_view raw)
{
    for (std::size_t i = 0; i < statusRaw.size(); ++i) {
        if (statusRaw[i] == raw)
            return static_cast<AgentStatus>(i);
    }
    return std::nullopt;
}

// A source that names no known kind falls back to claude.
AgentKind AgentSession::kind() const { return agentKindFromRaw(source).value_or(AgentKind::claude); }

std::string AgentSession::project() const
{
    const std::string last = Text::lastPathComponent(cwd);
    if (last.empty() || last == "/")
        return "Session";
    return AgentReducer::clip(last, AgentReducer::projectLimit).value_or("Session");
}

} // namespace corvel
