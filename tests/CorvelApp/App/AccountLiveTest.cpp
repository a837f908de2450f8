// The running app signs in and out from its status menu and its main
// window's Account section: the app under a private X server and session
// bus, a tray host there, a stand-in Google on 127.0.0.1 and a headless
// Chromium as the user's browser (started by the desktop's own xdg-open
// through $BROWSER).
#include "Patience.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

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

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

QString python()
{
    // Debian's own interpreter carries the D-Bus module; another python3 on the path may not.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// A child process whose standard output the test reads line by line.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
    }
    ~Child()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString output()
    {
        m_process.waitForReadyRead(50);
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    std::optional<QString> waitFor(const QString& pattern, std::chrono::milliseconds timeout = patience)
    {
        const QRegularExpression wanted(pattern, QRegularExpression::MultilineOption);
        std::optional<QString> found;
        eventually(
            [&] {
                const QRegularExpressionMatch m = wanted.match(output());
                if (m.hasMatch())
                    found = m.lastCapturedIndex() >= 1 ? m.captured(1) : m.captured(0);
                return found.has_value();
            },
            timeout);
        return found;
    }

private:
    QProcess m_process;
    QString m_output;
};

// The test's own X client: where a window is, what it shows, and clicks.
class XClient {
public:
    XClient() : m_c(xcb_connect(session->display().c_str(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XClient() { xcb_disconnect(m_c); }

    std::optional<QRect> placeOf(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> corner(
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0),
                                            nullptr),
            &std::free);
        if (!geometry || !corner)
            return std::nullopt;
        return QRect(corner->dst_x, corner->dst_y, geometry->width, geometry->height);
    }
    // The middle of the first white capsule in `area` of the screen: the
    // first row with a run of at least `run` white pixels, 20 pixels down.
    std::optional<QPoint> whiteCapsule(const QRect& area, int run)
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_c,
                                xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                                              int16_t(area.y()), uint16_t(area.width()),
                                              uint16_t(area.height()), ~0u),
                                nullptr),
            &std::free);
        if (!image || xcb_get_image_data_length(image.get()) < area.width() * area.height() * 4)
            return std::nullopt;
        const uint8_t* pixels = xcb_get_image_data(image.get());
        for (int y = 0; y < area.height(); ++y) {
            int length = 0;
            for (int x = 0; x < area.width(); ++x) {
                const uint8_t* p = pixels + (y * area.width() + x) * 4;
                length = p[0] > 245 && p[1] > 245 && p[2] > 245 ? length + 1 : 0;
                if (length >= run)
                    return area.topLeft() + QPoint(x - run / 2, y + 20);
            }
        }
        return std::nullopt;
    }
    void clickAt(const QPoint& at)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x()),
                            int16_t(at.y()), 0);
        xcb_flush(m_c);
        std::this_thread::sleep_for(100ms);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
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
    // The first sign-in opens the app at login from now on.
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "autostart" / "com.ferrolin.quelby.desktop"));

    ASSERT_EQ(menu(bus.address(), {QStringLiteral("click"), QStringLiteral("Sign out")}),
              QStringLiteral("CLICKED Sign out"));
    EXPECT_TRUE(google.waitFor(QStringLiteral("^REVOKED 1//"))) << "the grant is revoked";
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(vault() / "account.v1"); }));
    EXPECT_FALSE(std::filesystem::exists(vault() / "account-profile.v1"));
    EXPECT_FALSE(menu(bus.address(), {QStringLiteral("labels")}).contains(QStringLiteral("Sign out")));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
