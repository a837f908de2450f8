// The Corvel section of the running app on a private X server with openbox,
// driven with XTest as a user's hand would: the Today tile dragged onto the
// Notes tile reorders the panel's switcher at once (the app's diagnostics
// print the layout the panel reads each time it changes), the Music tile
// dragged off the window leaves it, and the order is still there after a
// restart; in the Closed corvel editor the Battery chip
// dragged onto the right box sets the closed panel's right side.
#include "LiveApp.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

XvfbSession* session = nullptr;

using corvel::test::Child;
using corvel::test::eventually;

class XClient : public corvel::test::XClient {
public:
    XClient() : corvel::test::XClient(session->display()) {}
};

// The screen's pixels, read once.
class Shot {
public:
    Shot()
    {
        xcb_connection_t* c = xcb_connect(session->display().c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, m_width, m_height, ~0u),
                nullptr),
            &std::free);
        if (image) {
            const uint8_t* data = xcb_get_image_data(image.get());
            m_pixels.assign(data, data + xcb_get_image_data_length(image.get()));
            m_stride = int(m_pixels.size()) / m_height;
        }
        xcb_disconnect(c);
    }
    bool is(int x, int y, int r, int g, int b) const
    {
        if (m_pixels.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height)
            return false;
        const uint8_t* p = m_pixels.data() + y * m_stride + x * 4; // B, G, R, X
        return std::abs(p[2] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[0] - b) <= 8;
    }
    // Writes the screen to $CORVEL_RENDER_DIR/<name>.png when that is set.
    void save(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("CORVEL_RENDER_DIR");
        if (folder.isEmpty() || m_pixels.empty())
            return;
        QImage(m_pixels.data(), m_width, m_height, m_stride, QImage::Format_RGB32)
            .save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    bool dark(int x, int y) const
    {
        const uint8_t* p = m_pixels.data() + y * m_stride + x * 4;
        return p[0] < 6 && p[1] < 6 && p[2] < 6;
    }
    // The centres of the round blobs of a colour about `size` across inside
    // `area`, found row by row, sorted by x.
    std::vector<QPoint> blobs(const QRect& area, int r, int g, int b, int size) const
    {
        std::vector<QPoint> found;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!is(x, y, r, g, b))
                    continue;
                int end = x;
                while (end <= area.right() && is(end, y, r, g, b))
                    ++end;
                // The widest run of a blob is its middle row: count it once.
                const int width = end - x;
                const QPoint middle((x + end - 1) / 2, y);
                const bool known = std::any_of(found.begin(), found.end(), [&](const QPoint& p) {
                    return std::abs(p.x() - middle.x()) <= size && std::abs(p.y() - middle.y()) <= size;
                });
                // The first row that wide lies about 3 below the top; the middle
                // may hold the blob's symbol, so the row just below is checked.
                if (!known && width >= size - 5 && width <= size + 2 && is(middle.x(), y + 1, r, g, b))
                    found.emplace_back(middle.x(), y + size / 2 - 3);
                x = end;
            }
        }
        std::sort(found.begin(), found.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
        return found;
    }
    // The middles of the runs of non-black pixels along row y from x, until
    // `limit`: each run is a chip on the black editor panel.
    std::vector<int> runs(int y, int from, int limit) const
    {
        std::vector<int> middles;
        for (int x = from; x < limit;) {
            if (dark(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < limit && !dark(end, y))
                ++end;
            if (end - x >= 20)
                middles.push_back((x + end) / 2);
            x = end;
        }
        return middles;
    }

private:
    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

// Keeps the rows with at least `count` blobs at about the same height.
std::vector<QPoint> row(const std::vector<QPoint>& blobs, std::size_t count)
{
    for (const QPoint& first : blobs) {
        std::vector<QPoint> same;
        for (const QPoint& p : blobs)
            if (std::abs(p.y() - first.y()) <= 2)
                same.push_back(p);
        if (same.size() >= count)
            return same;
    }
    return {};
}

class CorvelSectionLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
        std::filesystem::create_directories(dir.path() / "run");
        std::filesystem::permissions(dir.path() / "run", std::filesystem::perms::owner_all);
    }
    QString path(const char* relative) const
    {
        return QString::fromStdString((dir.path() / relative).string());
    }
    std::unique_ptr<Child> start(QStringList arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("CORVEL_DEBUG"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("QB_AI_KEY"));
        arguments.prepend(QStringLiteral("--allow-second"));
        return std::make_unique<Child>(QStringLiteral(CORVEL_APP_PATH), arguments, env);
    }
    // The main window, made large and scrolled to the editor at the page's end.
    std::optional<QRect> openWindow(Child& app, XClient& x)
    {
        const std::optional<QString> id = app.waitFor(QStringLiteral("^WINDOW id=(\\d+) title=Quelby$"), 30s);
        if (!id)
            return std::nullopt;
        const auto window = xcb_window_t(id->toULong());
        x.place(window, QRect(0, 0, 1500, 960));
        std::optional<QRect> place;
        if (!eventually([&] { return (place = x.placeOf(window)) && place->width() >= 1400; }))
            return std::nullopt;
        x.moveTo(place->center().x(), place->center().y());
        std::this_thread::sleep_for(200ms);
        x.wheel(30);
        std::this_thread::sleep_for(800ms);
        return place;
    }
    // Drags with the primary button from one point to another in small steps.
    static void drag(XClient& x, QPoint from, QPoint to)
    {
        x.moveTo(from.x(), from.y());
        std::this_thread::sleep_for(150ms);
        x.press();
        std::this_thread::sleep_for(150ms);
        const int steps = 24;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            x.moveTo(at.x(), at.y());
            std::this_thread::sleep_for(40ms);
        }
        std::this_thread::sleep_for(200ms);
        x.release();
    }
    // The layout stored in the settings file: its tabs.
    QStringList storedTabs() const
    {
        QFile file(path("config/Quelby/defaults.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonValue layout =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("corvel.layout"));
        const QByteArray data =
            QByteArray::fromBase64(layout.toObject().value(QStringLiteral("$data")).toString().toLatin1(),
                                   QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QStringList tabs;
        for (const QJsonValue& tab :
             QJsonDocument::fromJson(data).object().value(QStringLiteral("tabs")).toArray())
            tabs << tab.toString();
        return tabs;
    }

    corvel::test::TempDir dir;
};

} // namespace

TEST_F(CorvelSectionLive, DraggingAPageReordersThePanelAndSurvivesARestart)
{
    {
        auto app = start({QStringLiteral("--open-main=corvel")});
        ASSERT_TRUE(
            app->waitFor(QStringLiteral("^LAYOUT tabs=dashboard,plan,timer,notes,shelf,media "), 30s));
        ASSERT_TRUE(app->waitFor(QStringLiteral("^MAIN section=corvel$"), 30s));
        XClient x;
        const std::optional<QRect> window = openWindow(*app, x);
        ASSERT_TRUE(window);

        // The minus badges of the six switcher tiles, coral circles in a row.
        std::vector<QPoint> badges;
        ASSERT_TRUE(eventually([&] {
            badges = row(Shot().blobs(*window, 255, 66, 69, 16), 6);
            return badges.size() == 6;
        })) << "the Pages editor's switcher row";
        // A badge's circle centre is 3 in from its tile's corner; the tile is 64 x 56.
        const QPoint today = badges[0] + QPoint(29, 25);
        const QPoint notes = badges[3] + QPoint(29, 25);
        app->skipSeen();
        drag(x, today, notes);
        EXPECT_TRUE(app->waitFor(QStringLiteral("^LAYOUT tabs=plan,timer,notes,dashboard,shelf,media ")))
            << "the panel follows the drag at once";
        EXPECT_TRUE(eventually([&] {
            return storedTabs() == QStringList{QStringLiteral("plan"),  QStringLiteral("timer"),
                                               QStringLiteral("notes"), QStringLiteral("dashboard"),
                                               QStringLiteral("shelf"), QStringLiteral("media")};
        })) << "saved once the drag ended: "
            << storedTabs().join(QLatin1Char(',')).toStdString();

        // The Music tile dragged off the window, below it, leaves the switcher.
        std::vector<QPoint> after;
        ASSERT_TRUE(eventually([&] {
            after = row(Shot().blobs(*window, 255, 66, 69, 16), 6);
            return after.size() == 6;
        }));
        app->skipSeen();
        const QPoint music = after[5] + QPoint(29, 25);
        drag(x, music, QPoint(music.x(), window->bottom() + 15));
        EXPECT_TRUE(app->waitFor(QStringLiteral("^LAYOUT tabs=plan,timer,notes,dashboard,shelf left=")))
            << "released off the window";
        EXPECT_TRUE(app->terminateAndWait());
    }
    // The next start reads the order back.
    auto again = start({});
    EXPECT_TRUE(again->waitFor(QStringLiteral("^LAYOUT tabs=plan,timer,notes,dashboard,shelf "), 30s));
    EXPECT_TRUE(again->terminateAndWait());
}

TEST_F(CorvelSectionLive, AChipDraggedOntoTheRightBoxSetsTheClosedPanel)
{
    auto app = start({QStringLiteral("--open-main=corvel"), QStringLiteral("--customize-section=closed")});
    ASSERT_TRUE(app->waitFor(QStringLiteral("^LAYOUT tabs=\\S+ left=auto right=auto$"), 30s));
    XClient x;
    const std::optional<QRect> window = openWindow(*app, x);
    ASSERT_TRUE(window);
    Shot().save(QStringLiteral("corvel-live-closed-start"));

    // The priority list's rank badges, lime circles in a row; the boxes and
    // chips stand at fixed places above the first of them.
    std::vector<QPoint> ranks;
    ASSERT_TRUE(eventually([&] {
        ranks = row(Shot().blobs(*window, 185, 240, 79, 16), 7);
        return ranks.size() == 7;
    })) << "the Closed corvel editor's priority row";
    Shot().save(QStringLiteral("corvel-live-closed"));
    const QPoint origin = ranks[0] - QPoint(15, 15); // the editor's left edge, the priority row's top
    const QPoint rightBox = origin + QPoint(538, -90);
    const std::vector<int> chips = Shot().runs(origin.y() - 47, origin.x(), origin.x() + 728);
    ASSERT_GE(chips.size(), 9u) << "Auto, Battery, Event, Agents, Focus, Timer, Music, App, Empty";
    app->skipSeen();
    drag(x, QPoint(chips[1], origin.y() - 47), rightBox);
    EXPECT_TRUE(app->waitFor(QStringLiteral("^LAYOUT tabs=\\S+ left=auto right=battery$")))
        << "the closed panel's right side";
    EXPECT_TRUE(app->terminateAndWait());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
