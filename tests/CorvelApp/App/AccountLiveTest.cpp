// The running app signs in and out from its status menu and its main
// window's Account section: the app under a private X server and session
// bus, a tray host there, a stand-in Google on 127.0.0.1 and a headless
// Chromium as the user's browser (started by the desktop's own xdg-open
// through $BROWSER).
#include "LiveApp.h"
#include "Patience.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using corvel::test::patience;

namespace {

XvfbSession* session = nullptr;

using corvel::test::Child;
using corvel::test::eventually;
using corvel::test::python;

// The test's own X client on this file's X server.
class XClient : public corvel::test::XClient {
public:
    XClient() : corvel::test::XClient(session->display()) {}
};

class AccountLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        for (const char* program : {"chromium", "xdg-open"}) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                GTEST_SKIP() << program << " is not installed";
        }
    }
    void TearDown() override
    {
        // The browser was started by the app through xdg-open; its script left its process id.
        QFile pid(path("browser.pid"));
        if (pid.open(QIODevice::ReadOnly)) {
            const pid_t browser = pid_t(pid.readAll().trimmed().toInt());
            if (browser > 0)
                ::kill(browser, SIGKILL);
        }
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
    // The browser the desktop opens: a headless Chromium with an empty profile.
    QString browserScript()
    {
        const QString script = path("browser.sh");
        std::ofstream(script.toStdString())
            << "#!/bin/sh\n"
            << "echo $$ > '" << path("browser.pid").toStdString() << "'\n"
            << "exec chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
               "--disable-background-networking --disable-component-update --disable-sync "
            << "--user-data-dir='" << path("profile").toStdString() << "' \"$1\"\n";
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }
    QProcessEnvironment environment(const QString& bus)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        // No desktop entries, so xdg-open hands web addresses to $BROWSER.
        env.insert(QStringLiteral("XDG_DATA_DIRS"), path("nothing"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path("nothing"));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        return env;
    }
    QString menu(const QString& bus, const QStringList& arguments)
    {
        QProcess script;
        script.setProcessEnvironment(environment(bus));
        script.start(python(), QStringList{QStringLiteral(CORVEL_STATUS_MENU)} + arguments);
        script.waitForFinished(corvel::test::patienceMs);
        return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    }
    std::filesystem::path vault() const { return dir / "data" / "Corvel" / "vault"; }

    corvel::test::TempDir dir;
};

} // namespace

TEST_F(AccountLive, SigningInAndOutFromTheStatusMenu)
{
    corvel::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no private session bus";
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);

    Child google(python(), {QStringLiteral(CORVEL_FAKE_GOOGLE), QStringLiteral("--mode"), QStringLiteral("approve")},
                 QProcessEnvironment::systemEnvironment());
    const std::optional<QString> port = google.waitFor(QStringLiteral("^PORT (\\d+)$"));
    ASSERT_TRUE(port);

    Child watcher(python(), {QStringLiteral(CORVEL_SNI_WATCHER)}, environment(bus.address()));
    ASSERT_TRUE(watcher.waitFor(QStringLiteral("^WATCHING$")));

    QProcessEnvironment env = environment(bus.address());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QB_GOOGLE_CLIENT_ID"), QStringLiteral("test-client.apps"));
    env.insert(QStringLiteral("QUELBY_GOOGLE_OAUTH"), QStringLiteral("http://127.0.0.1:") + *port);
    env.insert(QStringLiteral("BROWSER"), browserScript());
    Child app(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--allow-second")}, env);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL "))) << "the app did not start";
    ASSERT_TRUE(watcher.waitFor(QStringLiteral("^REGISTERED"))) << "no status item";

    EXPECT_FALSE(menu(bus.address(), {QStringLiteral("labels")}).contains(QStringLiteral("Sign out")));
    // "Account…" opens the main window's Account section, which offers Google's sign-in.
    ASSERT_EQ(menu(bus.address(), {QStringLiteral("click"), QStringLiteral("Account\u2026")}),
              QStringLiteral("CLICKED Account\u2026"));
    const std::optional<QString> window = app.waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$"), 20s);
    ASSERT_TRUE(window) << "the main window opened";
    XClient x;
    std::optional<QRect> place;
    ASSERT_TRUE(
        eventually([&] { return (place = x.placeOf(window->toUInt())) && place->width() > 300; }, 10s));
    // The white capsule of "Sign in with Google", right of the sidebar.
    std::optional<QPoint> button;
    ASSERT_TRUE(eventually(
        [&] { return (button = x.whiteCapsule(place->adjusted(220, 0, 0, 0), 120)).has_value(); }, 10s))
        << "no sign-in button on the Account section";
    x.clickAt(*button);
    ASSERT_TRUE(google.waitFor(QStringLiteral("^TOKEN authorization_code$"), 60s))
        << "the browser never brought the code back: " << google.output().toStdString();
    ASSERT_TRUE(google.waitFor(QStringLiteral("^USERINFO$")));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(vault() / "account-profile.v1"); }))
        << "the signed-in account is kept sealed";
    EXPECT_TRUE(std::filesystem::exists(vault() / "account.v1"));
    ASSERT_TRUE(eventually([&] {
        return menu(bus.address(), {QStringLiteral("labels")}).contains(QStringLiteral("Sign out"));
    }));
    // The first sign-in opens the app at login from now on (the entry is
    // written off the GUI thread, so it may land a moment after the menu changes).
    EXPECT_TRUE(eventually(
        [&] { return std::filesystem::exists(dir / "config" / "autostart" / "com.ferrolin.quelby.desktop"); }));

    ASSERT_EQ(menu(bus.address(), {QStringLiteral("click"), QStringLiteral("Sign out")}),
              QStringLiteral("CLICKED Sign out"));
    EXPECT_TRUE(google.waitFor(QStringLiteral("^REVOKED 1//"))) << "the grant is revoked";
    // Both are removed by one job off the GUI thread, one after the other.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(vault() / "account.v1"); }));
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(vault() / "account-profile.v1"); }));
    EXPECT_FALSE(menu(bus.address(), {QStringLiteral("labels")}).contains(QStringLiteral("Sign out")));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
