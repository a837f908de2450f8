// Window tracking on the private X server with openbox and two real X
// clients (xclock and xterm), started as a user's applications would be.
#include "Platform/X11Workspace.h"
#include "Modules/Apps/AppsState.h"
#include "Patience.h"
#include "X11TestServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The clients are spawned with this environment, so they inherit the DISPLAY that the test main
// points at the private Xvfb.
extern char** environ;

namespace {

// An X client of the test, stopped on destruction.
class WorkspaceClient {
public:
    // argv holds pointers into the by-value arguments, which outlive the posix_spawnp call.
    // argv[0] is looked up on PATH. If the spawn fails, the pid stays -1 and the destructor leaves
    // it alone.
    explicit WorkspaceClient(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
    }
    // The client is killed and then reaped, so it leaves no zombie. Its windows also go away
    // before the next test.
    ~WorkspaceClient()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Copies would share one pid, and both would signal and wait on it.
    WorkspaceClient(const WorkspaceClient&) = delete;
    WorkspaceClient& operator=(const WorkspaceClient&) = delete;

    pid_t pid() const { return m_pid; }
    void stop()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        // Cleared so the destructor does not signal or wait on the process a second time.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// The shell's command -v exits with status 0 only when the program is found, and its output is
// discarded.
bool onPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Returns the first listed window with that class, by value, so it stays valid when the list
// changes.
std::optional<Workspace::Window> windowOf(const Workspace& workspace, const QString& className)
{
    for (const Workspace::Window& window : workspace.windows()) {
        if (window.className == className)
            return window;
    }
    return std::nullopt;
}

} // namespace

// The test lists three real clients, checks what is read from each, switches focus between the two
// xterms, and then watches a closed client drop out. Each step waits up to the shared patience,
// because the window manager answers asynchronously.
TEST(X11Workspace, ListsFollowsAndActivatesRealWindows)
{
    const XvfbSession* server = X11TestServer::session();
    if (!server)
        GTEST_SKIP() << "no X server";
    if (!server->windowManagerRunning())
        GTEST_SKIP() << "no window manager: " << server->problem();
    if (!onPath("xclock") || !onPath("xterm"))
        GTEST_SKIP() << "xclock or xterm is missing (x11-apps, xterm)";

    // The workspace gets the private server's display name, not the process's DISPLAY.
    X11Workspace workspace(X11TestServer::display());
    ASSERT_TRUE(workspace.available()) << workspace.unavailableReason().toStdString();
    // The spy is attached before any client starts, so no activation is missed.
    QSignalSpy activations(&workspace, &Workspace::activated);

    WorkspaceClient clock({"xclock", "-geometry", "120x120+10+10"});
    WorkspaceClient term({"xterm", "-geometry", "40x10+300+10", "-title", "Test Terminal"});
    // A second xterm with its own class gives a second focusable window that can be told apart
    // from the first.
    WorkspaceClient notes({"xterm", "-class", "Notes", "-geometry", "40x10+300+300"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return windowOf(workspace, QStringLiteral("XClock")) &&
                   windowOf(workspace, QStringLiteral("XTerm")) &&
                   windowOf(workspace, QStringLiteral("Notes"));
        },
        corvel::test::patienceMs))
        << "the windows are listed";
    // These dereferences hold because the wait above succeeded for all three classes.
    const Workspace::Window notesWindow = *windowOf(workspace, QStringLiteral("Notes"));
    const Workspace::Window clockWindow = *windowOf(workspace, QStringLiteral("XClock"));
    const Workspace::Window termWindow = *windowOf(workspace, QStringLiteral("XTerm"));
    EXPECT_EQ(clockWindow.instance, QStringLiteral("xclock"));
    EXPECT_EQ(termWindow.instance, QStringLiteral("xterm"));
    // The listed window's pid must be the pid of the spawned process.
    EXPECT_EQ(termWindow.pid, term.pid());
    EXPECT_EQ(termWindow.title, QStringLiteral("Test Terminal"));
    EXPECT_TRUE(clockWindow.regular);
    EXPECT_TRUE(termWindow.regular);

    // Activation through the window manager, followed from the root window.
    // (xclock takes no keyboard input, so openbox never makes it active.)
    workspace.activate(notesWindow.id);
    // The request goes to the window manager. The result is seen only once the active window
    // changes, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace.activeWindow() == notesWindow.id; },
                                corvel::test::patienceMs));
    // The count is taken here, so the next switch must add signals of its own and cannot pass on
    // earlier ones.
    const qsizetype seen = activations.count();
    EXPECT_GT(seen, 0);
    workspace.activate(termWindow.id);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return workspace.activeWindow() == termWindow.id; }, corvel::test::patienceMs));
    EXPECT_GT(activations.count(), seen);

    // The spy is created just before the client stops, so it counts only changes from that point
    // on.
    QSignalSpy changes(&workspace, &Workspace::windowsChanged);
    clock.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowOf(workspace, QStringLiteral("XClock")); },
                                corvel::test::patienceMs));
    // The xclock window must have gone from the list through at least one windowsChanged signal.
    EXPECT_GE(changes.count(), 1);
    EXPECT_TRUE(windowOf(workspace, QStringLiteral("XTerm"))) << "the other window stays";
}

// An empty display name gives an unusable workspace. Every query must return empty, and activate
// must be harmless.
TEST(X11Workspace, WithoutAServerNothingIsListed)
{
    X11Workspace workspace{QByteArray()};
    EXPECT_FALSE(workspace.available());
    EXPECT_TRUE(workspace.windows().isEmpty());
    EXPECT_EQ(workspace.activeWindow(), std::nullopt);
    workspace.activate(1); // does nothing, and does not crash
}

// Windows feed AppsState, which matches them to installed entries and names each running
// application. A window with no entry keeps its class as its name.
TEST(X11Workspace, RunningApplicationsFromRealWindows)
{
    const XvfbSession* server = X11TestServer::session();
    if (!server)
        GTEST_SKIP() << "no X server";
    if (!server->windowManagerRunning())
        GTEST_SKIP() << "no window manager: " << server->problem();
    if (!onPath("xclock") || !onPath("xterm"))
        GTEST_SKIP() << "xclock or xterm is missing (x11-apps, xterm)";

    X11Workspace workspace(X11TestServer::display());
    AppsState apps;
    // The installed entries the windows belong to: one by its StartupWMClass,
    // one by its id; xclock has no entry.
    apps.setKnownApps(
        {{QStringLiteral("org.example.Terminal"), QStringLiteral("Terminal"), QStringLiteral("XTerm")},
         {QStringLiteral("notes"), QStringLiteral("Notes"), QString()}});
    // Started before the clients, so AppsState sees each window appear.
    apps.start(workspace);

    WorkspaceClient clock({"xclock", "-geometry", "120x120+10+10"});
    WorkspaceClient term({"xterm", "-geometry", "40x10+300+10"});
    WorkspaceClient notes({"xterm", "-class", "Notes", "-geometry", "40x10+300+300"});
    // Looks an application up by its display name. The result is a copy, so it is read afresh on
    // each call.
    const auto named = [&](const char* name) -> std::optional<RunningApp> {
        for (const RunningApp& app : apps.apps()) {
            if (app.name == QLatin1String(name))
                return app;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("XClock") && named("Terminal") && named("Notes"); },
                                corvel::test::patienceMs));
    // Terminal is matched through its StartupWMClass "XTerm". Notes has no such class and is
    // matched by the entry id "notes" against its class "Notes". XClock matches neither entry, so
    // it has no bundle id.
    EXPECT_EQ(named("Terminal")->bundleID, QStringLiteral("org.example.Terminal"));
    // The application's id is the pid of the process that owns its window.
    EXPECT_EQ(named("Terminal")->id, term.pid());
    EXPECT_EQ(named("Notes")->bundleID, QStringLiteral("notes"));
    EXPECT_EQ(named("XClock")->bundleID, std::nullopt);

    // Notes is made frontmost first, so the switch counted below starts from a known state.
    apps.activate(*named("Notes"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return apps.frontmost() && apps.frontmost()->name == QLatin1String("Notes"); },
                        corvel::test::patienceMs));
    // Counted from here: the window manager may have handed Notes the focus
    // already when it mapped it, and a loaded server may fold the switches
    // made while the clients started into one.
    const int ticks = apps.switchTick();
    apps.activate(*named("Terminal"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return apps.frontmost() && apps.frontmost()->name == QLatin1String("Terminal") &&
                   apps.switchTick() > ticks;
        },
        corvel::test::patienceMs))
        << "the switch to Terminal is counted";
    // Only the frontmost application is marked active.
    EXPECT_TRUE(named("Terminal")->isActive);
    EXPECT_FALSE(named("Notes")->isActive);

    // Only the Terminal's process stops. The Notes xterm is a separate process and stays.
    term.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !named("Terminal"); }, corvel::test::patienceMs));
}
