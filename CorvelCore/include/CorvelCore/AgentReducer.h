#pragma once

#include "CorvelCore/AgentSession.h"
#include "CorvelCore/Json.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

using AgentSessions = std::map<std::string, AgentSession>;

// What the reducer takes of one hook event: the agent's payload brought into
// the common form and cut down to the short texts a session keeps. It is made
// without the sessions, so the costly part (reading a payload of up to a
// megabyte, clipping its texts) can run on any thread.
struct AgentEvent {
    enum class Step { sessionStart, sessionEnd, promptSubmitted, beforeTool, afterTool, notification, stop };

    Step step = Step::sessionStart;
    AgentKind kind = AgentKind::claude;
    std::string sessionID;             // never empty
    std::optional<std::string> cwd;    // never empty
    std::optional<std::string> origin; // never empty
    std::optional<std::string> tool;   // the tool steps' tool name
    // The prompt, clipped; for the tool steps what the tool works on.
    std::optional<std::string> detail;
    // A notification's text, or the closing text of a stop; clipped.
    std::optional<std::string> message;
    bool asksForInput = false; // a notification that waits for the user

    friend bool operator==(const AgentEvent&, const AgentEvent&) = default;
};

// The pure rule that folds hook events into agent sessions. The caller owns
// the sessions, passes the time and serialises calls to fold and apply.
namespace AgentReducer {

inline constexpr std::array<std::string_view, 4> needsInputTypes{
    "permission_prompt", "elicitation_dialog", "elicitation_url_dialog", "agent_needs_input"};

inline constexpr std::size_t maxRecent = 4;

// The most live sessions kept: far more than anyone runs, so only a runaway
// sender (a script calling the hook tool with a fresh session each time) meets it.
inline constexpr std::size_t maxSessions = 500;

// The most a session keeps of each text a hook event brings, so that the
// longest events (a line may be a megabyte) cost a session a few kilobytes:
// a working folder up to the system's own path limit, cut between
// characters; the origin (an application id) up to the longest D-Bus name;
// a session id past maxIDBytes becomes its first part and a digest of the
// whole, so distinct sessions stay apart; a tool's name clipped as the views show it.
inline constexpr std::size_t maxPathBytes = 4096;
inline constexpr std::size_t maxOriginBytes = 255;
inline constexpr std::size_t maxIDBytes = 128;
inline constexpr std::size_t toolLimit = 60;
// The project name shown for a working folder, in characters.
inline constexpr std::size_t projectLimit = 60;

// The event of one hook payload; nothing for an event that changes no session
// (an unknown name, no session id). Every text kept is bounded (see above).
// Touches no shared state.
std::optional<AgentEvent> read(std::string_view source, const Json& payload,
                               const std::optional<std::string>& origin);

// Folds one event into the sessions; the status change it caused, if any.
std::optional<AgentTransition> fold(const AgentEvent& event, AgentSessions& sessions, SysTime now);

// read and fold in one.
std::optional<AgentTransition> apply(std::string_view source, const Json& payload,
                                     const std::optional<std::string>& origin, AgentSessions& sessions, SysTime now);

// Retires sessions that went quiet: working after 900 s and needsInput after
// 1800 s become idle; idle and done sessions go after 7200 s.
void prune(AgentSessions& sessions, SysTime now);

// Keeps at most `most` sessions: the least recently active go first (among
// equally recent ones, the lower id). How many went.
std::size_t limit(AgentSessions& sessions, std::size_t most = maxSessions);

// How long a session of that status may stay quiet before prune changes it.
std::chrono::seconds quietLimit(AgentStatus status);

// The first moment at which prune would change something; nothing without sessions.
std::optional<SysTime> nextPrune(const AgentSessions& sessions);

// White space folded to single spaces; longer than `limit` characters gives
// its first limit - 3 and "...". Nothing for nothing or blank text.
std::optional<std::string> clip(const std::optional<std::string>& text, std::size_t limit);

std::optional<std::string> describe(const std::optional<std::string>& tool, const Json* input);

std::optional<std::string> activity(const std::optional<std::string>& tool, const std::optional<std::string>& detail);

} // namespace AgentReducer
} // namespace corvel
