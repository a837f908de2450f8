// A new user's first launch, as they meet it: the app in a fresh home under a
// private X server with openbox and a private session bus, a stand-in Google
// on 127.0.0.1 and a headless Chromium as the user's browser. The onboarding
// window opens by itself; the test clicks through welcome, the Google
// sign-in, the permissions pass and the last step's open-at-login switch,
// and the main window opens at the end. A second launch signs in from the
// vault and shows no onboarding. A build without a sign-in client onboards
// too, its sign-in step going straight on. Buttons are found on screen by their colour:
// the accent capsules (the primary buttons, the switch) and Google's white one.
#include "LiveApp.h"
#include "Patience.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

XvfbSession* session = nullptr;

using corvel::test::Child;
using corvel::test::eventually;
using corvel::test::python;

class XClient : public corvel::test::XClient {
public:
    XClient() : corvel::test::XClient(session->display()) {}

    // The centre of the lowest horizontal run of the accent colour (46, 194,
    // 126) in `area` whose length lies in [least, most]: a primary button is
    // 300 wide, the switch when on 38.
    std::optional<QPoint> accentRun(const QRect& area, int least, int most)
    {
        const auto accent = [](const Rgb& c) {
            return std::abs(c.red - 46) < 12 && std::abs(c.green - 194) < 12 && std::abs(c.blue - 126) < 12;
        };
        const Picture shot = picture(area);
        for (int y = area.bottom(); y >= area.top(); y -= 2) {
            int run = 0;
            for (int x = area.left(); x <= area.right() + 1; ++x) {
                if (x <= area.right() && accent(shot.at(x, y))) {
                    ++run;
                    continue;
                }
                if (run >= least && run <= most)
                    return QPoint(x - run / 2 - 1, y);
                run = 0;
            }
        }
        return std::nullopt;
    }

    // A switch that is on: an accent run with the white knob right after it.
    std::optional<QPoint> switchOn(const QRect& area)
    {
        const auto accent = [](const Rgb& c) {
            return std::abs(c.red - 46) < 16 && std::abs(c.green - 194) < 16 && std::abs(c.blue - 126) < 16;
        };
        const auto white = [](const Rgb& c) { return c.red > 235 && c.green > 235 && c.blue > 235; };
        const Picture shot = picture(area);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int green = 0;
            for (int x = area.left(); x <= area.right(); ++x) {
                const Rgb c = shot.at(x, y);
                if (accent(c)) {
                    ++green;
                    continue;
                }
                if (green >= 8 && green <= 24 && white(c)) {
                    int knob = 0;
                    while (x + knob <= area.right() && white(shot.at(x + knob, y)))
                        ++knob;
                    if (knob >= 8 && knob <= 20)
                        return QPoint(x - green / 2, y);
                }
                green = 0;
            }
        }
        return std::nullopt;
    }
};

class OnboardingLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
        for (const char* program : {"chromium", "xdg-open"})
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                GTEST_SKIP() << program << " is not installed";
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    }
    void TearDown() override
    {
        QFile pid(path("browser.pid"));
        if (pid.open(QIODevice::ReadOnly)) {
            const pid_t browser = pid_t(pid.readAll().trimmed().toInt());
            if (browser > 0)
                ::kill(browser, SIGKILL);
        }
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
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
    QProcessEnvironment environment(const QString& bus, const QString& port)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), path("nothing"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path("nothing"));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.insert(QStringLiteral("QB_GOOGLE_CLIENT_ID"), QStringLiteral("test-client.apps"));
        env.insert(QStringLiteral("QUELBY_GOOGLE_OAUTH"), QStringLiteral("http://127.0.0.1:") + port);
        env.insert(QStringLiteral("BROWSER"), browserScript());
        return env;
    }
    QJsonObject settings() const
    {
        QFile file(path("config/Quelby/defaults.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    std::filesystem::path autostart() const
    {
        return dir / "config" / "autostart" / "com.ferrolin.quelby.desktop";
    }

    corvel::test::TempDir dir;
};

TEST_F(OnboardingLive, ANewUserGoesThroughOnboardingOnceToTheMainWindow)
{
    corvel::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no private session bus";
    Child google(python(),
                 {QStringLiteral(CORVEL_FAKE_GOOGLE), QStringLiteral("--mode"), QStringLiteral("approve")},
                 QProcessEnvironment::systemEnvironment());
    const std::optional<QString> port = google.waitFor(QStringLiteral("^PORT (\\d+)$"));
    ASSERT_TRUE(port);
    XClient x;
    {
        Child app(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--allow-second")},
                  environment(bus.address(), *port));
        const std::optional<QString> id =
            app.waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Welcome to Quelby$"), 30s);
        ASSERT_TRUE(id) << "onboarding opens at the first launch";
        const xcb_window_t window = id->toUInt();
        // Where the window manager shows it: mapped first where the app asked,
        // it moves once the manager frames it.
        std::optional<QRect> place;
        ASSERT_TRUE(eventually([&] {
            const std::optional<QRect> before = x.managed(window) ? x.placeOf(window) : std::nullopt;
            std::this_thread::sleep_for(100ms);
            place = x.placeOf(window);
            return before && place == before && place->size() == QSize(540, 700);
        }));
        const QRect lower = place->adjusted(0, 400, 0, 0);

        // Welcome: "Get started".
        std::optional<QPoint> button;
        ASSERT_TRUE(eventually([&] { return (button = x.accentRun(lower, 250, 320)).has_value(); }));
        x.clickAt(*button);
        // Sign in: Google's white button; the browser signs in with the stand-in.
        std::optional<QPoint> google_button;
        ASSERT_TRUE(eventually([&] { return (google_button = x.whiteCapsule(lower, 120)).has_value(); }))
            << "the sign-in step shows Google's button";
        x.clickAt(*google_button);
        ASSERT_TRUE(google.waitFor(QStringLiteral("^TOKEN authorization_code$"), 60s))
            << google.output().toStdString();
        ASSERT_TRUE(google.waitFor(QStringLiteral("^USERINFO$")));
        // The first sign-in turns opening at login on, once.
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(autostart()); }));

        // Permissions: "Allow everything" checks each one; the pass is then recorded.
        ASSERT_TRUE(eventually([&] { return (button = x.accentRun(lower, 250, 320)).has_value(); }));
        x.clickAt(*button);
        ASSERT_TRUE(eventually(
            [&] { return settings().value(QStringLiteral("permissions.asked.v1")) == QJsonValue(true); },
            90s))
            << "the permissions pass ran";
        // "Continue" takes its place, lower than "Allow everything" was.
        ASSERT_TRUE(eventually(
            [&] { return (button = x.accentRun(place->adjusted(0, 662, 0, -26), 250, 320)).has_value(); }));
        x.clickAt(*button);

        // The last step: its switch shows open at login on; turning it off and on is the user's choice.
        std::optional<QPoint> toggle;
        ASSERT_TRUE(eventually([&] {
            return (toggle = x.switchOn(place->adjusted(0, 200, 0, -150))).has_value();
        })) << "the open-at-login switch is on";
        x.clickAt(*toggle);
        EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(autostart()); }));
        EXPECT_EQ(settings().value(QStringLiteral("Quelby.openAtLoginDecided")), QJsonValue(true));
        x.clickAt(*toggle);
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(autostart()); }));

        // "Open Quelby": the window closes and the main window opens.
        ASSERT_TRUE(eventually([&] { return (button = x.accentRun(lower, 250, 320)).has_value(); }));
        x.clickAt(*button);
        EXPECT_TRUE(app.waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$"), 20s));
        EXPECT_TRUE(eventually([&] { return !x.viewable(window); }));
        EXPECT_TRUE(app.terminateAndWait());
    }
    {
        // The second launch finds the account in the vault: no onboarding.
        Child again(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--allow-second")},
                    environment(bus.address(), *port));
        ASSERT_TRUE(again.waitFor(QStringLiteral("^CORVEL "), 30s));
        EXPECT_FALSE(again.waitFor(QStringLiteral("title=Welcome to Quelby$"), 8s))
            << "onboarding does not come back";
        EXPECT_TRUE(again.terminateAndWait());
    }
}

// A build without a sign-in client: the first launch still onboards. The
// sign-in step says sign-in is not set up and goes on with "Continue"; the
// permissions and the last step follow, and the main window opens at the end.
TEST_F(OnboardingLive, ABuildWithoutASignInClientStillOnboardsANewUser)
{
    corvel::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no private session bus";
    XClient x;
    QProcessEnvironment env = environment(bus.address(), QStringLiteral("9"));
    env.remove(QStringLiteral("QB_GOOGLE_CLIENT_ID"));
    env.remove(QStringLiteral("QUELBY_GOOGLE_OAUTH"));
    Child app(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--allow-second")}, env);
    const std::optional<QString> id = app.waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Welcome to Quelby$"), 30s);
    ASSERT_TRUE(id) << "onboarding opens at the first launch";
    const xcb_window_t window = id->toUInt();
    std::optional<QRect> place;
    ASSERT_TRUE(eventually([&] {
        const std::optional<QRect> before = x.managed(window) ? x.placeOf(window) : std::nullopt;
        std::this_thread::sleep_for(100ms);
        place = x.placeOf(window);
        return before && place == before && place->size() == QSize(540, 700);
    }));
    const QRect lower = place->adjusted(0, 400, 0, 0);
    // The step in front: the lit marker of the row of step dots (22 wide, accent), further right each step.
    const QRect dots(place->left(), place->top() + 28, place->width(), 20);
    int lit = 0;
    const auto nextStep = [&] {
        return eventually([&] {
            const std::optional<QPoint> dot = x.accentRun(dots, 15, 30);
            if (!dot || dot->x() <= lit)
                return false;
            lit = dot->x();
            return true;
        });
    };

    // Welcome: "Get started".
    ASSERT_TRUE(nextStep());
    std::optional<QPoint> button;
    ASSERT_TRUE(eventually([&] { return (button = x.accentRun(lower, 250, 320)).has_value(); }));
    x.clickAt(*button);
    // Sign-in is not set up: no Google button, and "Continue" goes on.
    ASSERT_TRUE(nextStep()) << "the sign-in step";
    ASSERT_TRUE(eventually([&] { return (button = x.accentRun(lower, 250, 320)).has_value(); }));
    EXPECT_FALSE(x.whiteCapsule(lower, 120)) << "no Google button in a build that cannot sign in";
    x.clickAt(*button);
    // Permissions: "Allow everything" with "Skip for now" just below it (the
    // pass itself is the other test's).
    ASSERT_TRUE(nextStep()) << "the permissions step";
    ASSERT_TRUE(eventually([&] { return (button = x.accentRun(lower, 250, 320)).has_value(); }));
    x.clickAt(*button + QPoint(0, 20));
    // The tips and "Open Quelby": the main window opens.
    ASSERT_TRUE(nextStep()) << "the last step";
    ASSERT_TRUE(eventually([&] { return (button = x.accentRun(lower, 250, 320)).has_value(); }));
    x.clickAt(*button);
    EXPECT_TRUE(app.waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$"), 20s));
    EXPECT_TRUE(eventually([&] { return !x.viewable(window); }));
    EXPECT_TRUE(app.terminateAndWait());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
