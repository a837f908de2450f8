// The Focus section of the running app on a private X server with openbox.
// The app opens its main window on the section ("--open-main=focus"); the
// user clicks "Plant" (found on the screen as the highest wide lime capsule,
// the primary button's fill), then the first button of the row the card now
// shows in its place ("Rest 5 min"), the same place again ("Resume"), and
// there then "Cancel", inside the session's free-cancel window. Each step is
// read back from the session's own file, which the panel's focus activity
// follows too, and the closed panel at the top of the screen changes when
// the session starts.
#include "LiveApp.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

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
using corvel::test::eventually;

XvfbSession* session = nullptr;

struct LimeRun {
    int left = 0;
    int right = 0;
    int y = 0;
};

class Screen {
public:
    Screen() : m_c(xcb_connect(session->display().c_str(), nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
    }
    ~Screen() { xcb_disconnect(m_c); }

    // The topmost run of lime pixels `minWidth` to `maxWidth` wide (a primary
    // button, or the chosen option of a switch).
    std::optional<LimeRun> topLime(int minWidth, int maxWidth = 100000)
    {
        const QByteArray pixels = grab(0, 0, m_width, m_height);
        if (pixels.isEmpty())
            return std::nullopt;
        const int stride = int(pixels.size()) / m_height;
        const auto lime = [&](int x, int y) {
            const auto* p = reinterpret_cast<const uint8_t*>(pixels.constData()) + y * stride + x * 4;
            return std::abs(p[2] - 185) <= 6 && std::abs(p[1] - 240) <= 6 && std::abs(p[0] - 79) <= 6;
        };
        // Below the panel's strip at the top of the screen.
        for (int y = 60; y < m_height; ++y)
            for (int x = 0; x < m_width;) {
                if (!lime(x, y)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < m_width && lime(end, y))
                    ++end;
                if (end - x >= minWidth && end - x <= maxWidth)
                    return LimeRun{x, end, y + 6};
                x = end;
            }
        return std::nullopt;
    }
    // A digest of the strip at the top of the screen where the closed panel sits.
    QByteArray panelStrip()
    {
        return QCryptographicHash::hash(grab(m_width / 2 - 300, 0, 600, 40), QCryptographicHash::Sha1);
    }
    void click(int x, int y)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

private:
    QByteArray grab(int x, int y, int w, int h)
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_c,
                                xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y),
                                              uint16_t(w), uint16_t(h), ~0u),
                                nullptr),
            &std::free);
        if (!image)
            return {};
        return QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                          xcb_get_image_data_length(image.get()));
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

class FocusSectionLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
        std::filesystem::create_directories(dir.path() / "run");
        std::filesystem::permissions(dir.path() / "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(dir.path() / "data" / "Corvel");
    }
    void TearDown() override
    {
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(CORVEL_APP_PATH),
                  {QStringLiteral("--allow-second"), QStringLiteral("--open-main=focus")});
        ASSERT_TRUE(app.waitForStarted(10000));
    }
    // The running session as its file holds it; empty when none runs.
    QJsonObject running() const
    {
        QFile file(path("data/Corvel/focus-running.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("payload")).toObject();
    }

    corvel::test::TempDir dir;
    QProcess app;
};

} // namespace

TEST_F(FocusSectionLive, PlantRestResumeAndCancelFromTheTimerCard)
{
    start();
    Screen screen;
    std::optional<LimeRun> plant;
    ASSERT_TRUE(eventually([&] { return (plant = screen.topLime(70)).has_value(); }, 20s))
        << "the timer card shows its Plant button";
    // "Timer", the chosen option of the switch above the button.
    const std::optional<LimeRun> modes = screen.topLime(30, 69);
    ASSERT_TRUE(modes && modes->y < plant->y);
    const QByteArray idle = screen.panelStrip();
    screen.click((plant->left + plant->right) / 2, plant->y);
    ASSERT_TRUE(eventually([&] { return !running().isEmpty(); })) << "a session was planted";
    EXPECT_FALSE(running().contains(QStringLiteral("pausedAt")));
    EXPECT_TRUE(eventually([&] { return screen.panelStrip() != idle; })) << "the panel shows the session";

    // The timer-or-stopwatch switch is gone and the session's buttons stand
    // where it stood: the first of them rests, then resumes.
    const int x = plant->left + 24;
    const int y = modes->y + 8;
    ASSERT_TRUE(eventually([&] {
        const std::optional<LimeRun> chosen = screen.topLime(30, 69);
        return !chosen || chosen->y != modes->y;
    })) << "the mode switch went";
    screen.click(x, y);
    ASSERT_TRUE(eventually([&] { return running().contains(QStringLiteral("pausedAt")); })) << "resting";
    screen.click(x, y);
    ASSERT_TRUE(eventually([&] {
        const QJsonObject r = running();
        return !r.isEmpty() && !r.contains(QStringLiteral("pausedAt"));
    })) << "resumed";
    EXPECT_TRUE(running().value(QStringLiteral("pauseUsed")).toBool());

    // The one pause is used: "Cancel" now stands first, and ends the session for free.
    screen.click(x, y);
    ASSERT_TRUE(eventually([&] { return running().isEmpty(); })) << "cancelled";
    ASSERT_TRUE(eventually([&] { return screen.topLime(70).has_value(); })) << "ready to plant again";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
