// The coding agents' state: sessions from hook events, their order, alerts,
// pruning, tool scans over a fixed machine, the hook switches against real
// files in a temporary home, and the demonstration data.
#include "AgentsTestSupport.h"
#include "HeldPool.h"

#include "Base/PanelColors.h"
#include "Modules/Agents/AgentIcons.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Garden/GardenHooks.h"
#include "Modules/Garden/GardenState.h"

#include <CorvelCore/AgentHooks.h>
#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/HookInstaller.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>

using namespace std::chrono_literals;
using corvel::AgentKind;
using corvel::AgentSession;
using corvel::AgentStatus;
using corvel::test::FakeAgentEnvironment;
using corvel::test::TempDir;
using nlohmann::json;

namespace {

// Builds a session whose cwd is /home/me/<id>, so its project reads as its id. It starts and was
// last updated at `updated`.
AgentSession session(const char* id, const char* source, AgentStatus status, AgentsState::TimePoint updated,
                     std::optional<std::string> tool = {}, std::optional<std::string> detail = {},
                     std::optional<std::string> message = {})
{
    AgentSession s;
    s.id = id;
    s.source = source;
    s.cwd = std::string("/home/me/") + id;
    s.status = status;
    s.tool = std::move(tool);
    s.detail = std::move(detail);
    s.message = std::move(message);
    s.startedAt = s.updatedAt = updated;
    return s;
}

// A hook message as the receiver hands it on: the agent's source name, its payload, and the origin
// app when there is one.
corvel::HookEnvelope::Message event(const char* source, json payload, std::optional<std::string> origin = {})
{
    return {source, std::move(payload), std::move(origin)};
}

// The session ids in list order, for comparing orderings.
std::vector<std::string> ids(const QList<AgentSession>& sessions)
{
    std::vector<std::string> out;
    for (const AgentSession& s : sessions)
        out.push_back(s.id);
    return out;
}

// The tool kinds in list order, for comparing scan results.
std::vector<AgentKind> kinds(const QList<AgentTool>& tools)
{
    std::vector<AgentKind> out;
    for (const AgentTool& t : tools)
        out.push_back(t.kind);
    return out;
}

// A state on a hand-set clock, a fixed machine and a temporary home.
class AgentsStateTest : public ::testing::Test {
protected:
    // Every state in these tests reads `now`, so time moves only when a test sets it. Each
    // environment the state asks for is a fresh copy of `machine`. Changes a test makes to
    // `machine` therefore reach the next scan. An environment asked for without reading processes
    // shows nothing running and no command lines.
    AgentsState::Setup setup()
    {
        AgentsState::Setup s;
        s.helperPath = "/opt/quelby/libexec/quelby/corvel-hook";
        s.home = home.path();
        s.clock = [this] { return now; };
        s.environment = [this](bool readProcesses) {
            auto environment = std::make_unique<FakeAgentEnvironment>(machine);
            if (!readProcesses) {
                environment->running.clear();
                environment->commandLines.clear();
            }
            return environment;
        };
        return s;
    }
    TempDir home;
    // Claude Code's settings path is sent into the temporary home. This works because `home` is
    // declared, and so created, first.
    corvel::test::ScopedEnv claudeSettings{"CORVEL_CLAUDE_SETTINGS",
                                           (home / ".claude/settings.json").string()};
    // The fixed starting time that tests move forward by hand.
    AgentsState::TimePoint now = AgentsState::TimePoint(std::chrono::seconds(1'700'000'000));
    // Filled in by tests to say what is installed, what runs and what is on the path, before they
    // scan.
    FakeAgentEnvironment machine;
};

} // namespace

// needsInput and done show the message, or a fallback without one. idle ignores tool, detail and
// message. A working session maps known tool names to a verb plus detail; with only a detail it
// shows the detail alone; with neither, or with an unknown tool, it shows "Working". Lower-case
// "bash" is not one of the mapped names, so it gives just "x".
TEST(AgentsStepText, PhrasesForEachStatusAndTool)
{
    // The time has no bearing on the step text.
    const auto t = AgentsState::TimePoint();
    struct Row {
        AgentStatus status;
        std::optional<std::string> tool;
        std::optional<std::string> detail;
        std::optional<std::string> message;
        const char* expected;
    };
    const Row rows[] = {
        {AgentStatus::idle, "Bash", "ls", "hi", "Idle"},
        {AgentStatus::needsInput, {}, {}, "Allow?", "Allow?"},
        {AgentStatus::needsInput, {}, {}, {}, "Needs your input"},
        {AgentStatus::done, {}, {}, "Shipped.", "Shipped."},
        {AgentStatus::done, {}, {}, {}, "Finished"},
        {AgentStatus::working, {}, "thinking", {}, "thinking"},
        {AgentStatus::working, {}, {}, {}, "Working"},
        {AgentStatus::working, "Bash", {}, {}, "Running a command"},
        {AgentStatus::working, "Bash", "npm test", {}, "Running: npm test"},
        {AgentStatus::working, "MultiEdit", "App.tsx", {}, "Editing App.tsx"},
        {AgentStatus::working, "Write", {}, {}, "Editing files"},
        {AgentStatus::working, "Read", "a.md", {}, "Reading a.md"},
        {AgentStatus::working, "Glob", "**/*.ts", {}, "Searching **/*.ts"},
        {AgentStatus::working, "Grep", {}, {}, "Searching"},
        {AgentStatus::working, "WebSearch", "qt 6.4", {}, "Browsing: qt 6.4"},
        {AgentStatus::working, "Agent", {}, {}, "Running a subagent"},
        {AgentStatus::working, "bash", "x", {}, "x"},
        {AgentStatus::working, "Mystery", {}, {}, "Working"},
    };
    for (const Row& row : rows) {
        AgentSession s = session("s", "claude", row.status, t, row.tool, row.detail, row.message);
        EXPECT_EQ(AgentsState::stepText(s), QString::fromUtf8(row.expected)) << row.expected;
    }
}

// The list is ordered by status first and then by latest update. The needs-input session leads
// even though it is 500 s old, and new-work (5 s ago) comes before old-work (50 s ago). Done comes
// before idle.
TEST_F(AgentsStateTest, SessionsAreOrderedByStatusThenByTheLatestEvent)
{
    AgentsState agents(setup());
    // With no sessions, the primary kind falls back to Claude Code and the accent is gray.
    EXPECT_EQ(agents.primaryKind(), AgentKind::claude);
    EXPECT_EQ(agents.accentColor(), PanelColors::gray());
    agents.setSessions({session("old-work", "codex", AgentStatus::working, now - 50s),
                        session("idle", "claude", AgentStatus::idle, now),
                        session("new-work", "gemini", AgentStatus::working, now - 5s),
                        session("done", "claude", AgentStatus::done, now),
                        session("ask", "mystery-agent", AgentStatus::needsInput, now - 500s)});
    EXPECT_EQ(ids(agents.sessions()),
              (std::vector<std::string>{"ask", "new-work", "old-work", "done", "idle"}));
    EXPECT_EQ(agents.primary()->id, "ask");
    EXPECT_EQ(agents.primaryKind(), AgentKind::claude) << "an unknown source counts as Claude Code";
    // The shared icon set follows the state's primary kind. After 448 it moves to Gemini.
    EXPECT_EQ(AgentIcons::shared().primaryKind(), AgentKind::claude);
    // Filtering by kind keeps the overall order and includes the unknown source, because it counts
    // as Claude Code.
    EXPECT_EQ(ids(agents.sessions(AgentKind::claude)), (std::vector<std::string>{"ask", "done", "idle"}));
    EXPECT_TRUE(agents.needsAttention());
    // A session that needs input gives orange. Only working sessions give the plain accent at 450.
    EXPECT_EQ(agents.accentColor(), PanelColors::orange());

    agents.setSessions({session("w", "gemini", AgentStatus::working, now)});
    EXPECT_EQ(AgentIcons::shared().primaryKind(), AgentKind::gemini);
    EXPECT_EQ(agents.accentColor(), PanelColors::accent());
    EXPECT_FALSE(agents.needsAttention());
    EXPECT_TRUE(agents.isBusy());

    QSignalSpy changed(&agents, &AgentsState::sessionsChanged);
    agents.setSessions({session("w", "gemini", AgentStatus::working, now)});
    // The spy starts after the list is set. Setting an equal list a second time emits no
    // sessionsChanged.
    EXPECT_EQ(changed.count(), 0) << "the same list publishes nothing";
}

// A single session goes from working, to asking, to answered, to stopped. Repeats of the same
// event must add no second alert or finished run.
TEST_F(AgentsStateTest, HookEventsBecomeSessionsAndOneAlertPerChange)
{
    AgentsState agents(setup());
    std::vector<AgentAlert> raised;
    QObject::connect(&agents, &AgentsState::alertChanged, &agents, [&] {
        if (agents.alert())
            raised.push_back(*agents.alert());
    });
    std::vector<AgentsState::FinishedRun> runs;
    // Each call hands over a batch of finished runs. These are gathered so the count covers every
    // batch.
    agents.onRunsFinished = [&](const std::vector<AgentsState::FinishedRun>& finished) {
        runs.insert(runs.end(), finished.begin(), finished.end());
    };

    const json base = {{"session_id", "s1"}, {"cwd", "/home/me/shop"}};
    // Merges the event's fields into the shared session id and cwd, so every event lands on
    // session s1 in project "shop".
    const auto with = [&](json extra) {
        json payload = base;
        payload.update(extra);
        return payload;
    };
    agents.receive(
        {event("claude", with({{"hook_event_name", "UserPromptSubmit"}, {"prompt", "add a cart"}}))});
    // receive only queues the change. Nothing shows until flush, or until a later turn of the
    // event loop.
    EXPECT_TRUE(agents.sessions().isEmpty()) << "published on the next turn";
    agents.flush();
    ASSERT_EQ(agents.sessions().size(), 1);
    EXPECT_EQ(agents.sessions().front().status, AgentStatus::working);

    // A permission prompt, twice: one alert.
    const json prompt = with({{"hook_event_name", "Notification"},
                              {"notification_type", "permission_prompt"},
                              {"message", "Claude needs your permission to use Bash"}});
    agents.receive({event("claude", prompt)});
    agents.flush();
    // The second identical prompt changes nothing in the session, so it raises no second alert.
    agents.receive({event("claude", prompt)});
    agents.flush();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].kind, AgentAlertKind::needsInput);
    // The title is built from the agent's display name, "Claude Code".
    EXPECT_EQ(raised[0].title, QStringLiteral("Claude Code needs you"));
    EXPECT_EQ(raised[0].subtitle, QStringLiteral("shop \u00B7 Claude needs your permission to use Bash"));
    EXPECT_EQ(raised[0].sessionID, QStringLiteral("s1"));

    // Answered in the terminal: the question's alert goes.
    agents.receive({event("claude", with({{"hook_event_name", "PreToolUse"},
                                          {"tool_name", "Bash"},
                                          {"tool_input", {{"command", "npm test"}}}}))});
    agents.flush();
    // A tool starting after the question means it was answered elsewhere, so the needs-input alert
    // is cleared.
    EXPECT_EQ(agents.alert(), std::nullopt);

    // Stopping, twice: one finished alert and one finished run.
    const json stop = with({{"hook_event_name", "Stop"}, {"last_assistant_message", "Added the cart."}});
    // Only the first Stop carries an origin. The second, identical Stop finds the session already
    // done and adds neither an alert nor a run.
    agents.receive({event("claude", stop, "com.microsoft.VSCode")});
    agents.flush();
    agents.receive({event("claude", stop)});
    agents.flush();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1].kind, AgentAlertKind::finished);
    EXPECT_EQ(raised[1].title, QStringLiteral("Claude Code finished"));
    EXPECT_EQ(raised[1].subtitle, QStringLiteral("shop \u00B7 Added the cart."));
    ASSERT_EQ(runs.size(), 1u);
    // A finished run is compared as a pair of the agent kind and the optional origin app.
    EXPECT_EQ(runs[0],
              std::make_pair(AgentKind::claude, std::optional(QStringLiteral("com.microsoft.VSCode"))));

    // A dismissed alert that was still waiting to be raised never shows.
    agents.dismissAlert();
    agents.receive({event("gemini", {{"hook_event_name", "Notification"},
                                     {"session_id", "g"},
                                     {"notification_type", "ToolPermission"},
                                     {"message", "Run ls?"}})});
    // Dismissing while the ask is still queued and not yet flushed keeps its alert from ever being
    // raised. The session still records the question.
    agents.dismissAlert();
    agents.flush();
    EXPECT_EQ(agents.alert(), std::nullopt);
    EXPECT_EQ(raised.size(), 2u);
    EXPECT_EQ(agents.session(QStringLiteral("g"))->status, AgentStatus::needsInput);
}

// Two agents in one receive, then both change again 10 s later. The ask from one must be alerted
// ahead of the other's finished run.
TEST_F(AgentsStateTest, TwoAgentsAtOnceAndAQuestionOutranksAFinishedRun)
{
    AgentsState agents(setup());
    agents.receive(
        {event("codex", {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "x"}}),
         event("gemini", {{"hook_event_name", "BeforeAgent"}, {"session_id", "g"}, {"prompt", "go"}})});
    now += 10s;
    agents.receive(
        {event("codex",
               {{"hook_event_name", "PermissionRequest"}, {"session_id", "x"}, {"tool_name", "Bash"}}),
         event("gemini",
               {{"hook_event_name", "AfterAgent"}, {"session_id", "g"}, {"prompt_response", "Done."}})});
    // The spy can be created after receive because publishing waits for a later turn of the event
    // loop. qWaitFor then supplies that turn.
    QSignalSpy published(&agents, &AgentsState::sessionsChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, 2000));
    EXPECT_EQ(ids(agents.sessions()), (std::vector<std::string>{"x", "g"}));
    ASSERT_TRUE(agents.alert());
    EXPECT_EQ(agents.alert()->kind, AgentAlertKind::needsInput);
    EXPECT_EQ(agents.alert()->title, QStringLiteral("OpenAI Codex needs you"));
    // The Codex session was never given a cwd, so its project shows as "Session". Its question is
    // built from tool_name.
    EXPECT_EQ(agents.alert()->subtitle, QStringLiteral("Session \u00B7 Allow Codex to use Bash?"));
    EXPECT_EQ(agents.primaryKind(), AgentKind::codex);
}

// A thousand events spread over seven sessions (i % 7) in one turn must produce a single publish.
TEST_F(AgentsStateTest, ABurstIsPublishedOnce)
{
    AgentsState agents(setup());
    QSignalSpy published(&agents, &AgentsState::sessionsChanged);
    for (int i = 0; i < 1000; ++i) {
        agents.receive({event("claude", {{"hook_event_name", "PreToolUse"},
                                         {"session_id", "s" + std::to_string(i % 7)},
                                         {"tool_name", "Read"},
                                         {"tool_input", {{"file_path", "/a/f" + std::to_string(i)}}}})});
    }
    EXPECT_EQ(published.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, 2000));
    // A short extra wait shows that no second publish follows the first.
    QTest::qWait(20);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(agents.sessions().size(), 7);
}

// Events arrive about every 5 ms for 400 ms. Publishing must be limited to about one per
// publishGap without losing the final burst.
TEST_F(AgentsStateTest, BurstsOnEveryTurnArePublishedOnceAGapAndTheLastIsNotLost)
{
    AgentsState agents(setup());
    QSignalSpy published(&agents, &AgentsState::sessionsChanged);
    QElapsedTimer clock;
    clock.start();
    int bursts = 0;
    while (clock.elapsed() < 400) {
        agents.receive({event("claude", {{"hook_event_name", "UserPromptSubmit"},
                                         {"session_id", "s" + std::to_string(bursts++)}})});
        QTest::qWait(5);
    }
    ASSERT_GT(bursts, 30) << "the bursts come on many turns";
    // One publish at once, then at most one a gap while they keep coming.
    const auto gaps = 400 / AgentsState::publishGap.count();
    EXPECT_LE(published.count(), gaps + 1);
    EXPECT_GE(published.count(), 2) << "a flood still shows as it goes";
    // Every session must show once the flood stops, including the one made by the final burst.
    ASSERT_TRUE(QTest::qWaitFor([&] { return agents.sessions().size() == bursts; }, 2000))
        << "the last burst is published when the flood ends";
}

// The working session w is due first: its 900 s quiet limit plus 1 ms, from the event at `now`.
// The done session d follows at 7200 s plus 1 ms.
TEST_F(AgentsStateTest, QuietSessionsArePrunedOnlyWhenDue)
{
    AgentsState agents(setup());
    agents.flush();
    EXPECT_EQ(agents.pruneDue(), std::nullopt) << "nothing to prune, no timer";
    agents.receive({event("claude", {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "w"}}),
                    event("claude", {{"hook_event_name", "Stop"}, {"session_id", "d"}})});
    agents.flush();
    ASSERT_TRUE(agents.pruneDue());
    EXPECT_EQ(*agents.pruneDue(), now + 900s + 1ms);

    now += 901s;
    agents.prune();
    // Going quiet past the limit turns a working session idle. It is not removed, and isBusy
    // becomes false.
    EXPECT_EQ(agents.session(QStringLiteral("w"))->status, AgentStatus::idle);
    EXPECT_FALSE(agents.isBusy());
    EXPECT_EQ(*agents.pruneDue(), now - 901s + 7200s + 1ms) << "the done session goes next";

    now += 7200s;
    // 7200 s later, both the done session and the idle one have been removed. No prune is due any
    // more.
    agents.prune();
    EXPECT_TRUE(agents.sessions().isEmpty());
    EXPECT_EQ(agents.pruneDue(), std::nullopt);
}

namespace {

// A notification from session `id` in /home/me/<project> that asks for input.
corvel::HookEnvelope::Message asks(const std::string& id, const std::string& project)
{
    // A Claude Code permission prompt from session `id`, with cwd /home/me/<project>.
    return event("claude", {{"hook_event_name", "Notification"},
                            {"session_id", id},
                            {"cwd", "/home/me/" + project},
                            {"notification_type", "permission_prompt"},
                            {"message", "Claude needs your permission to use Bash"}});
}

// The ids "<prefix>000" to "<prefix><count - 1>", zero-padded to three places.
std::vector<std::string> numbered(const std::string& prefix, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Pads to three digits and no further. For example, numbered("f", 3) gives f000, f001,
        // f002, while i = 1000 gets no zeros and gives f1000.
        out.push_back(prefix + std::string(3 - std::min<std::size_t>(3, n.size()), '0') + n);
    }
    return out;
}

} // namespace

// More sessions than the cap, one a second. Sessions go in order of least recent activity, and the
// overflow warning is logged only once.
TEST_F(AgentsStateTest, SessionsAreCappedTheLeastRecentlyActiveGoingFirst)
{
    // A message handler is a plain function pointer, so the lambda cannot capture. It counts
    // through a static, which is reset here in case the test runs more than once.
    static int said = 0;
    said = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QStringLiteral("coding-agent sessions at once")))
                ++said;
        });
    constexpr std::size_t most = corvel::AgentReducer::maxSessions;
    AgentsState agents(setup());
    agents.receive({event("claude", {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "old"}}),
                    event("claude", {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "busy"}})});
    // A script makes a new session a second, for longer than the cap lasts,
    // while a real one keeps working.
    const std::vector<std::string> flood = numbered("f", int(most) + 100);
    for (const std::string& id : flood) {
        now += 1s;
        agents.receive({asks(id, id)});
        if (id.ends_with("0"))
            agents.receive(
                {event("claude",
                       {{"hook_event_name", "PreToolUse"}, {"session_id", "busy"}, {"tool_name", "Read"}})});
    }
    agents.flush();
    // The previous handler is put back before the checks, so a failing check cannot leave this
    // handler installed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(agents.store().size(), most);
    EXPECT_EQ(agents.sessions().size(), qsizetype(most));
    EXPECT_FALSE(agents.session(QStringLiteral("old"))) << "quiet the longest";
    EXPECT_TRUE(agents.session(QStringLiteral("busy"))) << "active all along";
    EXPECT_FALSE(agents.session(QString::fromStdString(flood[99]))) << "the flood's earliest go";
    EXPECT_TRUE(agents.session(QString::fromStdString(flood[101])));
    EXPECT_TRUE(agents.session(QString::fromStdString(flood.back())));
    EXPECT_EQ(said, 1) << "told once, not once per session";

    // One that went comes back with its next event.
    agents.receive({event("claude", {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "old"}})});
    agents.flush();
    EXPECT_TRUE(agents.session(QStringLiteral("old")));
    EXPECT_EQ(agents.store().size(), most);
}

// Asks that come within a gap of a raised one are held. At the gap's end they are joined into one
// alert, and asks answered meanwhile are left out.
TEST_F(AgentsStateTest, AsksForInputCloseTogetherBecomeOneAlert)
{
    AgentsState agents(setup());
    std::vector<AgentAlert> raised;
    QObject::connect(&agents, &AgentsState::alertChanged, &agents, [&] {
        if (agents.alert())
            raised.push_back(*agents.alert());
    });
    // Sets the clock to the fixed start plus `at`, delivers the events, and publishes them at
    // once.
    const auto receiveAt = [&](std::chrono::seconds at, std::vector<corvel::HookEnvelope::Message> events) {
        now = AgentsState::TimePoint(std::chrono::seconds(1'700'000'000)) + at;
        agents.receive(events);
        agents.flush();
    };
    const AgentsState::TimePoint t0 = now;

    // The first ask shows at once, as it always has.
    receiveAt(0s, {asks("a", "shop")});
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].title, QStringLiteral("Claude Code needs you"));
    EXPECT_EQ(raised[0].subtitle, QStringLiteral("shop \u00B7 Claude needs your permission to use Bash"));
    EXPECT_EQ(raised[0].sessionID, QStringLiteral("a"));
    EXPECT_EQ(agents.heldAlertDue(), std::nullopt);

    // Those that follow within the gap wait for its end; one answered
    // meanwhile drops out.
    receiveAt(1s, {asks("b", "blog")});
    // d asks and is answered in the same batch, so it is not among the held asks.
    receiveAt(2s, {asks("c", "api"), asks("d", "docs"),
                   event("claude",
                         {{"hook_event_name", "PreToolUse"}, {"session_id", "d"}, {"tool_name", "Read"}})});
    receiveAt(3s, {asks("e", "blog")});
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_EQ(agents.heldAlertDue(), t0 + AgentsState::inputAlertGap);
    receiveAt(AgentsState::inputAlertGap, {});
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1].kind, AgentAlertKind::needsInput);
    // Three sessions still need input: b, c and e. Their projects, latest first and each named
    // once, are e's blog, c's api and b's blog, which gives "blog and api". A joined alert names
    // no single session.
    EXPECT_EQ(raised[1].title, QStringLiteral("3 agents need you"));
    EXPECT_EQ(raised[1].subtitle, QStringLiteral("blog and api")) << "each project once, the latest first";
    EXPECT_EQ(raised[1].sessionID, std::nullopt);
    EXPECT_EQ(agents.heldAlertDue(), std::nullopt);

    // A lone ask after it keeps the alert of its own, at the next gap's end.
    receiveAt(6s, {asks("f", "shop")});
    EXPECT_EQ(raised.size(), 2u);
    receiveAt(10s, {});
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[2].title, QStringLiteral("Claude Code needs you"));
    EXPECT_EQ(raised[2].sessionID, QStringLiteral("f"));

    // Held asks go with a dismissed alert.
    receiveAt(11s, {asks("g", "shop")});
    // Dismissing the alert while g's ask is held also drops g's held ask, so nothing is raised at
    // 20 s.
    agents.dismissAlert();
    receiveAt(20s, {});
    EXPECT_EQ(raised.size(), 3u);

    // Many at once, in one burst, past the cap on sessions: one alert for
    // those still kept.
    std::vector<corvel::HookEnvelope::Message> burst;
    for (const std::string& id : numbered("p", int(corvel::AgentReducer::maxSessions) + 100))
        burst.push_back(asks(id, id));
    receiveAt(30s, burst);
    ASSERT_EQ(raised.size(), 4u);
    EXPECT_EQ(raised[3].title, QStringLiteral("%1 agents need you").arg(corvel::AgentReducer::maxSessions));
    EXPECT_EQ(raised[3].subtitle,
              QStringLiteral("p100, p101 and %1 more").arg(corvel::AgentReducer::maxSessions - 2));
}

namespace {

// A run of session `id` in /home/me/<project> that ends.
corvel::HookEnvelope::Message stops(const std::string& id, const std::string& project,
                                    std::optional<std::string> origin = {})
{
    // A Claude Code Stop for session `id` in /home/me/<project>, carrying the optional origin app.
    return event("claude", {{"hook_event_name", "Stop"}, {"session_id", id}, {"cwd", "/home/me/" + project}},
                 std::move(origin));
}

// Counts the atomic replacements of one file name, by the file layer's own calls.
struct Replacements {
    static inline std::string name;
    static inline std::atomic<int> count{0};
    explicit Replacements(std::string file) : scope(counting(std::move(file))) {}
    static corvel::AtomicFile::SystemCalls counting(std::string file)
    {
        name = std::move(file);
        // The count starts again with each new instance.
        count = 0;
        corvel::AtomicFile::SystemCalls calls = corvel::AtomicFile::systemCalls();
        calls.rename = [](const char* from, const char* to) {
            if (std::filesystem::path(to).filename() == name)
                ++count;
            // The real rename still happens, so saves behave as usual while being counted.
            return ::rename(from, to);
        };
        return calls;
    }
    // Holds the counting calls in place through AtomicFile's ScopedSystemCalls for as long as this
    // object lives.
    corvel::AtomicFile::ScopedSystemCalls scope;
};

} // namespace

// Any program of the user's can make up a flood of finished runs through the
// hook tool: a burst of a thousand is one banner, one garden change with one
// save, and credits the garden a few runs from a few apps, whatever the
// sessions claimed.
TEST_F(AgentsStateTest, ABurstOfFinishedRunsIsOneAlertAndOneSmallGardenChange)
{
    // Created first so that every save the garden makes is counted.
    const Replacements saves("garden.json");
    AgentsState agents(setup());
    // The garden uses the same hand-set clock, so its day rollup matches the state's times.
    GardenState garden(std::make_unique<GardenStore>(home / "garden.json"), corvel::Calendar::current(),
                       [this] { return now; });
    std::vector<std::size_t> handedOn;
    agents.onRunsFinished =
        [&, grow = GardenHooks::runsFinished(garden)](const std::vector<AgentsState::FinishedRun>& finished) {
            handedOn.push_back(finished.size());
            grow(finished);
        };
    std::vector<AgentAlert> raised;
    QObject::connect(&agents, &AgentsState::alertChanged, &agents, [&] {
        if (agents.alert())
            raised.push_back(*agents.alert());
    });
    QSignalSpy gardenChanges(&garden, &GardenState::ledgerChanged);
    const auto burst = [&](const std::string& prefix) {
        std::vector<corvel::HookEnvelope::Message> events;
        for (const std::string& id : numbered(prefix, 1000))
            events.push_back(stops(id, id, "app." + id + std::string(1000, 'x')));
        agents.receive(events);
        agents.flush();
    };

    burst("a");
    const std::size_t kept = corvel::AgentReducer::maxSessions;
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].kind, AgentAlertKind::finished);
    EXPECT_EQ(raised[0].title, QStringLiteral("%1 agents finished").arg(kept));
    // The kept sessions all stopped at the same instant, so they are named in id order, starting
    // from the first id that was not dropped.
    EXPECT_EQ(raised[0].subtitle, QStringLiteral("a500, a501 and %1 more").arg(kept - 2))
        << "the kept sessions, equally recent, by id";
    // The thousand stops are handed to the garden in one batch, which is limited to
    // maxRunsPerPublish runs.
    EXPECT_EQ(handedOn, std::vector<std::size_t>{AgentsState::maxRunsPerPublish}) << "one hand-over, bounded";
    EXPECT_EQ(gardenChanges.count(), 1);
    const DayRollup today = garden.ledger().rollup(now, garden.calendar());
    // The day gets the burst's fixed credit, not one run per claimed session.
    EXPECT_EQ(today.runs(), std::int64_t(GardenRules::RunCredit::burst));
    EXPECT_LE(today.apps.size(), GardenRules::maxAppsPerDay);
    for (const auto& [app, count] : today.apps)
        EXPECT_LE(app.size(), GardenRules::maxAppBytes);
    garden.store()->flush();
    EXPECT_EQ(saves.count.load(), 1) << "one save for the burst";

    // Another burst a second later: held for the alert's gap, then one more
    // banner; no credit is left, so the garden neither changes nor saves.
    now += 1s;
    burst("b");
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_EQ(agents.heldAlertDue(), now - 1s + AgentsState::finishedAlertGap);
    now += AgentsState::finishedAlertGap;
    agents.flush();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1].title, QStringLiteral("%1 agents finished").arg(kept));
    EXPECT_EQ(gardenChanges.count(), 1);
    garden.store()->flush();
    // The credit for the day is used up, so the second burst changes no ledger and writes no save.
    EXPECT_EQ(saves.count.load(), 1);

    // A minute on, a real run finishing counts again.
    now += 60s;
    agents.receive({stops("real", "shop", "org.gnome.Terminal")});
    agents.flush();
    EXPECT_EQ(garden.ledger().rollup(now, garden.calendar()).runs(), today.runs() + 1);
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[2].title, QStringLiteral("Claude Code finished"));
    EXPECT_EQ(raised[2].sessionID, QStringLiteral("real"));
}

// Rows of asks a second apart, each after an earlier alert has opened the gap. The subtitle lists
// projects latest first, names each project once, and lists two names plus a count when there are
// more than three.
TEST_F(AgentsStateTest, TheAlertOfManyAsksNamesTheirProjects)
{
    struct Row {
        const char* name;
        std::vector<const char*> projects; // in the order they ask, a second apart
        QString subtitle;
    };
    const Row rows[] = {
        {"two", {"shop", "blog"}, QStringLiteral("blog and shop")},
        {"three", {"shop", "blog", "api"}, QStringLiteral("api, blog and shop")},
        {"four: two and how many more",
         {"shop", "blog", "api", "docs"},
         QStringLiteral("docs, api and 2 more")},
        {"a project twice counts once", {"shop", "blog", "shop"}, QStringLiteral("shop and blog")},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row uses a fresh state. The ids use a running serial, so no row's ids repeat
        // another's.
        AgentsState agents(setup());
        // An earlier alert opens the gap; these come within it.
        agents.receive({asks("first" + std::to_string(serial), "home")});
        agents.flush();
        for (const char* project : row.projects) {
            now += 1s;
            agents.receive({asks("s" + std::to_string(++serial), project)});
            agents.flush();
        }
        now += AgentsState::inputAlertGap;
        agents.flush();
        ASSERT_TRUE(agents.alert());
        // The title counts sessions, not projects. The row with shop twice says 3 agents even
        // though its subtitle names two projects.
        EXPECT_EQ(agents.alert()->title, QStringLiteral("%1 agents need you").arg(row.projects.size()));
        EXPECT_EQ(agents.alert()->subtitle, row.subtitle);
    }
}

// The first scan runs on a bare machine. The second sets up apps, a running app, executables on
// the path, a running command line, and Codex's hooks installed in the temporary home.
TEST_F(AgentsStateTest, ScansListWhatIsInstalledInTheirOrder)
{
    // Nothing found, nothing running: an empty list (the page's empty state).
    AgentsState empty(setup());
    QSignalSpy emptyScanned(&empty, &AgentsState::scanned);
    empty.refreshTools();
    ASSERT_TRUE(emptyScanned.wait(5000));
    EXPECT_TRUE(empty.tools().isEmpty());

    machine.applications = {{"code", "/apps/code.desktop"}, {"cursor", "/apps/cursor.desktop"}};
    machine.appNames = {{"Visual Studio Code", "/apps/code.desktop"}, {"Cursor", "/apps/cursor.desktop"}};
    machine.running = {"/apps/cursor.desktop"};
    machine.executables = {"/usr/bin/aider", "/usr/bin/zed", "/usr/bin/codex"};
    machine.path = {"/usr/bin"};
    machine.commandLines = {"/usr/bin/aider --model x"};
    // Codex's hooks are in place; Claude Code's settings are not valid JSON.
    AgentsState agents(setup());
    // Codex's hooks are written to the temporary home with the state's helper path, so the scan
    // sees Codex as connected.
    ASSERT_EQ(corvel::AgentHookInstaller::install(corvel::HookMechanism::codexHooks,
                                                  home / ".codex/hooks.json", agents.helperPath()),
              std::nullopt);
    // A session of an agent detection does not find.
    agents.receive({event("claude", {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "c"}})});
    agents.flush();
    QSignalSpy scanned(&agents, &AgentsState::scanned);
    agents.refreshTools();
    ASSERT_TRUE(scanned.wait(5000));
    // Connected first (Codex, not running), then other hook states (Cursor
    // running, Claude Code from its session, VS Code), then running without
    // hooks (Aider), then the rest (Zed).
    EXPECT_EQ(kinds(agents.tools()),
              (std::vector<AgentKind>{AgentKind::codex, AgentKind::claude, AgentKind::cursor,
                                      AgentKind::vscode, AgentKind::aider, AgentKind::zed}));
    // Claude Code was not detected on the machine. It is listed only because of its session, which
    // counts as installed and running, with no app or icon and not connected.
    const AgentTool claude = agents.tools()[1];
    EXPECT_TRUE(claude.installed && claude.running);
    EXPECT_EQ(claude.appURL, std::nullopt);
    EXPECT_EQ(claude.iconURL, std::nullopt);
    EXPECT_EQ(claude.connection, AgentConnection::of(AgentConnection::State::notConnected));
    EXPECT_EQ(agents.tools()[2].appURL, QStringLiteral("/apps/cursor.desktop"));
    // The scan gives Cursor's desktop entry to the shared icons as well.
    EXPECT_EQ(AgentIcons::shared().url(AgentKind::cursor), QStringLiteral("/apps/cursor.desktop"));
    // Aider is in the list without any connection state.
    EXPECT_EQ(agents.tools()[4].connection, std::nullopt);

    QSignalSpy toolsChanged(&agents, &AgentsState::toolsChanged);
    agents.refreshTools();
    ASSERT_TRUE(scanned.wait(5000));
    // The spy starts after the first scan. A second scan of the same machine emits no
    // toolsChanged.
    EXPECT_EQ(toolsChanged.count(), 0) << "an unchanged scan publishes nothing";
}

// Scans asked for while one runs (the page shown again and again, the home
// view, the timer) make one more after it; one the app's full workers refuse
// waits for room and still lists what is installed.
TEST_F(AgentsStateTest, ScansMeanwhileMakeOneMoreAndARefusedOneWaitsForRoom)
{
    // Aider is the only executable. The first block asks for fifty scans while work is held; the
    // second block fills the pool before asking.
    machine.executables = {"/usr/bin/aider"};
    machine.path = {"/usr/bin"};
    AgentsState agents(setup());
    QSignalSpy scanned(&agents, &AgentsState::scanned);
    {
        corvel::test::HeldPool held;
        for (int i = 0; i < 50; ++i)
            agents.refreshTools();
        // While a scan is held, the other 49 requests fold into one waiting scan. After release,
        // the count reaches two scans.
        EXPECT_EQ(BackgroundWork::shared().waiting(), 1);
        held.release();
    }
    EXPECT_EQ(scanned.count(), 2);
    EXPECT_EQ(kinds(agents.tools()), std::vector<AgentKind>{AgentKind::aider});

    machine.executables = {"/usr/bin/aider", "/usr/bin/zed"};
    {
        corvel::test::HeldPool held;
        // fill leaves no room in the pool. The refused scan waits for room, and it runs once the
        // pool is released, finding zed as well.
        held.fill();
        agents.refreshTools();
        EXPECT_EQ(BackgroundWork::shared().waitingForRoom(), 1);
        held.release();
    }
    EXPECT_EQ(scanned.count(), 3);
    EXPECT_EQ(kinds(agents.tools()), (std::vector<AgentKind>{AgentKind::zed, AgentKind::aider}));
}

// Real settings files in the temporary home. Connecting adds the app's hook beside the user's own,
// and disconnecting leaves the file as the user had it.
TEST_F(AgentsStateTest, TheSwitchWritesAndRemovesHooksKeepingTheUsersOwn)
{
    const auto settings = home / ".claude/settings.json";
    std::filesystem::create_directories(settings.parent_path());
    // The temporary stream writes and closes the file within this statement.
    std::ofstream(settings)
        << R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"say done"}]}]}})";
    machine.executables = {"/usr/bin/claude", "/usr/bin/gemini"};
    machine.path = {"/usr/bin"};
    AgentsState agents(setup());
    QSignalSpy scanned(&agents, &AgentsState::scanned);
    agents.refreshTools();
    ASSERT_TRUE(scanned.wait(5000));
    ASSERT_EQ(kinds(agents.tools()), (std::vector<AgentKind>{AgentKind::claude, AgentKind::gemini}));

    agents.setConnected(AgentKind::claude, true);
    EXPECT_EQ(agents.connection(), AgentConnection::of(AgentConnection::State::connected));
    EXPECT_EQ(agents.tools()[0].connection, AgentConnection::of(AgentConnection::State::connected));
    json written = json::parse(std::ifstream(settings));
    EXPECT_EQ(written["model"], "opus");
    // The user's "say done" hook stays first, with the app's Stop hook added after it.
    ASSERT_EQ(written["hooks"]["Stop"].size(), 2u);
    EXPECT_EQ(written["hooks"]["Stop"][0]["hooks"][0]["command"], "say done");
    EXPECT_TRUE(std::filesystem::exists(home / ".claude/settings.json.corvel-backup"));

    // The int overload reaches the same switch, here for Gemini's settings file.
    agents.setConnected(static_cast<int>(AgentKind::gemini), true);
    EXPECT_TRUE(corvel::AgentHookInstaller::isInstalled(corvel::HookMechanism::geminiSettings,
                                                        home / ".gemini/settings.json", agents.helperPath()));

    agents.setConnected(AgentKind::claude, false);
    written = json::parse(std::ifstream(settings));
    // Disconnecting gives back the user's settings exactly, as parsed JSON.
    EXPECT_EQ(
        written,
        json::parse(
            R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"say done"}]}]}})"));
    EXPECT_EQ(agents.connection(), AgentConnection::of(AgentConnection::State::notConnected));

    // A file the installer must not touch: the failure shows on that agent only, until a retry succeeds.
    std::ofstream(settings) << "{ not json";
    agents.setConnected(AgentKind::claude, true);
    const AgentConnection failed =
        AgentConnection::failed(QStringLiteral("settings.json is not valid JSON, so it was left untouched."));
    EXPECT_EQ(agents.tools()[0].connection, failed);
    EXPECT_EQ(agents.tools()[1].connection, AgentConnection::of(AgentConnection::State::connected));
    EXPECT_EQ(agents.connection(), AgentConnection::of(AgentConnection::State::notConnected))
        << "the connection follows the file, not the failure";
    // Right after connectClaudeCode, connection() reports the kept failure instead of the file's
    // state.
    agents.connectClaudeCode();
    EXPECT_EQ(agents.connection(), failed) << "except right after connecting, which reports it";
    EXPECT_EQ(failed.text(),
              QStringLiteral("failed(\"settings.json is not valid JSON, so it was left untouched.\")"));
    std::ofstream(settings) << "{}";
    // Once the file is valid, a retry connects and clears the list of failures.
    agents.setConnected(AgentKind::claude, true);
    EXPECT_EQ(agents.tools()[0].connection, AgentConnection::of(AgentConnection::State::connected));
    EXPECT_TRUE(agents.failures().empty());
}

TEST_F(AgentsStateTest, RescansRunOnlyWhileThePageIsShown)
{
    AgentsState::Setup s = setup();
    // A short interval so several rescans fit in the wait.
    s.rescanInterval = 50ms;
    AgentsState agents(s);
    QSignalSpy scanned(&agents, &AgentsState::scanned);
    EXPECT_FALSE(agents.rescanning());
    agents.setPageShown(true);
    EXPECT_TRUE(agents.rescanning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanned.count() >= 3; }, 5000));
    agents.setPageShown(false);
    EXPECT_FALSE(agents.rescanning());
    // This gives any scan already under way time to report before the count is taken. No further
    // scans may follow over the next 200 ms.
    QTest::qWait(50);
    const int settled = int(scanned.count());
    QTest::qWait(200);
    EXPECT_EQ(scanned.count(), settled);

    // Demonstrations never scan.
    agents.loadDemo(std::nullopt, now);
    agents.setPageShown(true);
    EXPECT_FALSE(agents.rescanning());
    agents.setPageShown(false);
}

// The default demonstration, then the two chosen by --demo-tools arguments. None of them writes to
// the home folder.
TEST_F(AgentsStateTest, DemonstrationData)
{
    AgentsState agents(setup());
    agents.loadDemo(AgentAlertKind::needsInput, now);
    EXPECT_TRUE(agents.isDemo());
    EXPECT_EQ(ids(agents.sessions()).size(), 7u);
    EXPECT_EQ(agents.sessions().front().status, AgentStatus::needsInput);
    EXPECT_EQ(agents.primary()->id, agents.sessions().front().id);
    ASSERT_TRUE(agents.alert());
    EXPECT_EQ(agents.alert()->sessionID, QStringLiteral("b"));
    EXPECT_EQ(agents.connection(), AgentConnection::of(AgentConnection::State::connected));
    EXPECT_EQ(agents.tools().size(), 10);
    EXPECT_EQ(agents.session(QStringLiteral("a"))->startedAt, now - 134s);

    // showDemoAlert(nothing) keeps the alert; dismissing twice publishes once.
    agents.showDemoAlert(std::nullopt);
    EXPECT_TRUE(agents.alert());
    QSignalSpy alerts(&agents, &AgentsState::alertChanged);
    agents.dismissAlert();
    agents.dismissAlert();
    EXPECT_EQ(alerts.count(), 1);

    // VS Code and Copilot CLI share one hook file: switching one switches both.
    agents.setConnected(AgentKind::vscode, false);
    for (const AgentTool& tool : agents.tools()) {
        if (tool.kind == AgentKind::vscode || tool.kind == AgentKind::copilotCLI) {
            EXPECT_EQ(tool.connection, AgentConnection::of(AgentConnection::State::notConnected));
        } else if (tool.kind == AgentKind::claude) {
            EXPECT_EQ(tool.connection, AgentConnection::of(AgentConnection::State::connected));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(home / ".copilot")) << "a demonstration writes no file";

    AgentsState::Setup presence = setup();
    // The arguments select the tools-only demonstration, which has no sessions. The running tools
    // come first, then the rest in table order.
    presence.arguments = {"quelby", "--demo-tools=presence"};
    AgentsState shown(presence);
    shown.loadDemo(std::nullopt, now);
    EXPECT_TRUE(shown.sessions().isEmpty());
    // Running first, then the table's order.
    EXPECT_EQ(kinds(shown.tools()),
              (std::vector<AgentKind>{AgentKind::opencode, AgentKind::cline, AgentKind::xcode,
                                      AgentKind::windsurf, AgentKind::zed, AgentKind::aider}));
    EXPECT_EQ(shown.connection(), AgentConnection::of(AgentConnection::State::notConnected));

    AgentsState::Setup codex = setup();
    codex.arguments = {"quelby", "--demo-tools=codex"};
    AgentsState others(codex);
    others.loadDemo(std::nullopt, now);
    EXPECT_EQ(ids(others.sessions()), (std::vector<std::string>{"g", "d", "e", "f"}));
}

// Three ways startReceiver can fail, each with its own message: the path is held by a live
// receiver, the path is a plain file, or the path's folder does not exist.
TEST_F(AgentsStateTest, TheReceiverSaysWhyItCannotStart)
{
    AgentsState agents(setup());
    const std::string path = (home / "corvel.sock").string();
    ASSERT_EQ(agents.startReceiver(path), std::nullopt);
    EXPECT_TRUE(agents.receiving());

    AgentsState second(setup());
    // The second state cannot take the path, and the first one keeps receiving on it.
    const std::optional<QString> taken = second.startReceiver(path);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->contains(QStringLiteral("another copy"))) << taken->toStdString();
    EXPECT_FALSE(second.receiving());
    EXPECT_TRUE(agents.receiving());

    std::ofstream(home / "plain") << "data";
    const std::optional<QString> file = second.startReceiver((home / "plain").string());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->contains(QStringLiteral("not a socket"))) << file->toStdString();

    // XDG_RUNTIME_DIR is pointed at a folder that does not exist, for the socket path under it.
    corvel::test::ScopedEnv runtime("XDG_RUNTIME_DIR", (home / "missing").string());
    const std::optional<QString> folder =
        second.startReceiver((home / "missing" / "Corvel" / "corvel.sock").string());
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->contains(QStringLiteral("does not exist"))) << folder->toStdString();
}

// Icons are read from desktop entries in the given folders. An entry set by a scan is used before
// the row's own icon applications, and an icon file that does not exist gives no icon.
TEST(AgentIconsTest, ScannedEntriesFirstThenTheRowsIconApplications)
{
    TempDir apps;
    // Writes a minimal desktop entry whose Icon line is an absolute file path.
    const auto write = [&](const std::string& name, const std::string& icon) {
        std::ofstream(apps / name) << "[Desktop Entry]\nType=Application\nName=X\nExec=x\nIcon=" << icon
                                   << "\n";
    };
    std::ofstream(apps / "code.png") << "png";
    std::ofstream(apps / "other.png") << "png";
    write("com.microsoft.VSCode.desktop", (apps / "code.png").string());
    write("scanned.desktop", (apps / "other.png").string());
    write("missing.desktop", (apps / "gone.png").string());

    AgentIcons& icons = AgentIcons::shared();
    icons.setApplicationFolders({apps.path().string()});
    // VS Code's icon comes from the com.microsoft.VSCode entry in the folder.
    EXPECT_EQ(icons.icon(AgentKind::vscode), QString::fromStdString((apps / "code.png").string()));
    EXPECT_EQ(icons.icon(AgentKind::cline), QString())
        << "an agent without an application of its own has no icon, whatever its icon applications";
    EXPECT_EQ(icons.icon(AgentKind::gemini), QString());

    QSignalSpy changed(&icons, &AgentIcons::iconsChanged);
    icons.setURL(AgentKind::vscode, QString::fromStdString((apps / "scanned.desktop").string()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(icons.icon(AgentKind::vscode), QString::fromStdString((apps / "other.png").string()))
        << "a scanned entry wins over the row's icon applications";
    // Setting the same entry again emits no iconsChanged.
    icons.setURL(AgentKind::vscode, QString::fromStdString((apps / "scanned.desktop").string()));
    EXPECT_EQ(changed.count(), 1) << "the same entry changes nothing";
    EXPECT_EQ(icons.icon(QString::fromStdString((apps / "missing.desktop").string())), QString())
        << "an icon file that is not there";

    // The icons are the process's: leave them as other tests expect them.
    icons.setURL(AgentKind::vscode, std::nullopt);
    icons.setApplicationFolders({});
}
