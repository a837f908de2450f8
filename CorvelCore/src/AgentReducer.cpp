#include "CorvelCore/AgentReducer.h"

#include "CorvelCore/AgentEventDecoder.h"
#include "CorvelCore/Text.h"

#include <algorithm>

namespace corvel::AgentReducer {

namespace {

using JsonText::string;

const Json* objectMember(const Json& event, std::string_view key)
{
    const auto it = event.find(key);
    return it != event.end() && it->is_object() ? &*it : nullptr;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options)
{
    return std::find(options.begin(), options.end(), value) != options.end();
}

double secondsBetween(SysTime earlier, SysTime later)
{
    return std::chrono::duration<double>(later - earlier).count();
}

} // namespace

std::optional<std::string> clip(const std::optional<std::string>& text, std::size_t limit)
{
    if (!text)
        return std::nullopt;
    std::string joined;
    for (const std::string& piece : Text::splitWhitespace(*text)) {
        if (!joined.empty())
            joined.push_back(' ');
        joined += piece;
    }
    if (joined.empty())
        return std::nullopt;
    if (Text::graphemeCount(joined) > limit)
        return Text::graphemePrefix(joined, limit >= 3 ? limit - 3 : 0) + "...";
    return joined;
}

std::optional<std::string> describe(const std::optional<std::string>& tool, const Json* input)
{
    if (!tool)
        return std::nullopt;
    const Json empty = Json::object();
    const Json& in = input != nullptr && input->is_object() ? *input : empty;
    const std::string& t = *tool;

    if (t == "Bash") {
        if (auto description = string(in, "description"))
            return clip(description, 60);
        return clip(string(in, "command"), 60);
    }
    if (isOneOf(t, {"Read", "Edit", "Write", "MultiEdit"})) {
        if (auto path = string(in, "file_path"))
            return Text::lastPathComponent(*path);
        return std::nullopt;
    }
    if (t == "NotebookEdit") {
        if (auto path = string(in, "notebook_path"))
            return Text::lastPathComponent(*path);
        return std::nullopt;
    }
    if (isOneOf(t, {"Grep", "Glob"}))
        return clip(string(in, "pattern"), 50);
    if (t == "WebFetch")
        return clip(string(in, "url"), 60);
    if (t == "WebSearch")
        return clip(string(in, "query"), 60);
    if (isOneOf(t, {"Task", "Agent"}))
        return clip(string(in, "description"), 60);
    return std::nullopt;
}

std::optional<std::string> activity(const std::optional<std::string>& tool, const std::optional<std::string>& detail)
{
    if (!tool)
        return std::nullopt;
    const std::string suffix = detail ? " " + *detail : std::string();
    const std::string& t = *tool;
    if (t == "Bash")
        return detail ? "Ran: " + *detail : std::string("Ran a command");
    if (isOneOf(t, {"Edit", "Write", "MultiEdit", "NotebookEdit"}))
        return "Edited" + suffix;
    if (t == "Read")
        return "Read" + suffix;
    if (isOneOf(t, {"Grep", "Glob"}))
        return "Searched" + suffix;
    if (isOneOf(t, {"WebFetch", "WebSearch"}))
        return "Browsed" + suffix;
    if (isOneOf(t, {"Task", "Agent"}))
        return "Delegated" + suffix;
    return t + suffix;
}

std::optional<AgentTransition> apply(std::string_view source, const Json& payload,
                                     const std::optional<std::string>& origin, AgentSessions& sessions, SysTime now)
{
    const auto normalized = AgentEventDecoder::normalize(source, payload);
    if (!normalized || !normalized->is_object())
        return std::nullopt;
    const Json& event = *normalized;
    const AgentKind kind = resolveAgentKind(source, origin);

    const auto name = string(event, "hook_event_name");
    if (!name)
        return std::nullopt;
    const auto sessionID = string(event, "session_id");
    if (!sessionID || sessionID->empty())
        return std::nullopt;

    if (*name == "SessionEnd") {
        sessions.erase(*sessionID);
        return std::nullopt;
    }

    const auto previous = sessions.find(*sessionID);
    std::optional<AgentStatus> from;
    AgentSession session;
    if (previous != sessions.end()) {
        session = previous->second;
        from = session.status;
    } else {
        session.id = *sessionID;
        session.status = AgentStatus::idle;
        session.startedAt = now;
        session.updatedAt = now;
    }

    if (auto cwd = string(event, "cwd"); cwd && !cwd->empty())
        session.cwd = *cwd;
    if (origin && !origin->empty())
        session.origin = origin;
    session.source = std::string(rawValue(kind));
    session.updatedAt = now;

    if (*name == "SessionStart") {
        // Nothing beyond the common updates.
    } else if (*name == "UserPromptSubmit") {
        session.status = AgentStatus::working;
        session.startedAt = now;
        session.tool.reset();
        session.message.reset();
        session.recent.clear();
        session.detail = clip(string(event, "prompt"), 80);
    } else if (*name == "PreToolUse" || *name == "PostToolUse") {
        session.status = AgentStatus::working;
        session.tool = string(event, "tool_name");
        session.detail = describe(session.tool, objectMember(event, "tool_input"));
        if (*name == "PreToolUse") {
            auto line = activity(session.tool, session.detail);
            if (line && (session.recent.empty() || session.recent.back() != *line)) {
                session.recent.push_back(std::move(*line));
                if (session.recent.size() > maxRecent)
                    session.recent.erase(session.recent.begin(),
                                         session.recent.end() - static_cast<std::ptrdiff_t>(maxRecent));
            }
        }
    } else if (*name == "Notification") {
        const auto raw = string(event, "message");
        session.message = clip(raw, 140);
        const std::string type = string(event, "notification_type").value_or("");
        if (std::find(needsInputTypes.begin(), needsInputTypes.end(), type) != needsInputTypes.end())
            session.status = AgentStatus::needsInput;
        else if (type.empty() && raw && Text::containsFolded(*raw, "permission"))
            session.status = AgentStatus::needsInput;
    } else if (*name == "Stop") {
        session.status = AgentStatus::done;
        session.tool.reset();
        if (auto last = clip(string(event, "last_assistant_message"), 140))
            session.message = std::move(last);
        else if (from != AgentStatus::done)
            // What the run said before it ended (a question since answered, a
            // notice) is not how it finished; a repeated Stop keeps its text.
            session.message.reset();
    } else {
        return std::nullopt;
    }

    AgentTransition transition{*sessionID, from, session.status};
    sessions.insert_or_assign(*sessionID, std::move(session));
    return transition;
}

std::chrono::seconds quietLimit(AgentStatus status)
{
    switch (status) {
    case AgentStatus::working:
        return std::chrono::seconds(900);
    case AgentStatus::needsInput:
        return std::chrono::seconds(1800);
    case AgentStatus::idle:
    case AgentStatus::done:
        break;
    }
    return std::chrono::seconds(7200);
}

void prune(AgentSessions& sessions, SysTime now)
{
    for (auto it = sessions.begin(); it != sessions.end();) {
        AgentSession& session = it->second;
        const double quiet = secondsBetween(session.updatedAt, now);
        const double limit = double(quietLimit(session.status).count());
        switch (session.status) {
        case AgentStatus::working:
        case AgentStatus::needsInput:
            if (quiet > limit)
                session.status = AgentStatus::idle;
            break;
        case AgentStatus::idle:
        case AgentStatus::done:
            if (quiet > limit) {
                it = sessions.erase(it);
                continue;
            }
            break;
        }
        ++it;
    }
}

std::optional<SysTime> nextPrune(const AgentSessions& sessions)
{
    std::optional<SysTime> next;
    for (const auto& [id, session] : sessions) {
        // The limits compare strictly: a session changes just after its limit.
        const SysTime due = session.updatedAt + quietLimit(session.status) + std::chrono::milliseconds(1);
        if (!next || due < *next)
            next = due;
    }
    return next;
}

} // namespace corvel::AgentReducer
