/*
 * Drives the agent runner against a fake agent script that records what it was handed and prints
 * stream lines. The runner reads each stdout line as JSON, turns tool-use items into steps and the
 * result item into a single reply, and ends the run's whole process group after the answer, a stop
 * or the time limit. Timers run on ManualDelays, so the limit and the kill after the grace fire
 * only when a test advances them, while QTest::qWaitFor spins the event loop for process output.
 * membersOf scans /proc to show that no process of the group outlives a run, and the static
 * helpers for arguments, PATH, step texts and app names are checked directly.
 */
#include "Modules/Voice/VoiceAgent.h"
#include "Modules/Voice/VoiceState.h"

#include "ManualDelays.h"
#include "Patience.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>

using corvel::Json;
using corvel::test::ManualDelays;
using corvel::test::patienceMs;
using corvel::test::TempDir;

namespace {

// The processes of a group that have not ended (zombies count as ended).
QStringList membersOf(qint64 group)
{
    QStringList members;
    // /proc holds one folder per process, named by its pid, alongside other folders.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        // Names that are not numbers, such as "self", are skipped.
        entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // A process can end between the listing and the open, so an unreadable stat is skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        // Skipping ") " leaves the state, ppid and pgrp as fields 0, 1 and 2. For example, "12 (a
        // b) S 1 12" gives S, 1 and 12.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // A zombie ("Z") has already ended and only waits to be reaped, so it is not counted.
        if (fields.size() > 2 && fields.at(0) != "Z" && fields.at(2).toLongLong() == group)
            members << entry;
    }
    return members;
}

struct Outcome {
    // Each step is kept as its text, with " @app" added when an app was found.
    QStringList steps;
    std::optional<std::pair<QString, bool>> done;
    // Counts onDone calls, so a second report for one run shows up.
    int reports = 0;
};

class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(home);
    }

    // A fake agent command: a shell script first on the runner's PATH.
    void agentScript(const std::string& body)
    {
        // Records its arguments one per line, its folder, the socket variable and its whole stdin
        // into the temp folder, then runs the body. cat waits for end of input, so the body runs
        // only after the runner closes the child's stdin.
        const auto file = bin / "claude";
        std::ofstream(file) << "#!/bin/sh\n"
                            << "printf '%s\\n' \"$@\" > '" << (dir / "args").string() << "'\n"
                            << "pwd > '" << (dir / "cwd").string() << "'\n"
                            << "printf '%s' \"$CORVEL_SOCKET\" > '" << (dir / "socket").string() << "'\n"
                            << "cat > '" << (dir / "stdin").string() << "'\n"
                            << body << "\n";
        ::chmod(file.c_str(), 0755);
    }

    std::unique_ptr<VoiceAgent> makeAgent()
    {
        VoiceAgent::Setup setup;
        // With manual delays, the time limit and the grace never fire on their own.
        setup.delays = &delays;
        // This folder is not created beforehand. The cwd check shows the child still runs in it.
        setup.workingFolder = dir / "support" / "assistant";
        setup.name = [] { return QStringLiteral("Wren"); };
        setup.home = QString::fromStdString(home.string());
        setup.path = QString::fromStdString(bin.string());
        auto agent = std::make_unique<VoiceAgent>(setup);
        agent->onStep = [this](const QString& text, const std::optional<QString>& app) {
            outcome.steps << text + (app ? QStringLiteral(" @") + *app : QString());
        };
        agent->onDone = [this](const QString& reply, bool success) {
            outcome.done = std::pair(reply, success);
            ++outcome.reports;
        };
        return agent;
    }

    void waitForReport()
    {
        // qWaitFor runs the event loop, which delivers the process output and exit, until the
        // report arrives or patience runs out.
        ASSERT_TRUE(QTest::qWaitFor([this] { return outcome.done.has_value(); }, patienceMs));
    }

    // Everything the run started ends; the kill after the grace is driven here.
    void expectGroupGone(qint64 group)
    {
        // A run that started its child has a positive group id.
        ASSERT_GT(group, 0);
        // Two seconds covers the grace after the polite signal, so any kill that is due happens
        // here.
        delays.advance(2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return membersOf(group).isEmpty(); }, patienceMs))
            << membersOf(group).join(QLatin1Char(' ')).toStdString();
    }

    static std::string read(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        // A missing file gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir dir;
    // dir is declared first, so these paths can be built from it.
    std::filesystem::path bin = dir / "bin";
    std::filesystem::path home = dir / "home";
    ManualDelays delays;
    Outcome outcome;
};

// A text item and two tool items. The text gives no step, and the Bash and WebSearch items give
// one step each. The JSON has no single quotes, so it fits inside the scripts' single-quoted
// printf.
constexpr const char* bashStep =
    R"({"type":"assistant","message":{"content":[{"type":"text","text":"ok"},{"type":"tool_use","name":"Bash","input":{"command":"gtk-launch rhythmbox","description":"Starting the music player"}},{"type":"tool_use","name":"WebSearch","input":{"query":"rain"}}]}})";

TEST_F(Runner, RunsTheAgentAndReportsStepsAndOneAnswer)
{
    struct Row {
        const char* name;
        std::string script;
        QStringList steps;
        QString reply;
        bool success;
    };
    const std::string step = std::string("printf '%s\\n' '") + bashStep + "'";
    const Row rows[] = {
        {"streamed steps, then the result",
         step + "\nprintf '%s\\n' '{\"type\":\"result\",\"result\":\"  It is raining. "
                "\\n\",\"subtype\":\"success\"}'",
         {QStringLiteral("Starting the music player"), QStringLiteral("Searching the web for “rain”")},
         QStringLiteral("It is raining."),
         true},
        {"a line split across reads is joined once its break arrives",
         "printf '{\"type\":\"res'; sleep 0.3; printf 'ult\",\"result\":\"Joined\"}\\n'",
         {},
         QStringLiteral("Joined"),
         true},
        {"two lines in one write are both read, in order",
         std::string("printf '%s\\n%s\\n' '") + bashStep + "' '{\"type\":\"result\",\"result\":\"Both\"}'",
         {QStringLiteral("Starting the music player"), QStringLiteral("Searching the web for “rain”")},
         QStringLiteral("Both"),
         true},
        {"lines that are not JSON objects are skipped",
         "printf "
         "'hello\\n[1,2]\\n{\"type\":3}\\n{\"type\":\"system\"}\\n{\"type\":\"result\",\"result\":\"Fine\"}"
         "\\n'",
         {},
         QStringLiteral("Fine"),
         true},
        {"an exit before any result is a plain done", "true", {}, QStringLiteral("Done."), true},
        {"a failing exit before any result",
         "exit 3",
         {},
         QStringLiteral("Sorry, something went wrong."),
         false},
        // Regression: the answer written right before the exit, without a line break, was lost for "Done.".
        {"a last line without a break before the exit is still the answer",
         "printf '{\"type\":\"result\",\"result\":\"Last words\"}'",
         {},
         QStringLiteral("Last words"),
         true},
        {"an error result with no text",
         "printf '{\"type\":\"result\",\"result\":\"\",\"is_error\":true}\\n'; exit 1",
         {},
         QStringLiteral("Sorry, I couldn't do that."),
         false},
        {"a result of another subtype is no success",
         "printf '{\"type\":\"result\",\"result\":\"Out of turns\",\"subtype\":\"error_max_turns\"}\\n'",
         {},
         QStringLiteral("Out of turns"),
         false},
        {"a result followed by a failing exit reports once",
         "printf '{\"type\":\"result\",\"result\":\"Said it\"}\\n'; exit 4",
         {},
         QStringLiteral("Said it"),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a cleared outcome and a new script and agent.
        outcome = {};
        agentScript(row.script);
        auto agent = makeAgent();
        agent->run(QStringLiteral("will it rain"), QStringLiteral("It is Monday."));
        // Read while the child runs, because the group has to be checked after the run has ended.
        const qint64 group = agent->group();
        waitForReport();
        EXPECT_EQ(outcome.steps, row.steps);
        EXPECT_EQ(outcome.done->first, row.reply);
        EXPECT_EQ(outcome.done->second, row.success);
        expectGroupGone(group);
        // Delivers pending events, so a late second report would be counted before the check.
        QTest::qWait(0);
        EXPECT_EQ(outcome.reports, 1);
        EXPECT_FALSE(agent->running());
    }
}

TEST_F(Runner, HandsTheChildItsPromptArgumentsAndEnvironment)
{
    agentScript("printf '{\"type\":\"result\",\"result\":\"ok\"}\\n'");
    auto agent = makeAgent();
    agent->run(QStringLiteral("what's next"), QStringLiteral("It is Monday. Their computer runs Debian."));
    waitForReport();
    // The context, a blank line, then the request, with no trailing newline.
    EXPECT_EQ(read(dir / "stdin"), "It is Monday. Their computer runs Debian.\n\nTheir request: what's next");
    // The setup names no socket, and the child still receives this value in CORVEL_SOCKET.
    EXPECT_EQ(read(dir / "socket"), "/nonexistent/corvel.sock");
    EXPECT_EQ(read(dir / "cwd"), (dir / "support" / "assistant").string() + "\n");
    const QStringList expected = VoiceAgent::arguments(QStringLiteral("Wren"));
    // The script writes each argument on its own line, and joining the expected list the same way
    // gives identical text.
    EXPECT_EQ(QString::fromStdString(read(dir / "args")),
              expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(expected.size(), 16);
    EXPECT_TRUE(VoiceAgent::rules(QStringLiteral("Wren"))
                    .startsWith(QStringLiteral("You are Wren, the voice assistant")));
    EXPECT_FALSE(VoiceAgent::rules(QStringLiteral("Wren")).endsWith(QLatin1Char('\n')));
    // The system folders come first, and the given folder is added after a colon.
    EXPECT_EQ(VoiceAgent::childPath(QStringLiteral("/opt/x")),
              QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:/opt/x"));
    // An empty folder still leaves the trailing colon.
    EXPECT_EQ(VoiceAgent::childPath({}), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:"));
}

TEST_F(Runner, EverythingTheAgentStartedEndsWithTheRun)
{
    struct Row {
        const char* name;
        std::string script;
        // end is empty when the run is expected to finish by itself.
        std::function<void(VoiceAgent&)> end; // none: the run ends by itself
        std::optional<std::pair<QString, bool>> report;
    };
    const std::string step = std::string("printf '%s\\n' '") + bashStep + "'";
    const Row rows[] = {
        // The grandchild keeps the output pipe open after the agent exits.
        {"a grandchild holding the pipe after the answer",
         "sleep 300 &\nprintf '{\"type\":\"result\",\"result\":\"Started it\"}\\n'",
         {},
         std::pair(QStringLiteral("Started it"), true)},
        {"a hang stopped by the time limit", step + "\nsleep 300",
         [this](VoiceAgent&) { delays.advance(120); },
         std::pair(QStringLiteral("That was taking too long, so I stopped."), false)},
        {"the user's stop, which reports nothing", step + "\nsleep 300",
         [](VoiceAgent& agent) { agent.stop(); }, std::nullopt},
        {"a group that ignores the polite signal is killed after the grace",
         step + "\ntrap '' TERM\nsleep 300 &\nsleep 300", [](VoiceAgent& agent) { agent.stop(); },
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        outcome = {};
        agentScript(row.script);
        auto agent = makeAgent();
        agent->run(QStringLiteral("play music"), {});
        const qint64 group = agent->group();
        if (row.end) {
            // Waits for a step, so the child is known to be running before the clock moves.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !outcome.steps.isEmpty(); }, patienceMs));
            // The limit counts from the launch, not from the last output.
            delays.advance(119);
            EXPECT_FALSE(outcome.done);
            row.end(*agent);
        } else {
            waitForReport();
        }
        EXPECT_EQ(outcome.done, row.report);
        expectGroupGone(group);
        QTest::qWait(0);
        // One report when a report is expected, and none for a user's stop.
        EXPECT_EQ(outcome.reports, row.report ? 1 : 0);
    }
}

TEST_F(Runner, WithoutTheCommandItSaysSo)
{
    // No script has been written to the bin folder, so the command cannot be found.
    auto agent = makeAgent();
    agent->run(QStringLiteral("play music"), {});
    // The report comes within run itself, with no event loop needed.
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(*outcome.done,
              std::pair(QStringLiteral("I need Claude Code on this computer for that one."), false));

    // Found in the user's own install folder when PATH has none.
    std::filesystem::create_directories(home / ".npm-global" / "bin");
    const auto installed = home / ".npm-global" / "bin" / "claude";
    std::ofstream(installed) << "#!/bin/sh\n";
    ::chmod(installed.c_str(), 0755);
    // The PATH given has no agent command, so the home folder's install is found instead.
    EXPECT_EQ(VoiceAgent::executable(QStringLiteral("/nonexistent"), QString::fromStdString(home.string())),
              QString::fromStdString(installed.string()));
    // A file that cannot be run does not count.
    ::chmod(installed.c_str(), 0644);
    // Without the execute bits the file is passed over, and nothing is found.
    EXPECT_EQ(VoiceAgent::executable(QStringLiteral("/nonexistent"), QString::fromStdString(home.string())),
              std::nullopt);
}

// The voice state over the runner: each tool step finishes the one before and
// shows what is being done and where; the user's stop ends the run without
// an answer and leaves nothing of it running.
TEST_F(Runner, TheAssistantShowsTheStepsAndItsStopEndsTheRun)
{
    const std::string second =
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Bash","input":{"command":"open -a Music","description":"Playing it"}}]}})";
    // Two assistant lines give three steps, and then the script sleeps, so the run stays open
    // until the stop.
    agentScript(std::string("printf '%s\\n' '") + bashStep + "'\nprintf '%s\\n' '" + second + "'\nsleep 300");
    VoiceState::Services services;
    services.delays = &delays;
    VoiceAgent::Setup setup;
    setup.path = QString::fromStdString(bin.string());
    setup.home = QString::fromStdString(home.string());
    services.agent = setup;
    services.computer = [] { return QStringLiteral("desk, running Debian"); };
    VoiceState voice(services);
    voice.signedIn = [] { return true; };
    voice.startAgent(QStringLiteral("play something"));
    EXPECT_EQ(voice.phase(), VoicePhase::thinking);
    ASSERT_TRUE(voice.agent()->running());
    const qint64 group = voice.agent()->group();
    // Steps arrive from the child's output, so the event loop has to run until all three are in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.steps().size() == 3; }, patienceMs));
    EXPECT_EQ(voice.phase(), VoicePhase::working);
    QStringList texts;
    QList<bool> done;
    for (const QVariant& step : voice.steps()) {
        texts << step.toMap().value(QStringLiteral("text")).toString();
        done << step.toMap().value(QStringLiteral("done")).toBool();
    }
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Starting the music player"),
                           QStringLiteral("Searching the web for “rain”"), QStringLiteral("Playing it")}));
    // Each step is marked done when the next one arrives. The last stays open while the run
    // continues.
    EXPECT_EQ(done, (QList<bool>{true, true, false}));
    EXPECT_EQ(voice.doing(), QStringLiteral("Playing it"));
    // The app comes from the last command, "open -a Music".
    EXPECT_EQ(voice.appName(), QStringLiteral("Music"));

    voice.stop();
    // stop ends the phase at once, with no reply, and the run is no longer active.
    EXPECT_EQ(voice.phase(), VoicePhase::off);
    EXPECT_FALSE(voice.agent()->running());
    EXPECT_EQ(voice.reply(), QString());
    expectGroupGone(group);
}

TEST(VoiceAgentSteps, AppNames)
{
    // Rows are matched case-sensitively, quoted or bare, and a trailing ".app" is kept. System
    // Events never counts as the app, but a later "open -a" in the same command still names one.
    const std::pair<const char*, std::optional<QString>> rows[] = {
        {R"(osascript -e 'tell application "Music" to play')", QStringLiteral("Music")},
        {R"(open -a "Google Chrome" https://example.com)", QStringLiteral("Google Chrome")},
        {"open -a Safari.app", QStringLiteral("Safari.app")},
        {R"(osascript -l JavaScript -e 'Application("Mail").activate()')", QStringLiteral("Mail")},
        {R"(osascript -e 'tell application "System Events" to keystroke "n"')", std::nullopt},
        // A System Events script names its app through a later pattern only.
        {R"(osascript -e 'tell application "System Events"' && open -a Notes)", QStringLiteral("Notes")},
        {"ls ~/Documents", std::nullopt},
        {R"(Tell Application "Music")", std::nullopt},
    };
    for (const auto& [command, app] : rows) {
        SCOPED_TRACE(command);
        EXPECT_EQ(VoiceAgent::appName(QString::fromUtf8(command)), app);
    }
}

TEST(VoiceAgentSteps, Descriptions)
{
    // 80 characters, longer than the 60 a description keeps.
    const std::string longCommand(80, 'x');
    // Each row gives a tool name and its input, and the step expected: text plus an optional app.
    const struct {
        const char* tool;
        Json input;
        VoiceAgent::Step step;
    } rows[] = {
        {"Bash",
         {{"command", "osascript -e 'tell application \"Music\" to play'"},
          {"description", "  Playing music USING AppleScript now\t"}},
         {QStringLiteral("Playing music"), QStringLiteral("Music")}},
        {"Bash",
         {{"command", "x"}, {"description", "Opening it via the open command"}},
         {QStringLiteral("Opening it"), std::nullopt}},
        {"Bash",
         {{"command", "ls"}, {"description", "Listing with bash"}},
         {QStringLiteral("Listing"), std::nullopt}},
        {"Bash",
         {{"command", longCommand}, {"description", " "}},
         {QString(60, QLatin1Char('x')), std::nullopt}},
        {"Bash", {{"command", 5}}, {QString(), std::nullopt}},
        {"WebSearch", {{"query", "news"}}, {QStringLiteral("Searching the web for “news”"), std::nullopt}},
        {"WebSearch", Json::object(), {QStringLiteral("Searching the web for “”"), std::nullopt}},
        {"WebFetch",
         {{"url", "https://example.org/a?b"}},
         {QStringLiteral("Reading example.org"), std::nullopt}},
        {"WebFetch", {{"url", "not a url"}}, {QStringLiteral("Reading a page"), std::nullopt}},
        {"WebFetch", {{"url", "mailto:someone"}}, {QStringLiteral("Reading a page"), std::nullopt}},
        {"Read", {{"file_path", "/etc/hosts"}}, {QStringLiteral("Read"), std::nullopt}},
    };
    for (const auto& row : rows) {
        // Prints the row's JSON input, so a failure can be traced to its row.
        SCOPED_TRACE(row.input.dump());
        EXPECT_EQ(VoiceAgent::describe(QString::fromUtf8(row.tool), row.input), row.step);
    }
}

} // namespace
