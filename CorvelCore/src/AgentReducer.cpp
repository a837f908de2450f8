/*
 * Turns hook payloads into per-session status and keeps that table current. read normalizes a
 * payload through AgentEventDecoder, requires a name and session id, bounds the id, cwd and
 * origin, and classifies the event into a Step with clipped display text. fold merges that event
 * into the AgentSessions map and reports the status change as an AgentTransition, and apply chains
 * the two. prune, limit and nextPrune keep the map small over time: quiet sessions fall to idle or
 * are removed, the least recent are evicted past a count, and nextPrune gives the earliest time
 * prune would change anything.
 */
#include "CorvelCore/AgentReducer.h"

#include "CorvelCore/AgentEventDecoder.h"
#include "CorvelCore/Text.h"

#include <algorithm>
#include <vector>

#include <openssl/sha.h>

namespace corvel::AgentReducer {

namespace {

using JsonText::string;

// Only an object member counts, so a tool_input that is a string or an array reads as no input.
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

// A session id short enough to keep: one past the limit keeps its start and
// gains a digest of the whole, so two long ids that begin alike stay two sessions.
std::string boundedID(std::string id)
{
    // Ids of at most maxIDBytes pass through untouched. A longer id becomes a UTF-8-safe prefix of
    // maxIDBytes minus 33 bytes, a tilde, and 32 hex digits from the first 16 digest bytes, so the
    // total is at most maxIDBytes. This relies on maxIDBytes being at least 33.
    if (id.size() <= maxIDBytes)
        return id;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    ::SHA256(reinterpret_cast<const unsigned char*>(id.data()), id.size(), digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string bounded = Text::utf8Prefix(id, maxIDBytes - 33);
    bounded += '~';
    for (std::size_t i = 0; i < 16; ++i) {
        // Each byte becomes two lowercase hex digits, high nibble first.
        bounded += hex[digest[i] >> 4];
        bounded += hex[digest[i] & 0xF];
    }
    return bounded;
}

} // namespace

// Rejoins the whitespace-separated pieces with single spaces and returns nothing for missing or
// blank text. Length is counted in graphemes: past the limit, it keeps limit minus 3 graphemes
// plus three dots, e.g. a 100-grapheme prompt at limit 80 becomes 77 graphemes and "...". Below a
// limit of 3, only the dots remain.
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

// Picks the one input field that best names what the tool is doing, keyed by the shared tool name.
// Bash prefers its description over the raw command, file tools show only the last path component,
// and unknown tools give nothing.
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
            return clip(Text::lastPathComponent(*path), 60);
        return std::nullopt;
    }
    if (t == "NotebookEdit") {
        if (auto path = string(in, "notebook_path"))
            return clip(Text::lastPathComponent(*path), 60);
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

// Builds the line kept in a session's recent list. For example, Edit with detail main.cpp gives
// "Edited main.cpp", and Bash with detail ls gives "Ran: ls". An unknown tool name is used as the
// verb itself.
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

// Returns nothing for events the reducer ignores: a payload the translator rejects, a non-object
// result, a missing name, a missing or empty session id, or a name outside the seven handled here.
std::optional<AgentEvent> read(std::string_view source, const Json& payload,
                               const std::optional<std::string>& origin)
{
    using Step = AgentEvent::Step;
    const auto normalized = AgentEventDecoder::normalize(source, payload);
    if (!normalized || !normalized->is_object())
        return std::nullopt;
    const Json& event = *normalized;

    const auto name = string(event, "hook_event_name");
    if (!name)
        return std::nullopt;
    auto sessionID = string(event, "session_id");
    if (!sessionID || sessionID->empty())
        return std::nullopt;

    AgentEvent read;
    // The kind comes from the source word and the origin, not from the payload, so a copilot event
    // is split by where it came from.
    read.kind = resolveAgentKind(source, origin);
    read.sessionID = boundedID(std::move(*sessionID));
    if (auto cwd = string(event, "cwd"); cwd && !cwd->empty())
        read.cwd = Text::utf8Prefix(*cwd, maxPathBytes);
    if (origin && !origin->empty())
        read.origin = Text::utf8Prefix(*origin, maxOriginBytes);

    if (*name == "SessionEnd") {
        read.step = Step::sessionEnd;
    } else if (*name == "SessionStart") {
        read.step = Step::sessionStart;
    } else if (*name == "UserPromptSubmit") {
        read.step = Step::promptSubmitted;
        read.detail = clip(string(event, "prompt"), 80);
    } else if (*name == "PreToolUse" || *name == "PostToolUse") {
        // describe receives the raw tool name before clip touches it, so the describe table still
        // matches.
        read.step = *name == "PreToolUse" ? Step::beforeTool : Step::afterTool;
        const std::optional<std::string> tool = string(event, "tool_name");
        read.detail = describe(tool, objectMember(event, "tool_input"));
        read.tool = clip(tool, toolLimit);
    } else if (*name == "Notification") {
        read.step = Step::notification;
        const auto raw = string(event, "message");
        read.message = clip(raw, 140);
        const std::string type = string(event, "notification_type").value_or("");
        // Input is needed when the type is one of needsInputTypes, or when no type is given and
        // the unclipped message mentions permission. The raw text is searched because clipping to
        // 140 graphemes could cut that word off.
        read.asksForInput =
            std::find(needsInputTypes.begin(), needsInputTypes.end(), type) != needsInputTypes.end() ||
            (type.empty() && raw && Text::containsFolded(*raw, "permission"));
    } else if (*name == "Stop") {
        read.step = Step::stop;
        read.message = clip(string(event, "last_assistant_message"), 140);
    } else {
        return std::nullopt;
    }
    return read;
}

// A session end removes the session and reports no transition, even for an unknown id. Every other
// step starts from a copy of the stored session, or a new idle one stamped now, applies the event
// and stores the result back. from is empty for a new session, so callers can tell a first event
// from a status change.
std::optional<AgentTransition> fold(const AgentEvent& event, AgentSessions& sessions, SysTime now)
{
    using Step = AgentEvent::Step;
    if (event.step == Step::sessionEnd) {
        sessions.erase(event.sessionID);
        return std::nullopt;
    }

    const auto previous = sessions.find(event.sessionID);
    std::optional<AgentStatus> from;
    AgentSession session;
    if (previous != sessions.end()) {
        session = previous->second;
        from = session.status;
    } else {
        session.id = event.sessionID;
        session.status = AgentStatus::idle;
        session.startedAt = now;
        session.updatedAt = now;
    }

    if (event.cwd)
        session.cwd = *event.cwd;
    if (event.origin)
        session.origin = event.origin;
    // source is rewritten on every event, so a session carries the kind of its latest event.
    session.source = std::string(rawValue(event.kind));
    session.updatedAt = now;

    switch (event.step) {
    case Step::sessionStart:
    case Step::sessionEnd:
        // Nothing beyond the common updates.
        break;
    // A new prompt starts a new run: the start time, tool, message and recent list are reset, and
    // the clipped prompt becomes the detail.
    case Step::promptSubmitted:
        session.status = AgentStatus::working;
        session.startedAt = now;
        session.tool.reset();
        session.message.reset();
        session.recent.clear();
        session.detail = event.detail;
        break;
    case Step::beforeTool:
    case Step::afterTool:
        session.status = AgentStatus::working;
        session.tool = event.tool;
        session.detail = event.detail;
        // Only beforeTool adds to recent. A line equal to the last one is skipped, and the list
        // keeps the newest maxRecent lines by dropping from the front.
        if (event.step == Step::beforeTool) {
            auto line = activity(session.tool, session.detail);
            if (line && (session.recent.empty() || session.recent.back() != *line)) {
                session.recent.push_back(std::move(*line));
                if (session.recent.size() > maxRecent)
                    session.recent.erase(session.recent.begin(),
                                         session.recent.end() - static_cast<std::ptrdiff_t>(maxRecent));
            }
        }
        break;
    case Step::notification:
        session.message = event.message;
        // A notification that does not ask for input still replaces the message but leaves the
        // status alone.
        if (event.asksForInput)
            session.status = AgentStatus::needsInput;
        break;
    case Step::stop:
        // The tool is cleared, but the detail and recent list are kept.
        session.status = AgentStatus::done;
        session.tool.reset();
        if (event.message)
            session.message = event.message;
        else if (from != AgentStatus::done)
            // What the run said before it ended (a question since answered, a
            // notice) is not how it finished; a repeated Stop keeps its text.
            session.message.reset();
        break;
    }

    AgentTransition transition{event.sessionID, from, session.status};
    sessions.insert_or_assign(event.sessionID, std::move(session));
    return transition;
}

std::optional<AgentTransition> apply(std::string_view source, const Json& payload,
                                     const std::optional<std::string>& origin, AgentSessions& sessions,
                                     SysTime now)
{
    const std::optional<AgentEvent> event = read(source, payload, origin);
    if (!event)
        return std::nullopt;
    return fold(*event, sessions, now);
}

// The quiet time each status tolerates: 15 minutes while working, 30 while waiting for input, and
// 2 hours when idle or done.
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

// A working or waiting session past its limit falls back to idle without touching updatedAt, so
// the idle limit counts from the same last update. Idle and done sessions past their limit are
// removed. For example, a working session last updated at t becomes idle after t+900 s and is
// removed after t+7200 s.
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
                // erase returns the next iterator, so the loop continues without incrementing.
                it = sessions.erase(it);
                continue;
            }
            break;
        }
        ++it;
    }
}

// Evicts the least recently updated sessions until at most most remain, and returns how many were
// removed. Ties in updatedAt evict the smaller id first, so the choice is deterministic.
std::size_t limit(AgentSessions& sessions, std::size_t most)
{
    if (sessions.size() <= most)
        return 0;
    const std::size_t excess = sessions.size() - most;
    // One pass that sets the least recent apart, whatever the excess: a flood
    // of new sessions costs the same per batch however many came before.
    std::vector<AgentSessions::iterator> order;
    order.reserve(sessions.size());
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
        order.push_back(it);
    const auto lessRecent = [](AgentSessions::iterator a, AgentSessions::iterator b) {
        if (a->second.updatedAt != b->second.updatedAt)
            return a->second.updatedAt < b->second.updatedAt;
        return a->first < b->first;
    };
    const auto cut = order.begin() + static_cast<std::ptrdiff_t>(excess);
    // nth_element places the excess least recent iterators before cut in no particular order,
    // which is all eviction needs.
    std::nth_element(order.begin(), cut, order.end(), lessRecent);
    for (auto it = order.begin(); it != cut; ++it)
        sessions.erase(*it);
    return excess;
}

std::optional<SysTime> nextPrune(const AgentSessions& sessions)
{
    // Returns nothing for an empty map; otherwise, the earliest moment some session's quiet time
    // exceeds its limit.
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
