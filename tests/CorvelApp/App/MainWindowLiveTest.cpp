// The main window of the running app on a private X server with a window
// manager (openbox), a private session bus and a tray host: the status
// menu's items open it on the right section, the sidebar switches sections,
// the window manager's close button closes it and "Open Quelby" brings the
// same window back, the panel keeps working while it is open, and a quit with
// the window open reopens it where it was at the next start.
#include "LiveApp.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include "Base/SecretVault.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

XvfbSession* session = nullptr;

using corvel::test::Child;
using corvel::test::eventually;
using corvel::test::python;

// The test's own X client on this file's X server.
class XClient : public corvel::test::XClient {
public:
    XClient() : corvel::test::XClient(session->display()) {}
};

class MainWindowLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    }
    QString path(const std::filesystem::path& relative) const
    {
        return QString::fromStdString((dir / relative).string());
    }
    QProcessEnvironment environment(const QString& bus) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("CORVEL_DEBUG"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (!bus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        return env;
    }
    std::unique_ptr<Child> start(const QString& bus = {}, QStringList arguments = {}) const
    {
        arguments.prepend(QStringLiteral("--allow-second"));
        return std::make_unique<Child>(QStringLiteral(CORVEL_APP_PATH), arguments, environment(bus));
    }
    // Clicks an item of the status menu as the desktop's tray host does.
    QString menu(const QString& bus, const QString& label) const
    {
        QProcess script;
        script.setProcessEnvironment(environment(bus));
        script.start(python(), {QStringLiteral(CORVEL_STATUS_MENU), QStringLiteral("click"), label});
        script.waitForFinished(20000);
        return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    }
    void writeSettings(const QJsonObject& values) const
    {
        std::filesystem::create_directories(dir / "config" / "Quelby");
        std::ofstream(dir / "config" / "Quelby" / "defaults.json")
            << QJsonDocument(values).toJson().toStdString();
    }
    QJsonObject settings() const
    {
        QFile file(path("config/Quelby/defaults.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // A signed-in account kept sealed in the vault, as a past sign-in leaves it.
    void signIn() const
    {
        const SecretVault vault(dir / "data" / "Corvel" / "vault", SecretVault::machineID(),
                                static_cast<std::uint32_t>(::getuid()));
        ASSERT_TRUE(vault.write("account.v1", QStringLiteral("1//refresh"), "account"));
        ASSERT_TRUE(vault.write("account-profile.v1",
                                QStringLiteral(R"({"id":"1","email":"robin@example.com","name":"Robin"})"),
                                "account"));
    }

    corvel::test::TempDir dir;
};

// Where a sidebar row is inside the window: below the 40-point menu bar, the
// rows start 62 down, 30 high and 2 apart, with 14 more before Account.
QPoint sidebarRow(const QRect& window, int row)
{
    const int gap = row >= 4 ? 14 : 0;
    return window.topLeft() + QPoint(70, 40 + 62 + row * 32 + gap + 15);
}

} // namespace

TEST_F(MainWindowLive, TheStatusMenuAndTheSidebarOpenTheirSections)
{
    corvel::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no private session bus";
    Child watcher(python(), {QStringLiteral(CORVEL_SNI_WATCHER)}, environment(bus.address()));
    ASSERT_TRUE(watcher.waitFor(QStringLiteral("^WATCHING$"), 20s));
    // Not the first launch, the plan section shown last, nobody signed in:
    // the window does not open by itself.
    writeSettings({{QStringLiteral("main.launchedBefore"), true},
                   {QStringLiteral("main.section"), QStringLiteral("plan")}});
    auto app = start(bus.address());
    ASSERT_TRUE(app->waitFor(QStringLiteral("^CORVEL "), 30s)) << "the app did not start";
    ASSERT_TRUE(watcher.waitFor(QStringLiteral("^REGISTERED"), 30s)) << "no status item";

    ASSERT_EQ(menu(bus.address(), QStringLiteral("Open Quelby")), QStringLiteral("CLICKED Open Quelby"));
    const std::optional<QString> id = app->waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$"));
    ASSERT_TRUE(id) << "the main window opened";
    EXPECT_EQ(app->count(QStringLiteral("^WINDOW ")), 1) << "it did not open at launch";
    EXPECT_TRUE(app->waitFor(QStringLiteral("^MAIN section=plan$"))) << "on the section shown last";
    const xcb_window_t window = id->toUInt();
    XClient x;
    ASSERT_TRUE(eventually([&] { return x.viewable(window); }));
    // The screen's first size, centred (openbox keeps no panels: all of the screen is usable).
    std::optional<QRect> place;
    ASSERT_TRUE(eventually([&] { return (place = x.placeOf(window)) && place->size() == QSize(1320, 820); }))
        << (place ? place->width() : 0) << "x" << (place ? place->height() : 0);

    // The sidebar.
    for (const auto& [row, section] :
         {std::pair{2, "focus"}, std::pair{5, "settings"}, std::pair{0, "home"}}) {
        SCOPED_TRACE(section);
        const QPoint at = sidebarRow(*place, row);
        x.moveTo(at.x(), at.y());
        std::this_thread::sleep_for(100ms);
        x.click();
        EXPECT_TRUE(
            app->waitFor(QStringLiteral("^MAIN section=") + QLatin1String(section) + QLatin1Char('$')));
    }

    // The status menu's other items.
    for (const auto& [label, section] :
         {std::pair{"Settings\u2026", "settings"}, std::pair{"Customize Corvel\u2026", "corvel"},
          std::pair{"Account\u2026", "account"}}) {
        SCOPED_TRACE(section);
        ASSERT_EQ(menu(bus.address(), QString::fromUtf8(label)),
                  QStringLiteral("CLICKED ") + QString::fromUtf8(label));
        EXPECT_TRUE(
            app->waitFor(QStringLiteral("^MAIN section=") + QLatin1String(section) + QLatin1Char('$')));
    }
    EXPECT_TRUE(eventually([&] {
        return settings().value(QStringLiteral("main.section")).toString() == QLatin1String("account");
    }));

    // The panel keeps working while the window is open.
    x.moveTo(756, 5);
    ASSERT_TRUE(app->waitFor(QStringLiteral("^MOUSE \\(756\\.0, 977\\.0\\) mode=idle inside=true$")));
    x.click();
    EXPECT_TRUE(app->waitFor(QStringLiteral("mode=expanded"))) << "a click on the notch opens the panel";
    x.moveTo(756, 900);
    x.moveTo(757, 900);
    EXPECT_TRUE(app->waitFor(QStringLiteral("mode=idle inside=false"))) << "and it closes away from it";

    // The window manager's close button hides it; the flag says so.
    x.close(window);
    EXPECT_TRUE(eventually([&] { return !x.viewable(window); }));
    EXPECT_TRUE(
        eventually([&] { return settings().value(QStringLiteral("main.openAtQuit")) == QJsonValue(false); }));
    ASSERT_EQ(menu(bus.address(), QStringLiteral("Open Quelby")), QStringLiteral("CLICKED Open Quelby"));
    EXPECT_EQ(app->waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$")), id)
        << "the same window comes back";
    EXPECT_TRUE(app->waitFor(QStringLiteral("^MAIN section=account$")));
    EXPECT_TRUE(eventually([&] { return x.viewable(window); }));
    EXPECT_TRUE(
        eventually([&] { return settings().value(QStringLiteral("main.openAtQuit")) == QJsonValue(true); }));
}

TEST_F(MainWindowLive, QuittingWithTheWindowOpenReopensItWhereItWas)
{
    signIn();
    writeSettings({{QStringLiteral("main.launchedBefore"), true}});
    QRect where;
    std::optional<QString> id;
    {
        auto app = start({}, {QStringLiteral("--open-main=Focus")});
        id = app->waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$"), 30s);
        ASSERT_TRUE(id) << "an asked section opens at launch";
        EXPECT_TRUE(app->waitFor(QStringLiteral("^MAIN section=focus$")));
        XClient x;
        const xcb_window_t window = id->toUInt();
        ASSERT_TRUE(eventually([&] { return x.viewable(window); }));
        x.place(window, QRect(150, 120, 1100, 700));
        std::optional<QRect> place;
        ASSERT_TRUE(
            eventually([&] { return (place = x.placeOf(window)) && place->size() == QSize(1100, 700); }));
        where = *place;
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(app->terminateAndWait()) << "SIGTERM runs the quit sequence and ends cleanly";
    }
    const QJsonObject stored = settings();
    EXPECT_EQ(stored.value(QStringLiteral("main.openAtQuit")), QJsonValue(true));
    const QJsonObject frame = stored.value(QStringLiteral("QuelbyMainWindow.wide")).toObject();
    EXPECT_EQ(QRect(frame.value(QStringLiteral("x")).toInt(), frame.value(QStringLiteral("y")).toInt(),
                    frame.value(QStringLiteral("width")).toInt(),
                    frame.value(QStringLiteral("height")).toInt()),
              where);

    // The next start of a signed-in user reopens it, where it was, on its section.
    auto again = start();
    const std::optional<QString> reopened =
        again->waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$"), 30s);
    ASSERT_TRUE(reopened) << "the window open at quit opens again";
    EXPECT_TRUE(again->waitFor(QStringLiteral("^MAIN section=focus$")));
    XClient x;
    std::optional<QRect> place;
    EXPECT_TRUE(eventually([&] { return (place = x.placeOf(reopened->toUInt())) && *place == where; }))
        << "at " << (place ? place->x() : 0) << "," << (place ? place->y() : 0) << " "
        << (place ? place->width() : 0) << "x" << (place ? place->height() : 0);

    // Started at login, it stays closed even so.
    ASSERT_TRUE(again->terminateAndWait());
    auto atLogin = start({}, {QStringLiteral("--login-launch")});
    ASSERT_TRUE(atLogin->waitFor(QStringLiteral("^CORVEL "), 30s));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(atLogin->count(QStringLiteral("^WINDOW ")), 0);
}

TEST_F(MainWindowLive, DevelopmentOptionsOpenTheWindowOnTheirSection)
{
    writeSettings({{QStringLiteral("main.launchedBefore"), true}});
    struct Row {
        QStringList arguments;
        const char* section;
    } rows[] = {
        // A pinned run keeps no window state; the asked section opens all the same.
        {{QStringLiteral("--pin"), QStringLiteral("--open-main=SETTINGS")}, "settings"},
        {{QStringLiteral("--account-window")}, "account"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        auto app = start({}, row.arguments);
        EXPECT_TRUE(app->waitFor(QStringLiteral("^WINDOW id=\\d+ title=Quelby$"), 30s));
        EXPECT_TRUE(
            app->waitFor(QStringLiteral("^MAIN section=") + QLatin1String(row.section) + QLatin1Char('$')));
        EXPECT_TRUE(app->terminateAndWait());
    }
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
