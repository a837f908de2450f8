// The main window of the running app on a private X server with a window
// manager (openbox), a private session bus and a tray host: the status
// menu's items open it on the right section, the sidebar switches sections,
// the window manager's close button closes it and "Open Quelby" brings the
// same window back, the panel keeps working while it is open, and a quit with
// the window open reopens it where it was at the next start.
#include "PrivateBus.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include "Base/SecretVault.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

XvfbSession* session = nullptr;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

QString python()
{
    // Debian's own interpreter carries the D-Bus module; another python3 on the path may not.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// A child process whose standard output is read line by line.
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
    // Sends SIGTERM, as the end of a session does; whether the child then ended with status 0.
    bool terminateAndWait()
    {
        m_process.terminate();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    // The first line matching `pattern` after those earlier waits took; its first group when it has one.
    std::optional<QString> waitFor(const QString& pattern, std::chrono::milliseconds timeout = 10s)
    {
        const QRegularExpression wanted(pattern);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (m_next < m_lines.size()) {
                const QRegularExpressionMatch m = wanted.match(m_lines.at(m_next++));
                if (m.hasMatch())
                    return m.lastCapturedIndex() >= 1 ? m.captured(1) : m.captured(0);
            }
            if (std::chrono::steady_clock::now() > deadline || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(50);
            read();
        }
    }
    int count(const QString& pattern)
    {
        read();
        const QRegularExpression wanted(pattern);
        int n = 0;
        for (const QString& line : m_lines)
            n += wanted.match(line).hasMatch();
        return n;
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            m_lines.push_back(QString::fromUtf8(m_buffer.left(end)));
            m_buffer.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    qsizetype m_next = 0;
};

// The test's own X client: the pointer, and what the window manager shows.
class XClient {
public:
    XClient() : m_c(xcb_connect(session->display().c_str(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XClient() { xcb_disconnect(m_c); }

    void moveTo(int x, int y)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        xcb_flush(m_c);
    }
    void click()
    {
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }
    bool viewable(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The window's inside on the screen.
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
    // What the window manager's close button does: WM_DELETE_WINDOW.
    void close(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
    }
    // Asks the window manager to move and resize the window, as a user's drag would.
    void place(xcb_window_t window, const QRect& rect)
    {
        const uint32_t values[] = {uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                                   uint32_t(rect.height())};
        xcb_configure_window(m_c, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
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
