// Bringing a session's terminal to the front on a real X server (Xvfb with
// openbox) with real terminals (xterm), and starting the agent's desktop
// entry when no window of the session is found.
#include "AgentsTestSupport.h"
#include "Patience.h"
#include "X11TestServer.h"

#include "Modules/Agents/AgentsState.h"
#include "Platform/WindowActivation.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using corvel::AgentSession;
using corvel::AgentStatus;
using corvel::test::FakeAgentEnvironment;
using corvel::test::TempDir;

namespace {

// Whether a child process of `parent` works in `folder`, as read from /proc.
bool childWorksIn(qint64 parent, const std::filesystem::path& folder)
{
    // Directory listing and per-process reads use error codes, so an unreadable /proc or a process
    // that exits mid-scan gives false instead of throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes; entries such as "self" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        // Stays -1 if the status file is gone or has no PPid line, so such a process never matches
        // a real parent.
        qint64 ppid = -1;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("PPid:")) {
                // The text after "PPid:" is a tab and the number, which atoll reads past the
                // whitespace: "PPid:\t4242" gives 4242.
                ppid = std::atoll(line.c_str() + 5);
                break;
            }
        }
        // A separate error code keeps a failed cwd read from throwing; a failed read yields an
        // empty path, which the canonical folder passed in never equals.
        std::error_code gone;
        if (ppid == parent && std::filesystem::read_symlink(entry.path() / "cwd", gone) == folder)
            return true;
    }
    return false;
}

// Skips unless an X server with a window manager and xterm are there. It also keeps the xterms it
// starts and the pids the app under test launches, so TearDown can end both.
class AgentsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!X11TestServer::session() || !X11TestServer::session()->windowManagerRunning())
            GTEST_SKIP() << "needs Xvfb with openbox";
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            GTEST_SKIP() << "xterm is not installed";
        // One activation object, bound to the test display, serves both the test's own checks and
        // the AgentsState built from setup().
        windows = std::make_shared<X11WindowActivation>(X11TestServer::display());
    }
    void TearDown() override
    {
        // Each xterm is killed and given up to 2 s to exit before its QProcess is deleted, so none
        // outlives the test.
        for (QProcess* terminal : terminals) {
            terminal->kill();
            terminal->waitForFinished(2000);
            delete terminal;
        }
        // These pids were launched by the app under test, not by a QProcess here, so they can only
        // be ended by pid.
        for (qint64 pid : started)
            ::kill(pid_t(pid), SIGTERM);
    }

    // A terminal whose shell works in `folder`; its window once it is managed
    // and the shell has got there (xterm shows its window before its shell
    // has run), 0 if either never happens.
    quint32 terminal(const std::filesystem::path& folder)
    {
        // Owned by `terminals` from here on and deleted in TearDown, also when this returns 0.
        auto* process = new QProcess;
        terminals.push_back(process);
        // `exec sleep 60` replaces the shell, so xterm's child keeps working in the folder for a
        // minute without a shell prompt.
        process->start(
            QStringLiteral("xterm"),
            {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("cd '%1' && exec sleep 60").arg(QString::fromStdString(folder.string()))});
        if (!process->waitForStarted(corvel::test::patienceMs))
            return 0;
        // /proc reports the resolved cwd, so the comparison needs the canonical form of the
        // temporary folder.
        const std::filesystem::path place = std::filesystem::canonical(folder);
        quint32 found = 0;
        const bool ready = QTest::qWaitFor(
            [&] {
                // `found` keeps the last window whose pid is xterm's; it is checked on every poll
                // until the child also works in the folder.
                for (const auto& window : windows->windows())
                    if (window.pid == process->processId())
                        found = window.id;
                return found != 0 && childWorksIn(process->processId(), place);
            },
            corvel::test::patienceMs);
        return ready ? found : 0;
    }

    // The environment factory ignores its bool and builds a new FakeAgentEnvironment from
    // `machine` on each call.
    AgentsState::Setup setup()
    {
        AgentsState::Setup s;
        s.home = dir.path();
        s.windows = windows;
        s.environment = [this](bool) { return std::make_unique<FakeAgentEnvironment>(machine); };
        return s;
    }

    AgentSession session(const char* id, const char* source, const std::filesystem::path& cwd)
    {
        AgentSession s;
        s.id = id;
        s.source = source;
        // Canonical, like the cwd read from /proc, so the session's folder and the terminal's
        // shell folder compare equal.
        s.cwd = std::filesystem::canonical(cwd).string();
        s.status = AgentStatus::needsInput;
        s.startedAt = s.updatedAt = std::chrono::system_clock::now();
        return s;
    }

    TempDir dir;
    FakeAgentEnvironment machine;
    std::shared_ptr<X11WindowActivation> windows;
    std::vector<QProcess*> terminals;
    std::vector<qint64> started;
};

} // namespace

TEST_F(AgentsWindow, TheSessionsTerminalComesToTheFront)
{
    std::filesystem::create_directories(dir / "shop");
    std::filesystem::create_directories(dir / "api");
    const quint32 shop = terminal(dir / "shop");
    const quint32 api = terminal(dir / "api");
    ASSERT_NE(shop, 0u);
    ASSERT_NE(api, 0u);
    // The other terminal is put in front first, so the shop window reaching the front can only
    // come from showTerminal.
    ASSERT_TRUE(windows->activate(api));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->activeWindow() == api; }, corvel::test::patienceMs));

    AgentsState agents(setup());
    agents.setSessions({session("s", "claude", dir / "shop"), session("a", "gemini", dir / "api")});
    // The spy is made after setSessions, so it records only the signals caused by the two
    // activations below.
    QSignalSpy done(&agents, &AgentsState::broughtForward);

    AgentAlert alert;
    alert.kind = AgentAlertKind::needsInput;
    alert.sessionID = QStringLiteral("s");
    agents.showTerminal(alert);
    ASSERT_TRUE(done.wait(corvel::test::patienceMs));
    // The signal's first argument reports whether something was brought forward.
    EXPECT_TRUE(done.takeFirst().at(0).toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows->activeWindow() == shop; }, corvel::test::patienceMs));

    agents.activateSession(QStringLiteral("a"));
    ASSERT_TRUE(done.wait(corvel::test::patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows->activeWindow() == api; }, corvel::test::patienceMs));
}

TEST_F(AgentsWindow, WithoutItsWindowTheAgentsDesktopEntryStarts)
{
    // The agent's application: a desktop entry whose program is a terminal
    // under a name of its own, so no running terminal counts as it.
    const auto program = dir / "agent-app";
    std::filesystem::create_symlink(QStandardPaths::findExecutable(QStringLiteral("xterm")).toStdString(),
                                    program);
    const auto entry = dir / "claude.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Claude\nExec=" << program.string()
                         << " -T launched -e sleep 60 %U\n";
    // The fake environment's application names pair the entry's Name with its file, the entry this
    // test expects to be started.
    machine.appNames = {{"Claude", entry.string()}};

    // Windows present before activation; any window not in this list afterwards is taken as the
    // launched one.
    const auto before = windows->windows();
    AgentsState agents(setup());
    // An empty folder, so no process works there and no session window can be found.
    std::filesystem::create_directories(dir / "nowhere");
    agents.setSessions({session("c", "claude", dir / "nowhere")});
    QSignalSpy done(&agents, &AgentsState::broughtForward);
    agents.activateSession(QStringLiteral("c"));
    ASSERT_TRUE(done.wait(corvel::test::patienceMs));
    EXPECT_TRUE(done.takeFirst().at(0).toBool());

    std::optional<WindowActivation::Window> launched;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& window : windows->windows())
                if (std::find(before.begin(), before.end(), window) == before.end())
                    launched = window;
            return launched.has_value();
        },
        corvel::test::patienceMs));
    // Only a positive pid is signalled in TearDown; kill with pid 0 would reach the whole process
    // group.
    if (launched && launched->pid > 0)
        started.push_back(launched->pid);
}

TEST(AgentsWithoutX, NothingIsRaisedAndItIsSaidOnce)
{
    // Static because the handler must be a captureless lambda to convert to QtMessageHandler;
    // reset to 0 because a static keeps its value between runs of the test.
    static int said = 0;
    said = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QStringLiteral("No window can be brought forward")))
                ++said;
        });
    TempDir dir;
    AgentsState::Setup setup;
    setup.home = dir.path();
    setup.windows = std::make_shared<NoWindowActivation>();
    AgentsState agents(setup);
    QSignalSpy done(&agents, &AgentsState::broughtForward);
    // Two activations without any window support: both must emit broughtForward, but the message
    // may be logged only once.
    agents.activateApp();
    agents.activateApp(QStringLiteral("code"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, corvel::test::patienceMs));
    // The previous handler is put back before the checks, so later logging is not swallowed.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(said, 1);
}
