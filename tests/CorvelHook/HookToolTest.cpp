#include "HookTool.h"
#include "ListenerAs.h"
#include "Process.h"
#include "TempDir.h"

#include <CorvelCore/AgentReducer.h>
#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A real receiver on a temporary socket, collecting decoded messages.
class Receiver {
public:
    Receiver() : m_server((m_dir / "corvel.sock").string(), [this](std::string bytes) { take(bytes); })
    {
        EXPECT_EQ(m_server.start(), std::nullopt);
    }
    std::string path() const { return m_server.path(); }

    std::vector<HookEnvelope::Message> waitFor(std::size_t count, std::chrono::milliseconds limit = 3s)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_messages.size() >= count; });
        return m_messages;
    }
    std::size_t connections()
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }

private:
    void take(const std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        ++m_connections;
        for (auto& m : HookEnvelope::decode(bytes))
            m_messages.push_back(std::move(m));
        m_changed.notify_all();
    }

    test::TempDir m_dir;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<HookEnvelope::Message> m_messages;
    std::size_t m_connections = 0;
    ThreadedUnixSocketServer m_server;
};

test::ProcessResult runHook(const std::vector<std::string>& args, const std::string& input, const std::string& socket,
                            std::map<std::string, std::optional<std::string>> env = {})
{
    env.emplace("CORVEL_SOCKET", socket);
    env.emplace("TERM_PROGRAM", std::nullopt);
    return test::runProcess(CORVEL_HOOK_PATH, args, env, input);
}

} // namespace

TEST(HookTool, SourceAndOrigin)
{
    EXPECT_EQ(HookTool::source({"corvel-hook"}), "claude");
    EXPECT_EQ(HookTool::source({"corvel-hook", ""}), "");
    EXPECT_EQ(HookTool::source({"corvel-hook", "copilot", "preToolUse"}), "copilot");
    EXPECT_EQ(HookTool::origin("vscode"), "com.microsoft.VSCode");
    EXPECT_EQ(HookTool::origin("ghostty"), "com.mitchellh.ghostty");
    EXPECT_EQ(HookTool::origin("xterm"), std::nullopt);
    EXPECT_EQ(HookTool::origin(std::nullopt), std::nullopt);
}

TEST(HookTool, EachAgentsEventArrivesAsOneLine)
{
    struct Case {
        std::vector<std::string> args;
        json payload;
        std::string expectedSource;
        std::string reply;
    };
    const Case cases[] = {
        {{}, {{"hook_event_name", "Stop"}, {"session_id", "a"}}, "claude", ""},
        {{"codex"}, {{"hook_event_name", "PermissionRequest"}, {"session_id", "b"}}, "codex", ""},
        {{"cursor"}, {{"hook_event_name", "beforeSubmitPrompt"}, {"conversation_id", "c"}}, "cursor",
         "{\"continue\":true}\n"},
        {{"cursor"}, {{"hook_event_name", "stop"}, {"conversation_id", "c"}}, "cursor", "{}\n"},
        {{"gemini"}, {{"hook_event_name", "BeforeTool"}, {"session_id", "d"}}, "gemini", "{}\n"},
        {{"copilot", "preToolUse"}, {{"hook_event_name", "preToolUse"}, {"sessionId", "e"}}, "copilot", "{}\n"},
    };
    Receiver receiver;
    std::size_t expected = 0;
    for (const Case& c : cases) {
        const auto result = runHook(c.args, c.payload.dump(), receiver.path());
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, c.reply) << c.expectedSource;
        EXPECT_EQ(result.err, "");
        const auto messages = receiver.waitFor(++expected);
        ASSERT_EQ(messages.size(), expected);
        EXPECT_EQ(messages.back(), (HookEnvelope::Message{c.expectedSource, c.payload, std::nullopt}));
    }
    EXPECT_EQ(receiver.connections(), expected) << "one connection per event";
}

TEST(HookTool, OriginFromTheTerminal)
{
    Receiver receiver;
    const std::string event = R"({"hook_event_name":"Stop","session_id":"s"})";
    runHook({"claude"}, event, receiver.path(), {{"TERM_PROGRAM", "vscode"}});
    runHook({"claude"}, event, receiver.path(), {{"TERM_PROGRAM", "some-term"}});
    const auto messages = receiver.waitFor(2);
    ASSERT_EQ(messages.size(), 2u);
    // Connections may be served in either order.
    int withOrigin = 0;
    for (const auto& m : messages) {
        if (m.origin) {
            EXPECT_EQ(m.origin, "com.microsoft.VSCode");
            ++withOrigin;
        }
    }
    EXPECT_EQ(withOrigin, 1);
}

TEST(HookTool, InputThatIsNoObjectSendsNothing)
{
    Receiver receiver;
    const std::string oversized = R"({"hook_event_name":"Stop","pad":")" + std::string(1'500'000, 'p') + "\"}";
    for (const std::string& input : {std::string(), std::string("plain text"), std::string("[1,2]"), oversized}) {
        const auto result = runHook({"claude"}, input, receiver.path());
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
    // A cut input still gets the reply its agent expects.
    const auto cursor = runHook({"cursor"}, oversized, receiver.path());
    EXPECT_EQ(cursor.out, "{}\n");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(receiver.connections(), 0u);
}

TEST(HookTool, InputWithANulByteIsRefusedWithAMessage)
{
    // Regression: the JSON reader took the NUL for the end of the text, so the
    // line was sent and the app dropped it later without a word.
    using namespace std::string_literals;
    const std::string complaint =
        "corvel-hook: the hook input holds a NUL byte, so it is not a JSON object and was not sent.\n";
    struct Case {
        const char* name;
        std::string source;
        std::string input;
        std::string reply; // as for any input that is no event
    };
    const Case cases[] = {
        {"after the object", "claude", "{\"hook_event_name\":\"Stop\",\"session_id\":\"n\"}\0"s, ""},
        {"before more text", "claude", "{\"hook_event_name\":\"Stop\",\"session_id\":\"n\"}\0{\"more\":1}"s,
         ""},
        {"inside a string", "gemini", "{\"hook_event_name\":\"AfterAgent\",\"session_id\":\"n\0\"}"s, "{}\n"},
        {"alone", "cursor", "\0"s, "{}\n"},
    };
    Receiver receiver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runHook({c.source}, c.input, receiver.path());
        EXPECT_EQ(result.exitStatus, 0) << "a hook never fails the agent";
        EXPECT_EQ(result.out, c.reply);
        EXPECT_EQ(result.err, complaint);
    }
    // A sound event after them arrives alone: none of the damaged ones was sent.
    const json after = {{"hook_event_name", "Stop"}, {"session_id", "after"}};
    const auto sound = runHook({"claude"}, after.dump(), receiver.path());
    EXPECT_EQ(sound.err, "");
    const auto messages = receiver.waitFor(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().payload, after);
    EXPECT_EQ(receiver.connections(), 1u);
}

TEST(HookTool, MissingReceiverStillExitsZeroQuickly)
{
    test::TempDir dir;
    const auto result = runHook({"claude"}, R"({"hook_event_name":"Stop"})", (dir / "absent.sock").string());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_LT(result.elapsed, 2s);

    // A socket path too long for an address fails the same quiet way.
    const auto longPath = runHook({"gemini"}, "{}", "/tmp/" + std::string(200, 'x'));
    EXPECT_EQ(longPath.exitStatus, 0);
    EXPECT_EQ(longPath.out, "{}\n");
}

TEST(HookTool, EventsBecomeAgentSessions)
{
    // The whole path as an agent meets it: tool process, socket, decoding, reducer.
    Receiver receiver;
    const std::vector<std::pair<std::vector<std::string>, json>> events = {
        {{"cursor"}, {{"hook_event_name", "beforeSubmitPrompt"}, {"conversation_id", "c1"},
                      {"workspace_roots", {"/home/me/shop"}}, {"prompt", "add a cart"}}},
        {{"cursor"}, {{"hook_event_name", "preToolUse"}, {"conversation_id", "c1"}, {"tool_name", "edit_file"},
                      {"tool_input", {{"target_file", "/home/me/shop/cart.ts"}}}}},
    };
    std::size_t sent = 0;
    for (const auto& [args, payload] : events) {
        runHook(args, payload.dump(), receiver.path(), {{"TERM_PROGRAM", "vscode"}});
        // One at a time, so the sessions see the events in the agent's order.
        ASSERT_EQ(receiver.waitFor(++sent).size(), sent);
    }
    AgentSessions sessions;
    const auto now = std::chrono::system_clock::now();
    for (const auto& m : receiver.waitFor(sent))
        AgentReducer::apply(m.source, m.payload, m.origin, sessions, now);
    ASSERT_EQ(sessions.count("c1"), 1u);
    const AgentSession& s = sessions.at("c1");
    EXPECT_EQ(s.kind(), AgentKind::cursor);
    EXPECT_EQ(s.status, AgentStatus::working);
    EXPECT_EQ(s.project(), "shop");
    EXPECT_EQ(s.origin, "com.microsoft.VSCode");
    EXPECT_EQ(s.detail, "cart.ts");
    EXPECT_EQ(s.recent, (std::vector<std::string>{"Edited cart.ts"}));
}

TEST(HookTool, EveryAcceptedInputReachesTheReceiver)
{
    // Inputs just under the tool's cap whose JSON would grow if written
    // again ("1e5" reads back as 100000.0): the line still fits the receiver.
    const std::string head = R"({"hook_event_name":"Stop","session_id":"big","n":[)";
    std::string numbers = head;
    while (numbers.size() < HookTool::inputLimit - 10)
        numbers += "1e5,";
    numbers += "1]}";
    std::string spaced = R"({ "hook_event_name" : "Stop", "session_id" : "wide", "pad" : [ )";
    while (spaced.size() < HookTool::inputLimit - 10)
        spaced += "0 , ";
    spaced += "0 ] }";
    // The numbers' JSON written again is far past the cap; the spaced one is
    // the agent's own pretty printing, which the line need not carry.
    const std::pair<const char*, std::string> inputs[] = {{"numbers", numbers}, {"spaced", spaced}};
    ASSERT_GT(json::parse(numbers).dump().size(), HookTool::inputLimit + HookEnvelope::envelopeBytes);

    Receiver receiver;
    std::size_t expected = 0;
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_LE(input.size(), HookTool::inputLimit);
        runHook({"claude"}, input, receiver.path());
        const auto messages = receiver.waitFor(++expected);
        ASSERT_EQ(messages.size(), expected);
        EXPECT_EQ(messages.back().payload, json::parse(input));
    }
}

// Regression: when nobody answered at its own socket, the hook followed the
// data folder's notice (left by a copy that had quit) to whoever listened at
// its path by then, and a runtime folder others may write gave the same: the
// agent's prompt, session and folder went to another local user.
TEST(HookTool, AnEventGoesOnlyToAListenerOfThisUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can listen as another user";
    const uid_t nobody = 65534;
    enum class Where {
        named,   // CORVEL_SOCKET names it
        runtime, // the session's runtime folder, which others may write
        notice,  // the data folder's notice of a copy that quit names it
    };
    struct Row {
        const char* name;
        Where where;
        uid_t listener;
    };
    const Row rows[] = {
        {"CORVEL_SOCKET, another user's", Where::named, nobody},
        {"CORVEL_SOCKET, this user's", Where::named, ::geteuid()},
        {"the runtime folder, another user's", Where::runtime, nobody},
        {"the runtime folder, this user's", Where::runtime, ::geteuid()},
        {"the notice's, another user's", Where::notice, nobody},
        {"the notice's, this user's", Where::notice, ::geteuid()},
    };
    const std::string event =
        R"({"hook_event_name":"UserPromptSubmit","session_id":"s1","cwd":"/home/me/secret",)"
        R"("prompt":"the plan"})";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        // A folder every user may write, as some containers and remote shells give XDG_RUNTIME_DIR.
        const auto shared = dir / "shared";
        std::filesystem::create_directory(shared);
        ::chmod(dir.path().c_str(), 0711);
        ::chmod(shared.c_str(), 01777);
        std::filesystem::create_directories(dir / "run");
        std::filesystem::create_directories(dir / "data" / "Corvel");
        const auto path =
            row.where == Where::runtime ? shared / "Corvel" / "corvel.sock" : shared / "hooks.sock";
        if (row.where == Where::notice)
            std::ofstream(dir / "data" / "Corvel" / "instance.lock")
                << (dir / "run" / "Corvel" / "instance.sock").string() << "\nhooks=" << path.string() << "\n";
        test::ListenerAs listener(row.listener, path);
        ASSERT_TRUE(listener.listening());

        std::map<std::string, std::optional<std::string>> env{{"XDG_DATA_HOME", (dir / "data").string()},
                                                              {"TERM_PROGRAM", std::nullopt}};
        env["CORVEL_SOCKET"] = row.where == Where::named ? std::optional(path.string()) : std::nullopt;
        env["XDG_RUNTIME_DIR"] = (row.where == Where::runtime ? shared : dir / "run").string();
        const auto result = test::runProcess(CORVEL_HOOK_PATH, {"claude"}, env, event);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        const std::vector<std::string> received = listener.connections();
        ASSERT_EQ(received.size(), 1u) << "the hook found the listener";
        if (row.listener == ::geteuid()) {
            const auto messages = HookEnvelope::decode(received.front());
            ASSERT_EQ(messages.size(), 1u) << received.front();
            EXPECT_EQ(messages.front().payload, json::parse(event));
        } else {
            EXPECT_EQ(received.front(), "") << "another user received the agent's event";
        }
    }
}
