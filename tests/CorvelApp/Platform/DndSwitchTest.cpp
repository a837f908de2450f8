// Do Not Disturb against real notification servers on a private session bus
// (with its own settings folder and a private X server for the servers that
// draw): GNOME's setting through real GSettings and dconf, Xfce's daemon
// through real xfconfd, a small server with inhibitions, and the plain
// notification-daemon, which offers no switch.
#include "Modules/Shield/FocusModeHelper.h"
#include "Platform/LinuxDndSwitch.h"

#include "Patience.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Kind = DndSwitch::Kind;
using corvel::test::patienceMs;

// The well-known notification service name, looked up on the session bus.
const QString notifications = QStringLiteral("org.freedesktop.Notifications");

// Waits up to patienceMs, processing events, until the name is registered (present true) or gone
// (present false). Returns whether that state was reached in time.
bool nameOnBus(bool present)
{
    return QTest::qWaitFor(
        [&] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(notifications) == present;
        },
        patienceMs);
}

// A notification server for one test, gone again (name and all) at its end.
class Server {
public:
    // The server's error output is forwarded into the test's output. The server counts as ready
    // only once the process has started and its name has appeared on the bus.
    Server(const QString& program, const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        m_ready = m_process.waitForStarted(patienceMs) && nameOnBus(true);
    }
    // Asks the server to end, kills it if it has not ended after 3 s, and then waits again to reap
    // it. The final check makes sure the name has left the bus, so the next test can start its own
    // server or rely on there being none.
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
        EXPECT_TRUE(nameOnBus(false));
    }
    bool ready() const { return m_ready; }

private:
    // Owned by the Server; its destructor ends the process before the QProcess itself is
    // destroyed.
    QProcess m_process;
    bool m_ready = false;
};

// Debian's own interpreter carries python3-dbus; another python3 on the path may not.
const QString python = QStringLiteral("/usr/bin/python3");

// Arguments for the fake server script: the name it reports, its capability list passed through as
// given, and optionally a start in the inhibited state.
QStringList fake(const QString& name, const QString& caps, bool inhibited = false)
{
    QStringList arguments{QStringLiteral(CORVEL_FAKE_NOTIFICATIONS), QStringLiteral("--name"), name,
                          QStringLiteral("--caps"), caps};
    if (inhibited)
        arguments << QStringLiteral("--inhibited");
    return arguments;
}

// Reads the server's Inhibited property through the standard Properties.Get call. The reply's
// first argument holds the value wrapped in a QDBusVariant, which is unwrapped before it is
// converted to bool.
bool inhibited()
{
    QDBusMessage get = QDBusMessage::createMethodCall(notifications, QStringLiteral("/org/freedesktop/Notifications"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << notifications << QStringLiteral("Inhibited");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// Runs a command-line tool, waits up to patienceMs, and returns its trimmed standard output. A
// tool that fails prints nothing that would match the expected values.
QString tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(patienceMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// gsettings prints the boolean as "true" or "false", which is what the tests compare against.
QString banners()
{
    return tool(QStringLiteral("gsettings"),
                {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.notifications"), QStringLiteral("show-banners")});
}

// The result is ignored. Callers that depend on the value check it afterwards with banners().
void setBanners(bool on)
{
    tool(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.notifications"),
                                       QStringLiteral("show-banners"), on ? QStringLiteral("true") : QStringLiteral("false")});
}

// Prints the daemon's do-not-disturb property from the xfce4-notifyd channel.
QString xfceQuiet()
{
    return tool(QStringLiteral("xfconf-query"),
                {QStringLiteral("-c"), QStringLiteral("xfce4-notifyd"), QStringLiteral("-p"), QStringLiteral("/do-not-disturb")});
}

// True only when the program is found on the search path.
bool have(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty();
}

// Set by main only while a private X server is running. Tests whose servers need to draw skip when
// it is null.
XvfbSession* display = nullptr;

} // namespace

TEST(LinuxDndSwitch, ServersWithInhibitions)
{
    if (!QFileInfo::exists(python))
        GTEST_SKIP() << "no /usr/bin/python3";
    {
        // A fake server that lists "inhibitions" among its capabilities, so the switch uses
        // inhibitions and finds none held.
        Server server(python, fake(QStringLiteral("plasma"), QStringLiteral("body,inhibitions")));
        ASSERT_TRUE(server.ready());
        LinuxDndSwitch dnd(QStringLiteral("com.ferrolin.quelby"));
        EXPECT_EQ(QCoro::waitFor(dnd.probe()), (DndSwitch::Status{Kind::inhibitions, false}));
        // A result of 0 means the change went through; the check below confirms the server is now
        // inhibited.
        EXPECT_EQ(QCoro::waitFor(dnd.turnOn()), 0);
        EXPECT_TRUE(inhibited());
        EXPECT_EQ(QCoro::waitFor(dnd.probe()), (DndSwitch::Status{Kind::inhibitions, true}));
        EXPECT_EQ(QCoro::waitFor(dnd.turnOff()), 0);
        EXPECT_FALSE(inhibited());
        // turnOffNow is the call made as the app quits, without the event loop. It must undo the
        // inhibition just taken.
        EXPECT_EQ(QCoro::waitFor(dnd.turnOn()), 0);
        EXPECT_EQ(dnd.turnOffNow(), 0) << "as the app quits";
        EXPECT_FALSE(inhibited());
    }
    // Someone else's inhibition is the user's: the helper leaves it alone.
    Server server(python,
                  fake(QStringLiteral("plasma"), QStringLiteral("inhibitions"), true));
    ASSERT_TRUE(server.ready());
    LinuxDndSwitch dnd(QStringLiteral("com.ferrolin.quelby"));
    // The second server starts already inhibited. The helper finds the switch on but does not take
    // ownership, so it will not undo what it did not set.
    FocusModeHelper helper(dnd);
    QCoro::waitFor(helper.engage());
    EXPECT_FALSE(helper.owned);
    EXPECT_EQ(helper.state(), FocusModeHelper::State::ready);
}

TEST(LinuxDndSwitch, GnomeThroughGSettingsAndDconf)
{
    if (!QFileInfo::exists(python) || !have("gsettings"))
        GTEST_SKIP() << "no /usr/bin/python3 or gsettings";
    // The settings live in this run's own configuration folder. Banners are turned on first, so
    // the test starts from a known state.
    setBanners(true);
    ASSERT_EQ(banners(), QStringLiteral("true"));
    // The fake reports the name gnome-shell and no inhibitions capability. The probe is expected
    // to answer with the gnome kind.
    Server shell(python, fake(QStringLiteral("gnome-shell"), QStringLiteral("body,actions")));
    ASSERT_TRUE(shell.ready());

    LinuxDndSwitch dnd(QStringLiteral("com.ferrolin.quelby"));
    // For this kind, do-not-disturb is show-banners set to false: off while banners show, on once
    // turnOn clears them.
    EXPECT_EQ(QCoro::waitFor(dnd.probe()), (DndSwitch::Status{Kind::gnome, false}));
    EXPECT_EQ(QCoro::waitFor(dnd.turnOn()), 0);
    EXPECT_EQ(banners(), QStringLiteral("false"));
    EXPECT_EQ(QCoro::waitFor(dnd.turnOff()), 0);
    EXPECT_EQ(banners(), QStringLiteral("true"));
    EXPECT_EQ(QCoro::waitFor(dnd.turnOn()), 0);
    EXPECT_EQ(dnd.turnOffNow(), 0);
    EXPECT_EQ(banners(), QStringLiteral("true"));

    // The user had silenced banners themselves: theirs stays, on, at the session's end too.
    setBanners(false);
    // Banners are already off before engage, so the helper does not own the change, and release
    // leaves the user's setting as it was.
    FocusModeHelper helper(dnd);
    QCoro::waitFor(helper.engage());
    EXPECT_FALSE(helper.owned);
    QCoro::waitFor(helper.release());
    EXPECT_EQ(banners(), QStringLiteral("false"));
    // Restores the default, because the same settings folder is shared by every test in this run.
    setBanners(true);
}

TEST(LinuxDndSwitch, XfceThroughItsDaemonAndXfconf)
{
    // A fixed install path. The test skips if the daemon is not there or if there is no X server
    // for it to draw on.
    const QString daemon = QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd");
    if (!display || !QFileInfo::exists(daemon) || !have("xfconf-query"))
        GTEST_SKIP() << "no X server, xfce4-notifyd or xfconf-query";
    // The real daemon claims the notification name itself. Through xfconfd it reads and writes the
    // property that xfceQuiet reads back.
    Server server(daemon, {});
    ASSERT_TRUE(server.ready());

    LinuxDndSwitch dnd(QStringLiteral("com.ferrolin.quelby"));
    EXPECT_EQ(QCoro::waitFor(dnd.probe()), (DndSwitch::Status{Kind::xfce, false})) << "a property never set is off";
    EXPECT_EQ(QCoro::waitFor(dnd.turnOn()), 0);
    EXPECT_EQ(xfceQuiet(), QStringLiteral("true"));
    EXPECT_EQ(QCoro::waitFor(dnd.probe()), (DndSwitch::Status{Kind::xfce, true}));
    EXPECT_EQ(QCoro::waitFor(dnd.turnOff()), 0);
    EXPECT_EQ(xfceQuiet(), QStringLiteral("false"));
    EXPECT_EQ(QCoro::waitFor(dnd.turnOn()), 0);
    EXPECT_EQ(dnd.turnOffNow(), 0);
    // Turning off as the app quits leaves the property written as false, not unset.
    EXPECT_EQ(xfceQuiet(), QStringLiteral("false"));
}

TEST(LinuxDndSwitch, APlainServerOffersNone)
{
    const QString daemon = QStringLiteral("/usr/lib/notification-daemon/notification-daemon");
    if (!display || !QFileInfo::exists(daemon))
        GTEST_SKIP() << "no X server or notification-daemon";
    // The plain daemon is started with --replace; ready still waits for its name on the bus.
    Server server(daemon, {QStringLiteral("--replace")});
    ASSERT_TRUE(server.ready());

    LinuxDndSwitch dnd(QStringLiteral("com.ferrolin.quelby"));
    // A server without inhibitions and without a known desktop setting gives the none kind, and
    // turning on then fails with -1.
    EXPECT_EQ(QCoro::waitFor(dnd.probe()).kind, Kind::none);
    EXPECT_EQ(QCoro::waitFor(dnd.turnOn()), -1);
    FocusModeHelper helper(dnd);
    // refresh only probes. With no switch on offer, the helper reports missing.
    QCoro::waitFor(helper.refresh());
    EXPECT_EQ(helper.state(), FocusModeHelper::State::missing);
}

TEST(LinuxDndSwitch, NoServerAtAll)
{
    // Every earlier Server has removed the name, so none is running here.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(notifications));
    // Without a server of its own running, the bus may start one it knows of:
    // nothing on this bus is started for this name other than Xfce's daemon,
    // so ask a bus that knows none.
    LinuxDndSwitch dnd(QStringLiteral("com.ferrolin.quelby"),
                       QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
    // The connection points at a socket that does not exist, so nothing can answer. Every call
    // reports -1 or none instead of waiting.
    EXPECT_EQ(QCoro::waitFor(dnd.probe()).kind, Kind::none);
    EXPECT_EQ(QCoro::waitFor(dnd.turnOff()), -1);
    EXPECT_EQ(dnd.turnOffNow(), -1);
}

// Settings, the bus and the X server of this test only, set up before the bus
// starts: the services it starts (dconf, xfconfd) inherit them.
int main(int argc, char** argv)
{
    // A temporary home for this run; its config, cache, data and runtime folders are pointed at by
    // the XDG variables set next.
    corvel::test::TempDir home;
    for (const char* folder : {"config", "cache", "data", "run"})
        std::filesystem::create_directories(home / folder);
    // The runtime folder gets owner-only access, as the base directory specification asks of a
    // runtime directory.
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    ::unsetenv("GSETTINGS_BACKEND");

    // The DISPLAY variable is set or removed before the bus starts, so every service the bus
    // launches sees the same display.
    XvfbSession xvfb(800, 600, false);
    if (xvfb.serverRunning()) {
        display = &xvfb;
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
    // Created after the environment is set and before the private bus, which needs an application
    // for its connections.
    QCoreApplication app(argc, argv);
    corvel::test::PrivateBus bus;
    bus.becomeTheBuses();
    ::testing::InitGoogleTest(&argc, argv);
    // A bus that failed to start ends the whole run at once, instead of letting every test fail on
    // its own.
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "no dbus-daemon\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
