// The Plan section of the running app on a private X server with openbox.
// The app opens its main window on the section ("--open-main=plan") over a
// planner file with two tasks due today; the user clicks "Plan my day", then
// "Start the day" (each found on the screen as the widest lime capsule, the
// primary buttons' fill), and today's plan with both tasks is in plans.json.
#include "LiveApp.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Set by main to the Xvfb session before any test runs; SetUp skips the test while it is null or
// its server or window manager is down, so code past SetUp may dereference it.
XvfbSession* session = nullptr;

using corvel::test::eventually;

// The screen as the user sees it, and the user's pointer.
class Screen {
public:
    // Opens a connection of its own to the private display and takes the root window and its size
    // from the first screen of the setup; the grab and the fake input below both go to that root.
    Screen() : m_c(xcb_connect(session->display().c_str(), nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
    }
    ~Screen() { xcb_disconnect(m_c); }

    // The middle of the widest run of lime pixels on the screen; none when there is none.
    std::optional<std::pair<int, int>> widestLime()
    {
        // Grabs the whole root as a Z-pixmap with every plane; xcb hands back a malloc'ed reply,
        // which the unique_ptr frees with std::free on every return path.
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(
                m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, m_width, m_height, ~0u),
                nullptr),
            &std::free);
        // No reply means the grab failed; returning none lets the caller's eventually try again.
        if (!image)
            return std::nullopt;
        const uint8_t* pixels = xcb_get_image_data(image.get());
        // Bytes per row come from the data length over the row count, so any row padding is
        // stepped over: with no padding, 1512 pixels of 4 bytes give 6048.
        const int stride = xcb_get_image_data_length(image.get()) / m_height;
        const auto lime = [&](int x, int y) {
            const uint8_t* p = pixels + y * stride + x * 4; // B, G, R, X
            // Each channel may lie within 6 of red 185, green 240 and blue 79, so slightly blended
            // pixels at a capsule's rounded ends still count.
            return std::abs(p[2] - 185) <= 6 && std::abs(p[1] - 240) <= 6 && std::abs(p[0] - 79) <= 6;
        };
        std::optional<std::pair<int, int>> best;
        int bestWidth = 0;
        for (int y = 0; y < m_height; ++y) {
            // x jumps to the end of each run, so every pixel of a row is tested about once; a run
            // that reaches the right edge stops at m_width.
            for (int x = 0; x < m_width;) {
                if (!lime(x, y)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < m_width && lime(end, y))
                    ++end;
                // Only a strictly wider run replaces the best, so of equal runs the topmost, then
                // the leftmost, wins; a run from x 100 to end 300 has width 200 and gives the
                // point (200, y).
                if (end - x > bestWidth) {
                    bestWidth = end - x;
                    best = {(x + end) / 2, y};
                }
                x = end;
            }
        }
        // A primary button, not a check mark or the selected tab.
        return bestWidth >= 90 ? best : std::nullopt;
    }
    void click(std::pair<int, int> at)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.first),
                            int16_t(at.second), 0);
        // The press and release carry no position: they land where the motion above put the
        // pointer, and the flush sends all three at once, since xcb buffers requests.
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

// The due date is local midnight of today written in UTC, so at UTC+2 it reads as 22:00Z of the
// day before; each call makes a fresh upper-case id, so the two seeded tasks never share one.
QJsonObject task(const QString& title)
{
    const QString today = QDate::currentDate().startOfDay().toUTC().toString(Qt::ISODate);
    return {{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("title"), title},
            {QStringLiteral("notes"), QString()},
            {QStringLiteral("status"), QStringLiteral("todo")},
            {QStringLiteral("due"), today},
            {QStringLiteral("hasTime"), false},
            {QStringLiteral("priority"), 0},
            {QStringLiteral("tags"), QJsonArray()},
            {QStringLiteral("subtasks"), QJsonArray()},
            {QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
            {QStringLiteral("focusSeconds"), 0}};
}

class PlanSectionLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
        // The runtime folder is made owner-only, as an XDG runtime folder is expected to be.
        std::filesystem::create_directories(dir.path() / "run");
        std::filesystem::permissions(dir.path() / "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(dir.path() / "data" / "Corvel");
        // The planner file is written in SetUp, before start(), so the app finds both tasks when
        // it first reads it; the QFile closes, and so flushes, at the end of SetUp.
        const QJsonObject document{
            {QStringLiteral("version"), 1},
            {QStringLiteral("payload"),
             QJsonObject{{QStringLiteral("tasks"), QJsonArray{task(QStringLiteral("Write the report")),
                                                              task(QStringLiteral("Go to the gym"))}}}}};
        QFile file(path("data/Corvel/planner.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(document).toJson());
    }
    void TearDown() override
    {
        // Terminate first, then kill if the app has not ended within 10 s, so no app outlives its
        // test.
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(10000)) {
                app.kill();
                app.waitForFinished(5000);
            }
        }
    }
    QString path(const char* relative) const
    {
        return QString::fromStdString((dir.path() / relative).string());
    }
    void start()
    {
        // Every folder the app might use points into the test's temporary directory, and the AI
        // key and the session bus address are removed, so the app sees none of the host user's
        // setup.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.remove(QStringLiteral("QB_AI_KEY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        app.setProcessEnvironment(env);
        // The app's standard error goes to the test's log; its standard output is left unread.
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(CORVEL_APP_PATH),
                  {QStringLiteral("--allow-second"), QStringLiteral("--open-main=plan")});
        ASSERT_TRUE(app.waitForStarted(10000));
    }
    QJsonObject plans() const
    {
        // A missing or unreadable plans.json gives an empty object, which the poll below reads as
        // no plan yet.
        QFile file(path("data/Corvel/plans.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    corvel::test::TempDir dir;
    QProcess app;
};

} // namespace

TEST_F(PlanSectionLive, PlanMyDayThenStartTheDay)
{
    start();
    Screen screen;
    std::optional<std::pair<int, int>> planMyDay;
    // The assignment inside the poll keeps the point from the last successful look, for the click
    // that follows.
    ASSERT_TRUE(eventually([&] { return (planMyDay = screen.widestLime()).has_value(); }))
        << "the Plan section shows its primary button";
    screen.click(*planMyDay);

    // The picker: its primary button is "Start the day", lower on the card.
    std::optional<std::pair<int, int>> startDay;
    ASSERT_TRUE(eventually([&] {
        startDay = screen.widestLime();
        // The widest capsule must now lie more than 20 pixels below the first one, so the test
        // waits until the picker's button, not Plan my day again, is the widest.
        return startDay && startDay->second > planMyDay->second + 20;
    })) << "the picker opened";
    screen.click(*startDay);

    ASSERT_TRUE(eventually([&] {
        // Plans are keyed by today's local date in ISO form; exactly two tasks in today's plan
        // means both seeded tasks were taken.
        const QJsonObject days =
            plans().value(QStringLiteral("payload")).toObject().value(QStringLiteral("plans")).toObject();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        return days.value(today).toObject().value(QStringLiteral("tasks")).toArray().size() == 2;
    })) << "today's plan with both tasks is on disk";
    EXPECT_EQ(app.state(), QProcess::Running);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The server lives for the whole run and goes when main returns.
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
