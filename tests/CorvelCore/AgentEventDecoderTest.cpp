/*
 * Checks, with GoogleTest, how AgentEventDecoder rewrites hook payloads from several coding agents
 * into one common shape, and which stdout text HookReply gives back to each agent. Each normalize
 * case passes a source name and a JSON payload through the local norm helper and compares the
 * whole optional result. A std::nullopt result means the event is dropped. Separate cases test the
 * tool-name table and the tool-input alias handling on their own, and the last case covers the
 * per-agent reply strings.
 */
#include <CorvelCore/AgentEventDecoder.h>

#include <gtest/gtest.h>

using namespace corvel;
using nlohmann::json;

namespace {

// Wraps the static call so each expectation reads as source plus payload; returning the optional
// unchanged lets tests compare it straight against std::nullopt.
std::optional<json> norm(const char* source, const json& payload)
{
    return AgentEventDecoder::normalize(source, payload);
}

} // namespace

// Payloads from claude, and from an unrecognized source such as zed, must come back identical,
// whether the payload is an empty object or has unknown keys.
TEST(AgentEventDecoder, ClaudeAndUnknownSourcesPassUnchanged)
{
    const json empty = json::object();
    EXPECT_EQ(norm("claude", empty), empty);
    const json odd = {{"whatever", 1}};
    EXPECT_EQ(norm("zed", odd), odd);
}

TEST(AgentEventDecoder, Codex)
{
    // A PermissionRequest becomes a Notification with type permission_prompt and a generic
    // message, while session_id and extra keys are kept; when tool_name is present, as with Bash
    // below, the message names that tool instead.
    const json permission = {{"hook_event_name", "PermissionRequest"}, {"session_id", "s"}, {"extra", true}};
    EXPECT_EQ(norm("codex", permission), (json{{"hook_event_name", "Notification"},
                                               {"notification_type", "permission_prompt"},
                                               {"message", "Allow Codex to use a tool?"},
                                               {"session_id", "s"},
                                               {"extra", true}}));
    const json named = {{"hook_event_name", "PermissionRequest"}, {"tool_name", "Bash"}};
    EXPECT_EQ(norm("codex", named)->at("message"), "Allow Codex to use Bash?");

    // Interrupt maps to Stop, with the text Interrupted as the last assistant message.
    const json interrupt = {{"hook_event_name", "Interrupt"}, {"session_id", "s"}};
    EXPECT_EQ(norm("codex", interrupt),
              (json{{"hook_event_name", "Stop"}, {"last_assistant_message", "Interrupted"}, {"session_id", "s"}}));

    // An event name that is not a string is returned untouched rather than dropped.
    const json other = {{"hook_event_name", 7}};
    EXPECT_EQ(norm("codex", other), other);
}

TEST(AgentEventDecoder, Cursor)
{
    // conversation_id wins over session_id, the empty cwd is replaced by the first workspace root,
    // workspace_roots itself is removed, run_terminal_cmd becomes Bash and cmd is copied into
    // command.
    const json both = {{"hook_event_name", "preToolUse"},
                       {"conversation_id", "conv"},
                       {"session_id", "sess"},
                       {"cwd", ""},
                       {"workspace_roots", {"/w/one", "/w/two"}},
                       {"tool_name", "run_terminal_cmd"},
                       {"tool_input", {{"cmd", "ls"}}}};
    EXPECT_EQ(norm("cursor", both), (json{{"hook_event_name", "PreToolUse"},
                                          {"session_id", "conv"},
                                          {"cwd", "/w/one"},
                                          {"tool_name", "Bash"},
                                          {"tool_input", {{"cmd", "ls"}, {"command", "ls"}}}}));

    // A payload with no session id, or with an event name outside the mapping such as
    // afterFileEdit, yields std::nullopt.
    EXPECT_EQ(norm("cursor", {{"hook_event_name", "preToolUse"}}), std::nullopt) << "no session id";
    EXPECT_EQ(norm("cursor", {{"hook_event_name", "afterFileEdit"}, {"session_id", "s"}}), std::nullopt)
        << "not in the table";

    // Pairs a Cursor stop status with the expected last_assistant_message; an empty optional means
    // the key must be absent, as for completed.
    struct Stop {
        const char* status;
        std::optional<std::string> message;
    };
    for (const Stop& s : {Stop{"aborted", "Stopped"}, Stop{"error", "Ended with an error"}, Stop{"completed", {}}}) {
        const auto event = norm("cursor", {{"hook_event_name", "stop"}, {"session_id", "s"}, {"status", s.status}});
        // ASSERT rather than EXPECT, because the lines after it dereference event.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->at("hook_event_name"), "Stop");
        if (s.message)
            EXPECT_EQ(event->at("last_assistant_message"), *s.message) << s.status;
        else
            EXPECT_FALSE(event->contains("last_assistant_message")) << s.status;
    }

    const auto prompt = norm("cursor", {{"hook_event_name", "beforeSubmitPrompt"}, {"session_id", "s"}, {"prompt", "hi"}});
    EXPECT_EQ(prompt, (json{{"hook_event_name", "UserPromptSubmit"}, {"session_id", "s"}, {"prompt", "hi"}}));
}

TEST(AgentEventDecoder, Gemini)
{
    // A Gemini Notification without a type gains an empty notification_type, and the
    // ToolPermission type is renamed to permission_prompt.
    const auto note = norm("gemini", {{"hook_event_name", "Notification"}, {"session_id", "g"}, {"message", "m"}});
    EXPECT_EQ(note, (json{{"hook_event_name", "Notification"},
                          {"session_id", "g"},
                          {"notification_type", ""},
                          {"message", "m"}}));
    const auto permission = norm("gemini", {{"hook_event_name", "Notification"},
                                            {"session_id", "g"},
                                            {"notification_type", "ToolPermission"}});
    EXPECT_EQ(permission->at("notification_type"), "permission_prompt");

    // AfterAgent becomes Stop and its prompt_response moves to last_assistant_message; unlike the
    // Cursor case, the empty cwd is kept.
    const auto after = norm("gemini", {{"hook_event_name", "AfterAgent"},
                                       {"session_id", "g"},
                                       {"cwd", ""},
                                       {"prompt_response", "done"}});
    EXPECT_EQ(after, (json{{"hook_event_name", "Stop"},
                           {"session_id", "g"},
                           {"cwd", ""},
                           {"last_assistant_message", "done"}}));

    // read_file maps to Read, and absolute_path is also exposed as file_path.
    const auto tool = norm("gemini", {{"hook_event_name", "BeforeTool"},
                                      {"session_id", "g"},
                                      {"tool_name", "read_file"},
                                      {"tool_input", {{"absolute_path", "/a/b.txt"}}}});
    EXPECT_EQ(tool->at("tool_name"), "Read");
    EXPECT_EQ(tool->at("tool_input").at("file_path"), "/a/b.txt");

    // BeforeModel is dropped, and so is a payload whose session_id is a number instead of a
    // string.
    EXPECT_EQ(norm("gemini", {{"hook_event_name", "BeforeModel"}, {"session_id", "g"}}), std::nullopt);
    EXPECT_EQ(norm("gemini", {{"hook_event_name", "SessionStart"}, {"session_id", 3}}), std::nullopt);
}

TEST(AgentEventDecoder, Copilot)
{
    // Copilot payloads already in the common PreToolUse form pass through as they are, while a
    // Notification is dropped.
    const json native = {{"hook_event_name", "PreToolUse"}, {"session_id", "c"}, {"tool_name", "bash"}};
    EXPECT_EQ(norm("copilot", native), native) << "already in the common form";

    EXPECT_EQ(norm("copilot", {{"hook_event_name", "Notification"}, {"session_id", "c"}}), std::nullopt);

    // camelCase CLI form: sessionId becomes session_id, view maps to Read, and toolArgs, which is
    // a JSON string, is parsed before its path is copied into file_path.
    const auto cli = norm("copilot", {{"hook_event_name", "preToolUse"},
                                      {"sessionId", "c"},
                                      {"cwd", "/p"},
                                      {"toolName", "view"},
                                      {"toolArgs", R"({"path":"/p/x.swift"})"}});
    EXPECT_EQ(cli, (json{{"hook_event_name", "PreToolUse"},
                         {"session_id", "c"},
                         {"cwd", "/p"},
                         {"tool_name", "Read"},
                         {"tool_input", {{"path", "/p/x.swift"}, {"file_path", "/p/x.swift"}}}}));
    EXPECT_EQ(norm("copilot", {{"hook_event_name", "agentStop"}, {"sessionId", "c"}}),
              (json{{"hook_event_name", "Stop"}, {"session_id", "c"}}));
}

TEST(AgentEventDecoder, ToolNameAndInput)
{
    // Unknown names pass through unchanged, and an empty optional stays empty.
    EXPECT_EQ(AgentEventDecoder::toolName("Shell"), "Bash");
    EXPECT_EQ(AgentEventDecoder::toolName("google_web_search"), "WebSearch");
    EXPECT_EQ(AgentEventDecoder::toolName("Mystery"), "Mystery");
    EXPECT_EQ(AgentEventDecoder::toolName(std::nullopt), std::nullopt);

    // toolInput takes a pointer: a string holding JSON is parsed, while a number or nullptr gives
    // an empty object, and an existing file_path is kept rather than replaced by path.
    const json text = R"({"path":"/x/y"})";
    EXPECT_EQ(AgentEventDecoder::toolInput(&text), (json{{"path", "/x/y"}, {"file_path", "/x/y"}}));
    const json number = 5;
    EXPECT_EQ(AgentEventDecoder::toolInput(&number), json::object());
    EXPECT_EQ(AgentEventDecoder::toolInput(nullptr), json::object());
    const json keeps = {{"file_path", "/a"}, {"path", "/b"}};
    EXPECT_EQ(AgentEventDecoder::toolInput(&keeps), keeps);
    // filePath is chosen over file here, so filePath comes before file in the alias order; the
    // numeric path is not a string.
    const json order = {{"file", "/f"}, {"filePath", "/fp"}, {"path", 3}};
    EXPECT_EQ(AgentEventDecoder::toolInput(&order).at("file_path"), "/fp") << "first string alias in order wins";
}

// Claude and Codex get no output, Gemini, Copilot and most Cursor events get an empty JSON object
// plus newline, and Cursor's beforeSubmitPrompt is told to continue.
TEST(HookReply, RepliesPerAgent)
{
    EXPECT_EQ(HookReply::stdoutText("claude", "Stop"), "");
    EXPECT_EQ(HookReply::stdoutText("codex", std::nullopt), "");
    EXPECT_EQ(HookReply::stdoutText("gemini", "BeforeTool"), "{}\n");
    EXPECT_EQ(HookReply::stdoutText("copilot", std::nullopt), "{}\n");
    EXPECT_EQ(HookReply::stdoutText("cursor", "beforeSubmitPrompt"), "{\"continue\":true}\n");
    EXPECT_EQ(HookReply::stdoutText("cursor", std::nullopt), "{}\n");
    EXPECT_EQ(HookReply::stdoutText("cursor", "stop"), "{}\n");
}
