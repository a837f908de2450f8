/*
 * Tests AgentReducer, which turns hook payloads (JSON objects with an event name and a session id)
 * into per-session state in an AgentSessions map keyed by id. read() reduces a payload to a small
 * AgentEvent, bounding every text it keeps, and fold() applies such an event to the map at a given
 * time. apply() takes a raw payload to the map and reports any status change as an
 * AgentTransition. prune() and nextPrune() age sessions by their last update, and limit() caps how
 * many are kept. The helpers clip, describe and activity shape the short texts a session shows.
 */
#include <CorvelCore/AgentReducer.h>

#include <gtest/gtest.h>

using namespace corvel;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// One fixed instant used as "now" throughout, so timestamps compare exactly and offsets such as t0
// + 900s read plainly.
const SysTime t0 = SysTime(std::chrono::seconds(1'700'000'000));

// The two identity keys are written after extra is copied, so they override any same-named keys a
// caller passes in. extra defaults to an empty object for events that need nothing else.
json event(const char* name, const char* session = "s1", json extra = json::object())
{
    extra["hook_event_name"] = name;
    extra["session_id"] = session;
    return extra;
}

// The fixture keeps one session map for the whole test, so each apply() sees what earlier calls
// left behind. Tests that need a fresh start clear it themselves.
struct Reducer : ::testing::Test {
    AgentSessions sessions;
    // The defaults cover the common case: time t0, the fixture's default source word and no
    // origin. The result is nullopt for payloads that are ignored or that end a session.
    std::optional<AgentTransition> apply(const json& payload, SysTime now = t0, const char* source = "claude",
                                         std::optional<std::string> origin = std::nullopt)
    {
        return AgentReducer::apply(source, payload, origin, sessions, now);
    }
};

} // namespace

TEST_F(Reducer, StopForUnknownSessionCreatesItDone)
{
    // With no prior session, the transition's previous status is nullopt and the session is
    // created straight in the done state.
    const auto t = apply(event("Stop"));
    EXPECT_EQ(t, (AgentTransition{"s1", std::nullopt, AgentStatus::done}));
    const AgentSession& s = sessions.at("s1");
    EXPECT_EQ(s.status, AgentStatus::done);
    // A newly created session starts and was last updated at the same instant.
    EXPECT_EQ(s.startedAt, t0);
    EXPECT_EQ(s.updatedAt, t0);
    EXPECT_EQ(s.source, "claude");
}

TEST_F(Reducer, SessionEndRemovesAndIgnoredEventsChangeNothing)
{
    apply(event("SessionStart"));
    // Ending a session removes it from the map and reports no transition. Ending one never seen is
    // just as silent.
    EXPECT_EQ(apply(event("SessionEnd")), std::nullopt);
    EXPECT_TRUE(sessions.empty());
    EXPECT_EQ(apply(event("SessionEnd", "unknown")), std::nullopt);

    // Each of these three payloads is malformed or unrecognised, so it is dropped before any
    // session is created and the map stays empty.
    EXPECT_EQ(apply(event("Stop", "")), std::nullopt) << "empty session id";
    EXPECT_EQ(apply(json{{"session_id", "s1"}}), std::nullopt) << "no event name";
    EXPECT_EQ(apply(event("PreCompact")), std::nullopt) << "unknown event";
    EXPECT_TRUE(sessions.empty());

    // An existing session is needed here. The unknown event is sent 50 s later to show that it
    // does not even refresh updatedAt.
    apply(event("SessionStart"), t0);
    apply(event("PreCompact"), t0 + 50s);
    EXPECT_EQ(sessions.at("s1").updatedAt, t0) << "an unknown event leaves the session untouched";
}

TEST_F(Reducer, StatusTransitions)
{
    // Runs of whitespace in the prompt collapse to one space and the trailing newline goes, which
    // gives a two-word detail. The cwd sent here feeds project() below.
    apply(event("UserPromptSubmit", "s1", {{"prompt", "fix   it\n"}, {"cwd", "/home/me/proj"}}));
    EXPECT_EQ(sessions.at("s1").detail, "fix it");
    // A transition is reported even when the status stays working, so nullopt cannot be read as
    // "unchanged".
    EXPECT_EQ(apply(event("SessionStart"), t0 + 1s), (AgentTransition{"s1", AgentStatus::working, AgentStatus::working}));
    // A notification of type permission_prompt moves the session to needsInput.
    EXPECT_EQ(apply(event("Notification", "s1", {{"notification_type", "permission_prompt"}, {"message", "May I?"}})),
              (AgentTransition{"s1", AgentStatus::working, AgentStatus::needsInput}));
    // A tool finishing after the question moves the session back to working.
    EXPECT_EQ(apply(event("PostToolUse", "s1", {{"tool_name", "Read"}})),
              (AgentTransition{"s1", AgentStatus::needsInput, AgentStatus::working}));
    // The closing text becomes the session's message, and the tool in use is cleared.
    EXPECT_EQ(apply(event("Stop", "s1", {{"last_assistant_message", "All done"}})),
              (AgentTransition{"s1", AgentStatus::working, AgentStatus::done}));
    const AgentSession& s = sessions.at("s1");
    EXPECT_EQ(s.message, "All done");
    EXPECT_EQ(s.tool, std::nullopt);
    // project() is the last component of the cwd sent with the first prompt, so "/home/me/proj"
    // gives "proj".
    EXPECT_EQ(s.project(), "proj");
}

// A finished run once kept the permission question it had asked as its
// state ("Claude needs your permission to use Bash").
TEST_F(Reducer, AStopWithoutClosingTextDropsTheAnsweredQuestion)
{
    // While the session waits, the question's text is its message. The three runs below check what
    // a Stop does to it.
    const json question = {{"notification_type", "permission_prompt"},
                           {"message", "Claude needs your permission to use Bash"}};
    apply(event("UserPromptSubmit"));
    apply(event("Notification", "s1", question));
    apply(event("PostToolUse", "s1", {{"tool_name", "Bash"}}));
    // This Stop carries no last_assistant_message, so the message left by the question must be
    // dropped rather than shown as the finished run's state.
    apply(event("Stop"));
    EXPECT_EQ(sessions.at("s1").status, AgentStatus::done);
    EXPECT_EQ(sessions.at("s1").message, std::nullopt) << "answered, then finished";

    // Denied: the run stops straight from the question.
    apply(event("UserPromptSubmit"));
    apply(event("Notification", "s1", question));
    // A Stop straight after the question, with no tool in between, drops it too.
    apply(event("Stop"));
    EXPECT_EQ(sessions.at("s1").message, std::nullopt);

    // The closing text of a finished run survives a repeated Stop.
    apply(event("UserPromptSubmit"));
    apply(event("Stop", "s1", {{"last_assistant_message", "All done"}}));
    // A second bare Stop leaves the closing text stored by the first one in place.
    apply(event("Stop"));
    EXPECT_EQ(sessions.at("s1").message, "All done");
}

TEST_F(Reducer, NotificationRules)
{
    struct Case {
        const char* name;
        json extra;
        AgentStatus expected;
    };
    // A needs-input notification_type decides on its own. Without a type, the message is searched
    // for "permission" ignoring case; with any other type, the word is ignored. Notifications that
    // do not ask leave the session working, as the prompt set it.
    const Case cases[] = {
        {"needs-input type", {{"notification_type", "elicitation_dialog"}, {"message", "x"}}, AgentStatus::needsInput},
        {"untyped permission text", {{"message", "Claude needs your PERMISSION to use Bash"}}, AgentStatus::needsInput},
        {"other type ignores the word", {{"notification_type", "idle_prompt"}, {"message", "permission"}},
         AgentStatus::working},
        {"untyped plain text", {{"message", "waiting"}}, AgentStatus::working},
    };
    for (const Case& c : cases) {
        // The map is cleared each round, so every case starts from a fresh working session and not
        // from the previous case's status.
        sessions.clear();
        apply(event("UserPromptSubmit"));
        apply(event("Notification", "s1", c.extra));
        EXPECT_EQ(sessions.at("s1").status, c.expected) << c.name;
    }

    // s1 still exists from the last case, and any message is stored as given.
    apply(event("Notification", "s1", {{"message", "hello"}}));
    EXPECT_EQ(sessions.at("s1").message, "hello");
    // This notification has no message key at all, and that clears the stored message rather than
    // keeping it.
    apply(event("Notification"));
    EXPECT_EQ(sessions.at("s1").message, std::nullopt) << "a notification without message clears it";
}

TEST_F(Reducer, RecentKeepsFourWithoutRepeats)
{
    const auto pre = [&](const char* command) {
        apply(event("PreToolUse", "s1", {{"tool_name", "Bash"}, {"tool_input", {{"command", command}}}}));
    };
    pre("ls");
    // The same command sent twice in a row adds its line only once.
    pre("ls");
    EXPECT_EQ(sessions.at("s1").recent, (std::vector<std::string>{"Ran: ls"}));
    // Five more commands push the oldest lines out. Only the four newest remain, oldest first, so
    // the lines for ls and a are gone.
    for (const char* c : {"a", "b", "c", "d", "e"})
        pre(c);
    EXPECT_EQ(sessions.at("s1").recent, (std::vector<std::string>{"Ran: b", "Ran: c", "Ran: d", "Ran: e"}));

    // PostToolUse adds nothing to recent even when it carries a new command, so each run is listed
    // once, from its PreToolUse.
    apply(event("PostToolUse", "s1", {{"tool_name", "Bash"}, {"tool_input", {{"command", "zzz"}}}}));
    EXPECT_EQ(sessions.at("s1").recent.back(), "Ran: e") << "post-tool events add no line";

    // Without tool_input there is no detail, and the line falls back to the tool's generic
    // wording.
    apply(event("PreToolUse", "s1", {{"tool_name", "Bash"}}));
    EXPECT_EQ(sessions.at("s1").detail, std::nullopt);
    EXPECT_EQ(sessions.at("s1").recent.back(), "Ran a command");

    // A new prompt starts a fresh recent list. A prompt made only of whitespace collapses to
    // nothing and gives no detail.
    apply(event("UserPromptSubmit", "s1", {{"prompt", " \n\t "}}));
    EXPECT_TRUE(sessions.at("s1").recent.empty());
    EXPECT_EQ(sessions.at("s1").detail, std::nullopt) << "a blank prompt gives no detail";
}

TEST_F(Reducer, OriginAndKind)
{
    // The origin is an editor's bundle id, so this source word resolves to that editor's kind. The
    // stored source is that kind's raw value, not the word sent, while the origin is kept as
    // given.
    apply(event("SessionStart"), t0, "copilot", "com.microsoft.VSCode");
    EXPECT_EQ(sessions.at("s1").source, "vscode");
    EXPECT_EQ(sessions.at("s1").origin, "com.microsoft.VSCode");
    // The empty origin is not stored, yet the kind is resolved from it rather than from the kept
    // origin, so the source becomes the command-line kind.
    apply(event("SessionStart"), t0, "copilot", "");
    EXPECT_EQ(sessions.at("s1").origin, "com.microsoft.VSCode") << "an empty origin keeps the known one";
    EXPECT_EQ(sessions.at("s1").source, "copilot-cli");
}

// What read() keeps is all a session can show: a payload of most of a
// megabyte becomes an event of a few hundred bytes, so the costly part of an
// event stays wherever it was read.
TEST(AgentReducerRead, KeepsOnlyWhatASessionShows)
{
    using Step = AgentEvent::Step;
    // 900,000 bytes is far past every limit, so each kept field shows its own bound.
    const std::string huge(900'000, 'w');
    struct Case {
        const char* name;
        json payload;
        std::optional<Step> step; // nothing: read as no event
        std::optional<std::string> tool = std::nullopt;
        std::optional<std::string> detail = std::nullopt;
        std::optional<std::string> message = std::nullopt;
        bool asks = false;
    };
    // Expected bounds are 80 characters for prompts, 60 for commands and tool names, and 140 for
    // questions and closing texts. An over-long text keeps its limit minus three characters plus
    // "...". A tool's output is not kept at all, a file path gives only its file name, and only
    // the permission question sets asksForInput.
    const Case cases[] = {
        {"a long prompt", event("UserPromptSubmit", "s1", {{"prompt", huge}}), Step::promptSubmitted,
         std::nullopt, std::string(77, 'w') + "..."},
        {"a long command",
         event("PreToolUse", "s1", {{"tool_name", "Bash"}, {"tool_input", {{"command", huge}}}}),
         Step::beforeTool, "Bash", std::string(57, 'w') + "..."},
        {"a long tool output",
         event("PostToolUse", "s1",
               {{"tool_name", "Read"},
                {"tool_input", {{"file_path", "/p/a.txt"}}},
                {"tool_response", {{"content", huge}, {"lines", json::array({1, 2, 3})}}}}),
         Step::afterTool, "Read", "a.txt"},
        {"a long question",
         event("Notification", "s1", {{"notification_type", "permission_prompt"}, {"message", huge}}),
         Step::notification, std::nullopt, std::nullopt, std::string(137, 'w') + "...", true},
        {"a long closing text", event("Stop", "s1", {{"last_assistant_message", huge}}), Step::stop,
         std::nullopt, std::nullopt, std::string(137, 'w') + "..."},
        {"an event no session shows", event("PreCompact", "s1", {{"summary", huge}}), std::nullopt},
        {"no session", json{{"hook_event_name", "Stop"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // read() works from the payload, source and origin alone, without any session map.
        const std::optional<AgentEvent> read = AgentReducer::read("claude", c.payload, std::nullopt);
        // A rejected payload gives no AgentEvent at all. The assertion stops the case before any
        // field of an empty optional is read.
        ASSERT_EQ(read.has_value(), c.step.has_value());
        if (!read)
            continue;
        EXPECT_EQ(read->step, *c.step);
        EXPECT_EQ(read->sessionID, "s1");
        EXPECT_EQ(read->tool, c.tool);
        EXPECT_EQ(read->detail, c.detail);
        EXPECT_EQ(read->message, c.message);
        EXPECT_EQ(read->asksForInput, c.asks);
    }
}

// Every text a session keeps from an event is bounded as the event is read,
// however long the sender made it: 500 sessions of the longest events cost a
// few megabytes, not a gigabyte.
TEST(AgentReducerRead, EveryKeptTextIsBounded)
{
    const std::string e = "\xC3\xA9"; // é, two bytes
    const auto repeat = [](const std::string& piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    // A leading slash plus 900,000 bytes, so this path is cut by the path limit instead of being
    // kept whole.
    const std::string longPath = "/" + std::string(900'000, 'p');
    struct Row {
        const char* name;
        json extra; // added to a PreToolUse event
        std::optional<std::string> origin;
        std::optional<std::string> cwd; // what is kept
        std::optional<std::string> keptOrigin;
        std::optional<std::string> tool;
        std::optional<std::string> detail;
    };
    // Working folders are kept up to 4096 bytes and origins up to 255, cut only at character
    // boundaries. For example, "/" plus 2047 two-byte characters is 4095 bytes, because the 2048th
    // character would end at byte 4097. Likewise, 127 two-byte characters make 254 bytes. Tool and
    // file names are instead clipped to 60 characters with "...".
    const Row rows[] = {
        {"a working folder at the path limit is kept whole",
         {{"cwd", "/" + std::string(4095, 'a')}, {"tool_name", "Read"}},
         std::nullopt,
         "/" + std::string(4095, 'a'),
         std::nullopt,
         "Read",
         std::nullopt},
        {"one far beyond it is cut at the limit",
         {{"cwd", longPath}, {"tool_name", "Read"}},
         std::nullopt,
         longPath.substr(0, 4096),
         std::nullopt,
         "Read",
         std::nullopt},
        {"a cut inside a character keeps the whole characters before it",
         {{"cwd", "/" + repeat(e, 3000)}, {"tool_name", "Read"}},
         std::nullopt,
         "/" + repeat(e, 2047),
         std::nullopt,
         "Read",
         std::nullopt},
        {"an origin at its limit",
         {{"tool_name", "Read"}},
         std::string(255, 'o'),
         std::nullopt,
         std::string(255, 'o'),
         "Read",
         std::nullopt},
        {"an origin far beyond, of multi-byte text",
         {{"tool_name", "Read"}},
         repeat(e, 500'000),
         std::nullopt,
         repeat(e, 127),
         "Read",
         std::nullopt},
        {"a tool's name far beyond",
         {{"tool_name", std::string(900'000, 't')}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::string(57, 't') + "...",
         std::nullopt},
        {"a file name far beyond",
         {{"tool_name", "Edit"}, {"tool_input", {{"file_path", "/src/" + std::string(900'000, 'f')}}}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Edit",
         std::string(57, 'f') + "..."},
    };
    // Every row is a PreToolUse event, so read() must succeed and the fields can be compared.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<AgentEvent> read =
            AgentReducer::read("claude", event("PreToolUse", "s1", row.extra), row.origin);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->cwd, row.cwd);
        EXPECT_EQ(read->origin, row.keptOrigin);
        EXPECT_EQ(read->tool, row.tool);
        EXPECT_EQ(read->detail, row.detail);
    }

    // Session ids: short ones as sent; long ones keep their start and a
    // digest of the whole, so two that begin alike stay two sessions.
    const std::string same(900'000, 'i');
    // Session ids are read through a Stop event, which needs nothing but the id.
    const auto idOf = [](const std::string& id) {
        return AgentReducer::read("claude", event("Stop", id.c_str()), std::nullopt)->sessionID;
    };
    // 128 bytes is still short enough to be kept unchanged.
    EXPECT_EQ(idOf(std::string(128, 'i')), std::string(128, 'i'));
    const std::string first = idOf(same + "a");
    const std::string second = idOf(same + "b");
    EXPECT_LE(first.size(), AgentReducer::maxIDBytes);
    // A long id keeps 95 bytes of its start, then "~" and a digest of the full id, all within
    // maxIDBytes. The two ids differ only in their last byte, so only the digest tells them apart.
    EXPECT_TRUE(first.starts_with(std::string(95, 'i') + "~")) << first;
    EXPECT_NE(first, second);
    // The digest is deterministic: the same long id maps to the same key each time it arrives.
    EXPECT_EQ(idOf(same + "a"), first) << "the same id twice is the same session";

    // The project name shown from a long folder.
    AgentSession session;
    // project() clips the folder name to 60 characters for display, while the cwd itself keeps up
    // to 4096 bytes.
    session.cwd = longPath.substr(0, 4096);
    EXPECT_EQ(session.project(), std::string(57, 'p') + "...");

    // 500 sessions of long events, each field well past every limit.
    AgentSessions sessions;
    std::size_t bytes = 0;
    const std::string text(10'000, 'x');
    // Each id starts with its index, so every one of the maxSessions ids differs.
    for (int i = 0; i < int(AgentReducer::maxSessions); ++i) {
        const std::string id = std::to_string(i) + text;
        for (const char* name : {"UserPromptSubmit", "PreToolUse", "Notification"}) {
            const json payload = event(name, id.c_str(),
                                       {{"cwd", "/" + text},
                                        {"prompt", text},
                                        {"tool_name", text},
                                        {"tool_input", {{"command", text}}},
                                        {"message", text}});
            // The origin passed is the 10,000-byte text as well, so the origin bound is exercised
            // on every event.
            if (const auto read = AgentReducer::read("claude", payload, text))
                AgentReducer::fold(*read, sessions, t0);
        }
    }
    // Adds up the bytes of every kept text, keys included, to measure the whole map.
    for (const auto& [id, kept] : sessions) {
        bytes += id.size() + kept.cwd.size() + kept.origin.value_or("").size() +
                 kept.tool.value_or("").size() + kept.detail.value_or("").size() +
                 kept.message.value_or("").size();
        for (const std::string& line : kept.recent)
            bytes += line.size();
    }
    EXPECT_EQ(sessions.size(), AgentReducer::maxSessions);
    // Three long events per session still average under 6,000 bytes across 500 sessions.
    EXPECT_LT(bytes, 3'000'000u) << "500 of the longest sessions";
}

// clip(text, limit) passes nullopt through, trims whitespace at both ends and collapses inner runs
// to one space. Text longer than limit characters keeps limit − 3 of them and gains "...", so the
// result is exactly limit long.
TEST(AgentReducerHelpers, Clip)
{
    EXPECT_EQ(AgentReducer::clip(std::nullopt, 10), std::nullopt);
    EXPECT_EQ(AgentReducer::clip("  a \n b\t", 10), "a b");
    const std::string longPrompt(200, 'x');
    const auto clipped = AgentReducer::clip(longPrompt, 80);
    // Worked example: 200 characters at limit 80 keep 77, and "..." brings the result to 80.
    EXPECT_EQ(clipped, std::string(77, 'x') + "...");
    // A text exactly at the limit is not cut.
    EXPECT_EQ(AgentReducer::clip(std::string(80, 'y'), 80), std::string(80, 'y'));
    // Characters, not bytes: five family emoji are five characters.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += family;
    EXPECT_EQ(AgentReducer::clip(five, 5), five);
    // Limit 4 leaves room for one character before "...", so one whole family sequence survives
    // and never part of one.
    EXPECT_EQ(AgentReducer::clip(five, 4), family + "...");
}

// describe() picks a detail from the tool input according to the tool name, clipped to 60
// characters. activity() turns tool and detail into the line kept in recent. It uses a generic
// wording when the detail is missing and the bare tool name for tools it does not know.
TEST(AgentReducerHelpers, DescribeAndActivity)
{
    struct Case {
        const char* tool;
        json input;
        std::optional<std::string> detail;
        std::optional<std::string> line;
    };
    // In the second row, a blank description beside a command yields no detail. A file_path that
    // is not a string yields none either.
    const Case cases[] = {
        {"Bash", {{"command", "make test"}}, "make test", "Ran: make test"},
        {"Bash", {{"description", "   "}, {"command", "ls"}}, std::nullopt, "Ran a command"},
        {"Read", {{"file_path", "/a/b/c.txt"}}, "c.txt", "Read c.txt"},
        {"MultiEdit", {{"file_path", 7}}, std::nullopt, "Edited"},
        {"NotebookEdit", {{"notebook_path", "/n/x.ipynb"}}, "x.ipynb", "Edited x.ipynb"},
        {"Grep", {{"pattern", "TODO"}}, "TODO", "Searched TODO"},
        {"WebSearch", {{"query", "qt springs"}}, "qt springs", "Browsed qt springs"},
        {"Agent", {{"description", "look around"}}, "look around", "Delegated look around"},
        {"mcp__thing", {{"x", 1}}, std::nullopt, "mcp__thing"},
    };
    for (const Case& c : cases) {
        const auto detail = AgentReducer::describe(c.tool, &c.input);
        EXPECT_EQ(detail, c.detail) << c.tool;
        EXPECT_EQ(AgentReducer::activity(c.tool, detail), c.line) << c.tool;
    }
    // Without a tool, both helpers give nothing, and describe() accepts a null input pointer.
    EXPECT_EQ(AgentReducer::describe(std::nullopt, nullptr), std::nullopt);
    EXPECT_EQ(AgentReducer::activity(std::nullopt, "x"), std::nullopt);
    const json longCommand = {{"command", std::string(70, 'c')}};
    // 70 characters clip to 57 plus "...".
    EXPECT_EQ(AgentReducer::describe("Bash", &longCommand), std::string(57, 'c') + "...");
}

// Ages are measured from updatedAt. Working turns idle after more than 900 s, needsInput is idle
// by 1801 s, and every session here is removed after more than 7200 s. Turning idle keeps
// updatedAt, so it does not reset the removal clock.
TEST(AgentReducerHelpers, PruneThresholds)
{
    const auto make = [](const char* id, AgentStatus status) {
        AgentSession s;
        s.id = id;
        s.source = "claude";
        s.status = status;
        s.startedAt = s.updatedAt = t0;
        return s;
    };
    AgentSessions sessions{{"w900", make("w900", AgentStatus::working)},
                           {"n", make("n", AgentStatus::needsInput)},
                           {"d", make("d", AgentStatus::done)}};
    // An empty map has no pass due.
    EXPECT_EQ(AgentReducer::nextPrune({}), std::nullopt);
    // The next pass that changes anything is due just after the working session's limit.
    const auto due = AgentReducer::nextPrune(sessions);
    // nextPrune gives the first instant at which a pass would change something. That is strictly
    // after t0 + 900 s, because reaching the limit itself does not count.
    ASSERT_TRUE(due);
    EXPECT_GT(*due, t0 + 900s);
    EXPECT_LT(*due, t0 + 901s);
    AgentReducer::prune(sessions, t0 + 900s);
    // A session exactly 900 s old is still working, since the rule is "more than".
    EXPECT_EQ(sessions.at("w900").status, AgentStatus::working) << "900 s is not more than 900";
    AgentReducer::prune(sessions, t0 + 901s);
    EXPECT_EQ(sessions.at("w900").status, AgentStatus::idle);
    EXPECT_EQ(sessions.at("w900").updatedAt, t0);
    // A pass at the due instant finds nothing more to change for w900.
    AgentReducer::prune(sessions, *due);
    EXPECT_EQ(sessions.at("w900").status, AgentStatus::idle);
    AgentReducer::prune(sessions, t0 + 1801s);
    EXPECT_EQ(sessions.at("n").status, AgentStatus::idle);
    // Once every session is idle or done, the next change is removal, just after 7200 s.
    EXPECT_GT(*AgentReducer::nextPrune(sessions), t0 + 7200s);
    AgentReducer::prune(sessions, t0 + 7200s);
    EXPECT_EQ(sessions.size(), 3u);
    AgentReducer::prune(sessions, t0 + 7201s);
    EXPECT_TRUE(sessions.empty());

    // A working session quiet for hours first becomes idle, and only the next pass removes it.
    AgentSessions late{{"w", make("w", AgentStatus::working)}};
    // Each pass takes this session one step: the overdue working session turns idle first, and
    // only the next pass removes it.
    AgentReducer::prune(late, t0 + 10000s);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late.at("w").status, AgentStatus::idle);
    AgentReducer::prune(late, t0 + 10000s);
    EXPECT_TRUE(late.empty());
}

// limit(sessions, most) removes the sessions with the oldest updatedAt until at most `most`
// remain, and returns how many it removed. startedAt plays no part, and among equal updatedAt
// values the lower id goes first.
TEST(AgentReducerHelpers, LimitKeepsTheMostRecentlyActive)
{
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, int>> sessions; // id, seconds after t0 of its last event
        std::size_t most;
        std::vector<std::string> kept;
    };
    const Row rows[] = {
        {"under the limit", {{"a", 0}, {"b", 5}}, 3, {"a", "b"}},
        {"at the limit", {{"a", 0}, {"b", 5}, {"c", 1}}, 3, {"a", "b", "c"}},
        {"the least recently active go, whenever they started",
         {{"a", 9}, {"b", 1}, {"c", 5}, {"d", 2}},
         2,
         {"a", "c"}},
        {"among equally recent ones the lower id goes", {{"b", 3}, {"a", 3}, {"c", 3}}, 1, {"c"}},
        {"none kept", {{"a", 1}}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AgentSessions sessions;
        for (const auto& [id, at] : row.sessions) {
            AgentSession s;
            s.id = id;
            // Started in the reverse order of their activity: only the last event counts.
            s.startedAt = t0 - std::chrono::seconds(at);
            s.updatedAt = t0 + std::chrono::seconds(at);
            sessions[id] = s;
        }
        // The count removed equals the sessions given minus the sessions expected to stay.
        EXPECT_EQ(AgentReducer::limit(sessions, row.most), row.sessions.size() - row.kept.size());
        std::vector<std::string> kept;
        for (const auto& [id, session] : sessions)
            kept.push_back(id);
        EXPECT_EQ(kept, row.kept);
    }
}

// project() falls back to "Session" when cwd is empty or only "/", and it ignores a trailing
// slash.
TEST(AgentSessionTest, Project)
{
    AgentSession s;
    for (const auto& [cwd, project] : std::vector<std::pair<std::string, std::string>>{
             {"", "Session"}, {"/", "Session"}, {"/home/me/quelby", "quelby"}, {"/home/me/app/", "app"}}) {
        s.cwd = cwd;
        EXPECT_EQ(s.project(), project) << cwd;
    }
    // An unrecognised source word maps to the fallback kind rather than failing.
    s.source = "nonsense";
    EXPECT_EQ(s.kind(), AgentKind::claude);
}
