// From a coding agent's hook to the panel's state, with nothing stood in:
// the real hook tool started with each agent's own payloads, sending to the
// app's receiver on a temporary socket, handed to this test's event loop.
#include "Process.h"
#include "TempDir.h"

#include "Modules/Agents/AgentsState.h"
#include "Modules/Agents/HookReceiver.h"

#include <CorvelCore/UnixSocket.h>

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace std::string_literals;
using corvel::AgentKind;
using corvel::AgentStatus;
using corvel::test::TempDir;
using nlohmann::json;

namespace {

// Each test gets its own temporary home and socket path. SetUp starts the state's receiver on that
// socket and keeps every alert the state raises, in order, so a test can count the alerts that
// each hook event adds.
class AgentsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        AgentsState::Setup setup;
        setup.home = dir.path();
        // Every reading is a second later, so each handled event moves its session's time.
        setup.clock = [this] {
            // The counter goes up on every reading, so the first reading is 1'700'000'001 s and
            // the next is 1'700'000'002 s. Because of this, an event on a session that already
            // exists still changes its updatedAt, and that change is what hook() waits for.
            return AgentsState::TimePoint(std::chrono::seconds(1'700'000'000 + ++readings));
        };
        agents = std::make_unique<AgentsState>(setup);
        // startReceiver gives nullopt when it is listening and a message when it is not. The
        // ASSERT ends the test here, before any hook is run against a socket with no one on it.
        ASSERT_EQ(agents->startReceiver(socket), std::nullopt);
        // alertChanged also fires when the alert is cleared. Only a present alert is recorded, so
        // a dismissal adds nothing to `alerts`.
        QObject::connect(agents.get(), &AgentsState::alertChanged, agents.get(), [this] {
            if (agents->alert())
                alerts.push_back(*agents->alert());
        });
    }

    // One hook event of session `id` as the agent raises it; returns once the state has it.
    void hook(const std::string& id, const std::vector<std::string>& args, const json& payload,
              std::map<std::string, std::optional<std::string>> env = {})
    {
        // emplace keeps any value already in the map. The socket always falls back to this
        // fixture's one. A caller's TERM_PROGRAM, such as the Codex row's "vscode" that becomes
        // its origin, wins over the nullopt set on the next line.
        env.emplace("CORVEL_SOCKET", socket);
        env.emplace("TERM_PROGRAM", std::nullopt);
        // Gives nullopt while the store has no session `id`, and otherwise that session's last
        // update time. This makes the first event of a new session count as a change too.
        const auto updated = [&] {
            const auto found = agents->store().find(id);
            return found == agents->store().end() ? std::nullopt : std::optional(found->second.updatedAt);
        };
        // The time is taken before the tool runs and compared after. The fixture's clock moves on
        // every reading, so any handled event on this session makes the two differ.
        const auto before = updated();
        // The payload's JSON text is handed to the real hook tool with these arguments and
        // environment. A nonzero exit fails the test before the wait starts.
        const auto run = corvel::test::runProcess(CORVEL_HOOK_PATH, args, env, payload.dump(2));
        ASSERT_EQ(run.exitStatus, 0);
        // qWaitFor runs the Qt event loop for up to 4000 ms, so the receiver's delivery can be
        // handled on this thread. If it times out, the failing payload is printed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return updated() != before; }, 4000)) << payload.dump();
        // Changes are published on a later turn. Flushing makes sessions() and the alerts reflect
        // this event before the caller checks them.
        agents->flush();
    }

    TempDir dir;
    // This depends on `dir` being declared above it, because members are initialized in
    // declaration order.
    std::string socket = (dir / "corvel.sock").string();
    int readings = 0;
    // Members are destroyed in reverse order, so the state and its receiver go away before `dir`
    // removes the socket's folder.
    std::unique_ptr<AgentsState> agents;
    std::vector<AgentAlert> alerts;
};

} // namespace

// Each row runs one agent's own event names and field spellings through the tool. The checks are
// made after all but the last event and then after the last one.
TEST_F(AgentsEndToEnd, EachAgentsHooksBecomeItsSession)
{
    // One agent's scripted events together with the session the panel is expected to show for
    // them.
    struct Agent {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        std::vector<json> events;
        // The session after every event but the last, which asks for the user.
        std::string id;
        AgentKind kind;
        std::string project;
        std::optional<std::string> tool;
        std::optional<std::string> detail;
        std::vector<std::string> recent;
        QString step;
        QString question;
        std::optional<std::string> origin;
    };
    // The payloads differ per agent in the same way the agents differ. Cursor uses conversation_id
    // and workspace_roots, Copilot CLI uses sessionId and toolArgs as a JSON string, and the Codex
    // and Gemini events after the first carry no cwd. In every case the project still comes from
    // the first event.
    const Agent agents_[] = {
        {"Claude Code",
         {"claude"},
         {},
         {{{"hook_event_name", "SessionStart"},
           {"session_id", "cc-1"},
           {"cwd", "/home/me/shop"},
           {"source", "startup"}},
          {{"hook_event_name", "UserPromptSubmit"},
           {"session_id", "cc-1"},
           {"cwd", "/home/me/shop"},
           {"prompt", "Add a cart to the shop"}},
          {{"hook_event_name", "PreToolUse"},
           {"session_id", "cc-1"},
           {"cwd", "/home/me/shop"},
           {"tool_name", "Bash"},
           {"tool_input", {{"command", "npm test"}, {"description", "Run the tests"}}}},
          {{"hook_event_name", "Notification"},
           {"session_id", "cc-1"},
           {"cwd", "/home/me/shop"},
           {"notification_type", "permission_prompt"},
           {"message", "Claude needs your permission to use Bash"}}},
         "cc-1",
         AgentKind::claude,
         "shop",
         "Bash",
         "Run the tests",
         {"Ran: Run the tests"},
         QStringLiteral("Running: Run the tests"),
         QStringLiteral("Claude needs your permission to use Bash"),
         std::nullopt},
        {"Codex",
         {"codex"},
         {{"TERM_PROGRAM", "vscode"}},
         {{{"hook_event_name", "UserPromptSubmit"},
           {"session_id", "cx-1"},
           {"cwd", "/home/me/api"},
           {"prompt", "fix the failing test"}},
          {{"hook_event_name", "PreToolUse"},
           {"session_id", "cx-1"},
           {"tool_name", "Bash"},
           {"tool_input", {{"command", "pytest -q"}}}},
          {{"hook_event_name", "PermissionRequest"}, {"session_id", "cx-1"}, {"tool_name", "Bash"}}},
         "cx-1",
         AgentKind::codex,
         "api",
         "Bash",
         "pytest -q",
         {"Ran: pytest -q"},
         QStringLiteral("Running: pytest -q"),
         QStringLiteral("Allow Codex to use Bash?"),
         "com.microsoft.VSCode"},
        {"Cursor",
         {"cursor"},
         {},
         {{{"hook_event_name", "beforeSubmitPrompt"},
           {"conversation_id", "cu-1"},
           {"workspace_roots", {"/home/me/landing"}},
           {"prompt", "a hero section"}},
          {{"hook_event_name", "preToolUse"},
           {"conversation_id", "cu-1"},
           {"tool_name", "edit_file"},
           {"tool_input", {{"target_file", "/home/me/landing/src/Hero.tsx"}}}},
          // Cursor has no question event: its runs end instead.
          {{"hook_event_name", "stop"}, {"conversation_id", "cu-1"}, {"status", "completed"}}},
         "cu-1",
         AgentKind::cursor,
         "landing",
         "Edit",
         "Hero.tsx",
         {"Edited Hero.tsx"},
         QStringLiteral("Editing Hero.tsx"),
         QString(),
         std::nullopt},
        {"Gemini CLI",
         {"gemini"},
         {},
         {{{"hook_event_name", "SessionStart"}, {"session_id", "ge-1"}, {"cwd", "/home/me/notes-cli"}},
          {{"hook_event_name", "BeforeAgent"}, {"session_id", "ge-1"}, {"prompt", "refactor the parser"}},
          {{"hook_event_name", "BeforeTool"},
           {"session_id", "ge-1"},
           {"tool_name", "read_file"},
           {"tool_input", {{"absolute_path", "/home/me/notes-cli/parser.py"}}}},
          {{"hook_event_name", "Notification"},
           {"session_id", "ge-1"},
           {"notification_type", "ToolPermission"},
           {"message", "Allow run_shell_command?"}}},
         "ge-1",
         AgentKind::gemini,
         "notes-cli",
         "Read",
         "parser.py",
         {"Read parser.py"},
         QStringLiteral("Reading parser.py"),
         QStringLiteral("Allow run_shell_command?"),
         std::nullopt},
        {"Copilot CLI",
         {"copilot", "preToolUse"},
         {},
         {{{"hook_event_name", "sessionStart"}, {"sessionId", "co-1"}, {"cwd", "/home/me/dashboard"}},
          {{"hook_event_name", "userPromptSubmitted"}, {"sessionId", "co-1"}, {"prompt", "build it"}},
          {{"hook_event_name", "preToolUse"},
           {"sessionId", "co-1"},
           {"toolName", "bash"},
           {"toolArgs", R"({"command":"make dist"})"}},
          {{"hook_event_name", "agentStop"}, {"sessionId", "co-1"}}},
         "co-1",
         AgentKind::copilotCLI,
         "dashboard",
         "Bash",
         "make dist",
         {"Ran: make dist"},
         QStringLiteral("Running: make dist"),
         QString(),
         std::nullopt},
    };

    // `alerts` builds up across all five agents, so the expected count grows by one per agent
    // rather than being reset.
    std::size_t expectedAlerts = 0;
    for (const Agent& agent : agents_) {
        SCOPED_TRACE(agent.name);
        // Every event but the last. The check at 230 then shows these raised no alert of their
        // own.
        for (std::size_t i = 0; i + 1 < agent.events.size(); ++i)
            hook(agent.id, agent.args, agent.events[i], agent.env);
        // This is the session after its working events. The tool, detail, recent list and step
        // text all come from the single tool event each row sends.
        const std::optional<corvel::AgentSession> working = agents->session(QString::fromStdString(agent.id));
        ASSERT_TRUE(working);
        EXPECT_EQ(working->kind(), agent.kind);
        EXPECT_EQ(working->status, AgentStatus::working);
        EXPECT_EQ(working->project(), agent.project);
        EXPECT_EQ(working->tool, agent.tool);
        EXPECT_EQ(working->detail, agent.detail);
        EXPECT_EQ(working->recent, agent.recent);
        EXPECT_EQ(working->origin, agent.origin);
        EXPECT_EQ(AgentsState::stepText(*working), agent.step);
        // Busy while any session is working. This holds here because each earlier agent's session
        // ended as needs-input or done.
        EXPECT_TRUE(agents->isBusy());

        // The last event either asks for the user or ends the run. Either way it adds exactly one
        // alert.
        hook(agent.id, agent.args, agent.events.back(), agent.env);
        const corvel::AgentSession last = *agents->session(QString::fromStdString(agent.id));
        ASSERT_EQ(alerts.size(), ++expectedAlerts);
        const AgentAlert& alert = alerts.back();
        EXPECT_EQ(alert.sessionID, QString::fromStdString(agent.id));
        // An empty question marks the agents whose last event ends the run (Cursor and Copilot
        // CLI). Those expect a finished alert instead.
        if (!agent.question.isEmpty()) {
            EXPECT_EQ(last.status, AgentStatus::needsInput);
            EXPECT_EQ(alert.kind, AgentAlertKind::needsInput);
            // The subtitle joins the project and the question with a middle dot, for example "shop
            // · Claude needs your permission to use Bash".
            EXPECT_EQ(alert.subtitle,
                      QString::fromStdString(agent.project) + QStringLiteral(" \u00B7 ") + agent.question);
            EXPECT_EQ(agents->primary()->id, agent.id) << "the session that asks comes first";
        } else {
            EXPECT_EQ(last.status, AgentStatus::done);
            EXPECT_EQ(alert.kind, AgentAlertKind::finished);
        }
        // The alert is cleared before the next agent's events, so that agent's last event is
        // checked against a fresh alert.
        agents->dismissAlert();
    }
    // One session per agent. None were pruned or merged while the five ran one after another.
    EXPECT_EQ(agents->sessions().size(), 5);
}

// Feeds the receiver junk, a line cut short, an oversized line and idle clients. A real hook event
// must still be handled afterwards.
TEST_F(AgentsEndToEnd, BadInputNeverStopsTheReceiver)
{
    // Opens a raw client on the receiver's socket and sends every byte. It closes the connection
    // unless `close` is false, and returns the descriptor either way so that open ones can be
    // closed later.
    const auto raw = [&](const std::string& bytes, bool close = true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = corvel::UnixSocket::address(socket);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // Looping covers partial sends. MSG_NOSIGNAL makes a peer that has gone away show up
            // as an error return instead of a SIGPIPE that would end the test process. A zero or
            // negative result stops the sending.
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        if (close)
            ::close(fd);
        return fd;
    };
    // Junk, a line cut short, a line far past any limit, and a crowd of
    // clients that connect and say nothing, all at once.
    raw("\x00\xff junk \n{\"not\": \"a hook line\"}\n[1,2,3]\n"s);
    // This line has no closing brace and no newline, and the connection closes partway through.
    raw(R"({"source":"claude","event":{"hook_event_name":"Stop","session_id":"ha)");
    std::atomic<bool> hugeSent{false};
    // Three million bytes can block in send until the receiver reads them, so they are sent from
    // their own thread. That keeps this thread free to run the event loop.
    std::thread huge([&] {
        raw(std::string(3'000'000, '{'));
        hugeSent = true;
    });
    // These hundred clients stay connected and send nothing, so they are open while the huge line
    // is sent and the real hook runs.
    std::vector<int> silent;
    for (int i = 0; i < 100; ++i)
        silent.push_back(raw("", false));
    // Wait while the big one is sent; the receiver must not hold it up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hugeSent.load(); }, 5000));
    // The thread has set the flag by now, or the wait has failed. In both cases join waits for it
    // to end before `raw`'s captures go out of scope.
    huge.join();

    // A real hook event still arrives, and the silent ones are let go.
    hook("after", {"claude"}, {{"hook_event_name", "Stop"}, {"session_id", "after"}, {"cwd", "/home/me/ok"}});
    EXPECT_EQ(agents->session(QStringLiteral("after"))->status, AgentStatus::done);
    // Only the real event made a session. None of the junk lines, the cut line or the huge line
    // did.
    EXPECT_EQ(agents->sessions().size(), 1);
    EXPECT_TRUE(agents->receiving());
    for (int fd : silent)
        ::close(fd);
    // The count of open clients must come back to zero once the silent descriptors are closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return agents->receiver()->openClients() == 0; }, 3000))
        << "the silent clients are let go, so the receiving thread waits without a timeout";
}
