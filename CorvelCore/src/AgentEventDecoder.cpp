/*
 * Turns each agent's raw hook payload into the common event shape that the reducer reads:
 * hook_event_name, session_id, cwd and per-event fields such as prompt, tool_name, tool_input,
 * message and notification_type. normalize picks a translator by the source word. A "codex"
 * payload is edited in place. A "cursor", "gemini" or "copilot" payload is rebuilt from a name
 * table through commonEvent, and any other source passes through unchanged. Tool names and inputs
 * go through toolName and toolInput, so every source ends up with one vocabulary of tool names and
 * input keys. HookReply gives the text each source expects back on standard output.
 */
#include "CorvelCore/AgentEventDecoder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvel {

namespace {

using JsonText::string;

// Returns a pointer into object, or null when object is not an object or lacks the key. The
// pointer is only good while object stays unchanged.
const Json* member(const Json& object, std::string_view key)
{
    // This guard lets callers pass a payload member of any type and get null back, instead of
    // running a lookup on a non-object.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Copies the value whatever its JSON type. When fromKey is absent, nothing is written, so no empty
// key appears in the event.
void copyIfPresent(Json& to, std::string_view toKey, const Json& from, std::string_view fromKey)
{
    if (const Json* value = member(from, fromKey))
        to[std::string(toKey)] = *value;
}

// tool_name is set only when the payload names a tool, mapped through toolName. tool_input is
// always set, and is an empty object when the input is missing or unusable.
void addTool(Json& event, const Json& payload, std::string_view nameKey, std::string_view inputKey)
{
    if (auto name = AgentEventDecoder::toolName(string(payload, nameKey)))
        event["tool_name"] = *name;
    event["tool_input"] = AgentEventDecoder::toolInput(member(payload, inputKey));
}

// Linear search of a small pair table. The first match wins, so a duplicate key later in a table
// is never reached.
std::optional<std::string_view> lookup(std::string_view name,
                                       std::initializer_list<std::pair<std::string_view, std::string_view>> table)
{
    for (const auto& [from, to] : table) {
        if (from == name)
            return to;
    }
    return std::nullopt;
}

using EventTable = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The common event for an agent's own event name, or nothing when the table does not know it.
std::optional<Json> commonEvent(std::string_view name, const std::string& session, EventTable table)
{
    const auto common = lookup(name, table);
    if (!common)
        return std::nullopt;
    Json event = Json::object();
    event["hook_event_name"] = std::string(*common);
    event["session_id"] = session;
    return event;
}

// These payloads already use the common names, so only two events are rewritten. A
// PermissionRequest becomes a permission_prompt Notification whose message names the raw
// tool_name, or "a tool" when there is none; the tool name is not mapped through toolName here.
Json codex(Json payload)
{
    const auto name = string(payload, "hook_event_name");
    if (name == "PermissionRequest") {
        payload["hook_event_name"] = "Notification";
        payload["notification_type"] = "permission_prompt";
        payload["message"] = "Allow Codex to use " + string(payload, "tool_name").value_or("a tool") + "?";
    } else if (name == "Interrupt") {
        // Interrupt becomes a Stop carrying the text Interrupted, so the reducer marks the session
        // done with that message.
        payload["hook_event_name"] = "Stop";
        payload["last_assistant_message"] = "Interrupted";
    }
    return payload;
}

// Events with no name, no session id of either kind, or a name outside the table give nothing, and
// the reducer then drops them.
std::optional<Json> cursor(const Json& payload)
{
    const auto name = string(payload, "hook_event_name");
    if (!name)
        return std::nullopt;
    // conversation_id wins over session_id when both are present.
    auto session = string(payload, "conversation_id");
    if (!session)
        session = string(payload, "session_id");
    if (!session)
        return std::nullopt;
    auto made = commonEvent(*name, *session,
                            {{"sessionStart", "SessionStart"},
                             {"sessionEnd", "SessionEnd"},
                             {"beforeSubmitPrompt", "UserPromptSubmit"},
                             {"preToolUse", "PreToolUse"},
                             {"postToolUse", "PostToolUse"},
                             {"stop", "Stop"}});
    if (!made)
        return std::nullopt;
    Json& event = *made;
    // An empty cwd counts as absent, so the workspace-root fallback can still apply.
    if (auto cwd = string(payload, "cwd"); cwd && !cwd->empty()) {
        event["cwd"] = *cwd;
    } else if (const Json* roots = member(payload, "workspace_roots"); roots && roots->is_array() && !roots->empty()) {
        bool allStrings = true;
        for (const Json& root : *roots)
            allStrings = allStrings && root.is_string();
        if (allStrings)
            event["cwd"] = roots->front();
    }

    if (*name == "beforeSubmitPrompt") {
        copyIfPresent(event, "prompt", payload, "prompt");
    } else if (*name == "preToolUse" || *name == "postToolUse") {
        addTool(event, payload, "tool_name", "tool_input");
    } else if (*name == "stop") {
        // Only aborted and error set a message. With any other status the message stays unset,
        // which lets the reducer clear text left over from earlier in the run.
        const auto status = string(payload, "status");
        if (status == "aborted")
            event["last_assistant_message"] = "Stopped";
        else if (status == "error")
            event["last_assistant_message"] = "Ended with an error";
    }
    return made;
}

// Both name and session_id are required. AfterAgent maps to Stop, and its prompt_response becomes
// the last assistant message.
std::optional<Json> gemini(const Json& payload)
{
    const auto name = string(payload, "hook_event_name");
    const auto session = string(payload, "session_id");
    if (!name || !session)
        return std::nullopt;
    auto made = commonEvent(*name, *session,
                            {{"SessionStart", "SessionStart"},
                             {"SessionEnd", "SessionEnd"},
                             {"BeforeAgent", "UserPromptSubmit"},
                             {"AfterAgent", "Stop"},
                             {"BeforeTool", "PreToolUse"},
                             {"AfterTool", "PostToolUse"},
                             {"Notification", "Notification"}});
    if (!made)
        return std::nullopt;
    Json& event = *made;
    if (auto cwd = string(payload, "cwd"))
        event["cwd"] = *cwd;

    if (*name == "BeforeAgent") {
        copyIfPresent(event, "prompt", payload, "prompt");
    } else if (*name == "AfterAgent") {
        copyIfPresent(event, "last_assistant_message", payload, "prompt_response");
    } else if (*name == "BeforeTool" || *name == "AfterTool") {
        addTool(event, payload, "tool_name", "tool_input");
    } else if (*name == "Notification") {
        // ToolPermission becomes permission_prompt, and any other type is copied as is. A missing
        // type becomes an empty string, which lets the reducer fall back to searching the message
        // text for "permission".
        if (string(payload, "notification_type") == "ToolPermission")
            event["notification_type"] = "permission_prompt";
        else if (const Json* type = member(payload, "notification_type"))
            event["notification_type"] = *type;
        else
            event["notification_type"] = "";
        copyIfPresent(event, "message", payload, "message");
    }
    return made;
}

// Accepts two shapes under one source. One already uses the common names and session_id and is
// returned untouched. The other is camel-case with sessionId and is rebuilt through the table.
std::optional<Json> copilot(const Json& payload)
{
    const auto name = string(payload, "hook_event_name");
    static constexpr std::array<std::string_view, 6> passThrough{"SessionStart", "SessionEnd",  "UserPromptSubmit",
                                                                 "PreToolUse",   "PostToolUse", "Stop"};
    // The pass-through needs both a listed name and a session_id. A camel-case name such as
    // preToolUse still takes the rebuild path even when session_id is present.
    if (name && string(payload, "session_id") &&
        std::find(passThrough.begin(), passThrough.end(), *name) != passThrough.end())
        return payload;

    const auto session = string(payload, "sessionId");
    if (!name || !session)
        return std::nullopt;
    auto made = commonEvent(*name, *session,
                            {{"sessionStart", "SessionStart"},
                             {"sessionEnd", "SessionEnd"},
                             {"userPromptSubmitted", "UserPromptSubmit"},
                             {"preToolUse", "PreToolUse"},
                             {"postToolUse", "PostToolUse"},
                             {"agentStop", "Stop"}});
    if (!made)
        return std::nullopt;
    Json& event = *made;
    if (auto cwd = string(payload, "cwd"))
        event["cwd"] = *cwd;
    if (*name == "userPromptSubmitted")
        copyIfPresent(event, "prompt", payload, "prompt");
    else if (*name == "preToolUse" || *name == "postToolUse")
        addTool(event, payload, "toolName", "toolArgs");
    return made;
}

} // namespace

namespace AgentEventDecoder {

// An unknown source returns the payload unchanged, so a payload already in the common shape needs
// no translator. Only the cursor, gemini and copilot paths can return nothing.
std::optional<Json> normalize(std::string_view source, const Json& payload)
{
    if (source == "codex")
        return codex(payload);
    if (source == "cursor")
        return cursor(payload);
    if (source == "gemini")
        return gemini(payload);
    if (source == "copilot")
        return copilot(payload);
    return payload;
}

// Maps each source's tool name to the shared name that describe and activity understand, e.g.
// run_shell_command to Bash. Names not in the table pass through unchanged, and a missing name
// stays missing.
std::optional<std::string> toolName(const std::optional<std::string>& name)
{
    if (!name)
        return std::nullopt;
    const auto common = lookup(*name, {{"run_shell_command", "Bash"},
                                       {"bash", "Bash"},
                                       {"shell", "Bash"},
                                       {"Shell", "Bash"},
                                       {"run_terminal_cmd", "Bash"},
                                       {"write_file", "Write"},
                                       {"create", "Write"},
                                       {"replace", "Edit"},
                                       {"edit", "Edit"},
                                       {"str_replace_editor", "Edit"},
                                       {"edit_file", "Edit"},
                                       {"read_file", "Read"},
                                       {"read_many_files", "Read"},
                                       {"view", "Read"},
                                       {"glob", "Glob"},
                                       {"grep_search", "Grep"},
                                       {"search_file_content", "Grep"},
                                       {"web_fetch", "WebFetch"},
                                       {"google_web_search", "WebSearch"}});
    return common ? std::string(*common) : *name;
}

// Accepts an object, or a string holding a JSON object. Anything else, including an unparsable
// string or null, gives an empty object.
Json toolInput(const Json* value)
{
    Json input = Json::object();
    if (value != nullptr && value->is_object()) {
        input = *value;
    } else if (value != nullptr && value->is_string()) {
        if (auto parsed = JsonText::parseObject(value->get_ref<const std::string&>()))
            input = std::move(*parsed);
    }
    // An existing file_path wins. Otherwise the first alias found in list order is copied, so an
    // input with both path and file takes path. The alias keys themselves are kept.
    if (!input.contains("file_path")) {
        for (std::string_view alias : {"path", "filePath", "target_file", "absolute_path", "file"}) {
            if (auto path = string(input, alias)) {
                input["file_path"] = *path;
                break;
            }
        }
    }
    // cmd is copied to command only when command is absent, mirroring the file_path rule.
    if (!input.contains("command")) {
        if (auto cmd = string(input, "cmd"))
            input["command"] = *cmd;
    }
    return input;
}

} // namespace AgentEventDecoder

namespace HookReply {

// Only gemini, copilot and cursor get a reply body. Cursor's beforeSubmitPrompt needs continue set
// to true, and every other source gets empty text.
std::string stdoutText(std::string_view source, const std::optional<std::string>& event)
{
    if (source == "gemini" || source == "copilot")
        return "{}\n";
    if (source == "cursor")
        return event == "beforeSubmitPrompt" ? "{\"continue\":true}\n" : "{}\n";
    return {};
}

} // namespace HookReply
} // namespace corvel
