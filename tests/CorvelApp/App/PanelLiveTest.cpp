// The app itself on a private X server with a window manager: the pointer,
// moved with XTest as a user's hand would, makes the panel peek, open and
// close; clicks on the resting panel reach the window beneath; the launch
// prints its geometry once and the day clock follows a shifted day; the
// status item shows in a tray that starts after the app; nothing black shows
// where the panel draws nothing while it changes shape; a flood of hook
// events that each name a new session, finish a run or carry a working
// folder of most of a megabyte neither stalls nor swells the app, nor fills
// the garden; without a session bus the resting panel draws nothing and sets
// no shape.
#include "Lateness.h"
#include "LiveApp.h"
#include "NoonZone.h"
#include "OutlineSampler.h"
#include "Patience.h"
#include "PrivateBus.h"
#include "ProcessFigures.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using corvel::test::eventually;
using corvel::test::patience;

XvfbSession* session = nullptr;

// The shared helpers on this file's X server.
class LiveApp : public corvel::test::LiveApp {
public:
    LiveApp(const corvel::test::TempDir& dir, QStringList arguments, const QString& bus = {},
            const QList<QPair<QString, QString>>& extra = {})
        : corvel::test::LiveApp(QStringLiteral(CORVEL_APP_PATH), session->display(), dir,
                                std::move(arguments), bus, extra)
    {}
};

class XClient : public corvel::test::XClient {
public:
    XClient() : corvel::test::XClient(session->display()) {}
};

class PanelLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
    }
    corvel::test::TempDir dir;
};

// "window (takes presses), window, ...", the highest first.
std::string describe(const std::vector<XClient::Layer>& layers)
{
    std::string text = layers.empty() ? "no window there" : "";
    for (const XClient::Layer& layer : layers)
        text += (text.empty() ? "" : ", ") + std::to_string(layer.window) +
                (layer.takesInput ? " (takes presses)" : "");
    return text;
}

} // namespace

TEST_F(PanelLive, AClickOnTheRestingPanelOpensItAndReachesTheWindowBeneath)
{
    XClient x;
    x.moveTo(756, 600);
    x.coverTop(1512);
    // Only a click opens the panel here: resting on the notch would open it
    // after the open delay as well, and the open panel takes clicks itself,
    // so a slow hand would be a different test.
    LiveApp app(dir, {QStringLiteral("--click-open")});
    // The screen has no notch: a 190 x 24 one is assumed at the top centre.
    const std::optional<QString> geometry = app.waitFor(QStringLiteral("^CORVEL "));
    ASSERT_TRUE(geometry) << "no geometry line";
    EXPECT_EQ(*geometry, QStringLiteral("CORVEL cx=756.0 top=982.0 w=190.0 h=24.0 notch=false"));

    x.moveTo(756, 5);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE \\(756\\.0, 977\\.0\\) mode=idle inside=true$")));
    // The panel is shown over the point and lets presses through to the
    // window beneath. Its input shape is empty from the start, but the frame
    // the window manager puts around it takes presses until the manager has
    // copied that shape onto it, which it does a moment after showing it.
    std::vector<XClient::Layer> layers;
    const bool through = eventually([&] {
        layers = x.layersAt(756, 5);
        const auto taker =
            std::find_if(layers.begin(), layers.end(), [](const auto& l) { return l.takesInput; });
        return taker != layers.end() && taker != layers.begin() && taker->window == x.cover();
    });
    ASSERT_TRUE(through) << "a press on the panel would not reach the window beneath " << x.cover() << ": "
                         << describe(layers);
    const int before = x.clicksReceived();
    x.click();
    ASSERT_TRUE(app.waitFor(QStringLiteral("mode=expanded")))
        << "the click opened the idle panel (the hub at once)";
    EXPECT_TRUE(eventually([&] { return x.clicksReceived() > before; }))
        << "the window beneath got the click";

    // Away from the panel it closes after the close delay.
    x.moveTo(756, 700);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE \\(756\\.0, 282\\.0\\) mode=expanded inside=false$")));
    EXPECT_TRUE(app.waitFor(QStringLiteral("mode=idle inside=false")));

    EXPECT_EQ(app.count(QStringLiteral("^CORVEL ")), 1) << "the geometry line is printed once";
}

TEST_F(PanelLive, ThePointerOpensAndClosesThePanel)
{
    XClient x;
    x.moveTo(756, 600);
    LiveApp app(dir, {});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));

    // Resting on the notch opens it after the open delay, without a click
    // (the panel reports the pointer again once its shape has changed).
    x.moveTo(756, 6);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE \\(756\\.0, 976\\.0\\) mode=idle inside=true$")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("mode=expanded inside=true")));

    // Away from the panel it closes after the close delay.
    x.moveTo(756, 700);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE \\(756\\.0, 282\\.0\\) mode=expanded inside=false$")));
    EXPECT_TRUE(app.waitFor(QStringLiteral("mode=idle inside=false")));
}

TEST_F(PanelLive, NoBlackShowsWhereThePanelDrawsNothingThroughItsChanges)
{
    // openbox without a compositor: every pixel of the window's shape (and of
    // the frame openbox puts around it) shows, a transparent one black. The
    // screen is looked at between frames while the panel peeks, opens and
    // closes, on a background of its own colour.
    XClient x;
    x.moveTo(756, 600);
    OutlineSampler sampler(session->display());
    ASSERT_TRUE(sampler.connected());
    const uint32_t magenta = 0xff00ff;
    xcb_change_window_attributes(sampler.connection(), sampler.root(), XCB_CW_BACK_PIXEL, &magenta);
    xcb_clear_area(sampler.connection(), 0, sampler.root(), 0, 0, 0, 0);
    xcb_flush(sampler.connection());

    LiveApp app(dir,
                {QStringLiteral("--demo"),
                 QStringLiteral("--trigger=peek@1,peek:off@2,hub:dashboard@3,collapse@4.5,activity:media@6,"
                                "collapse@7.5")});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL "), 20s));
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(eventually([&] { return (window = sampler.find("Quelby", 600, 520)).has_value(); }))
        << "the panel window is not on the screen";

    int frames = 0, faulty = 0, black = 0;
    std::set<int> drawn;
    std::string first;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + 10s;
    while (std::chrono::steady_clock::now() < end) {
        const OutlineSampler::Frame frame = sampler.sample(*window);
        if (!frame.shown)
            continue;
        ++frames;
        drawn.insert(frame.drawn);
        if ((frame.faults() > 0 || frame.blackOutside > 0) && first.empty())
            first = std::to_string(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) +
                    " s in: transparent " + std::to_string(frame.transparentShown) + ", frame " +
                    std::to_string(frame.frameShown) + ", black on the screen " +
                    std::to_string(frame.blackOutside) + " in " + std::to_string(frame.left) + "," +
                    std::to_string(frame.top) + " to " + std::to_string(frame.right) + "," +
                    std::to_string(frame.bottom);
        faulty += frame.faults() > 0;
        black += frame.blackOutside > 0;
        std::this_thread::sleep_for(8ms);
    }
    EXPECT_EQ(faulty, 0) << "of " << frames << " frames; the first: " << first;
    EXPECT_EQ(black, 0) << "of " << frames << " frames; the first: " << first;
    EXPECT_GE(drawn.size(), 5u) << "the changes were seen in " << frames << " frames";
}

TEST_F(PanelLive, ShiftedDayReachesTheDayClock)
{
    LiveApp app(dir, {QStringLiteral("--day-offset=1")});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<QString> line = app.waitFor(QStringLiteral("^DAYCLOCK day="));
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, QStringLiteral("DAYCLOCK day=") + tomorrow);
}

TEST_F(PanelLive, TheEndOfTheSessionKeepsTodaysUsage)
{
    LiveApp app(dir, {});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
    // A user at the machine: fresh input just before the session ends.
    XClient x;
    x.moveTo(40, 500);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(app.terminateAndWait()) << "SIGTERM runs the quit sequence and ends cleanly";

    std::ifstream file(dir / "data" / "Corvel" / "usage.json");
    ASSERT_TRUE(file) << "the last usage sample is written on quit";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    EXPECT_NE(text.find("\"" + today + "\":{\"active\":"), std::string::npos)
        << "the user was there today: " << text;
}

namespace {

std::string slurpFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(PanelLive, ANoteTypedAndLeftIsThereAfterARestart)
{
    // The notes page is the first tab, so the panel opens on it; not a first
    // launch, so no main window opens to hold the keyboard.
    std::filesystem::create_directories(dir / "config" / "Quelby");
    const QByteArray layout = QByteArray(R"({"version":2,"tabs":["notes","dashboard"]})").toBase64();
    std::ofstream(dir / "config" / "Quelby" / "defaults.json")
        << R"({"main.launchedBefore": true, "corvel.layout": {"$data": ")" << layout.toStdString()
        << R"("}})";
    const std::filesystem::path notes = dir / "data" / "Corvel" / "notes.json";
    const auto holds = [&](const std::string& text) {
        return slurpFile(notes).find(text) != std::string::npos;
    };
    // The panel of a 190 x 24 notch: the page starts 32 points down, 376 wide, centred at 756.
    const int captureY = 48, firstRowY = 32 + 32 + 6 + 21, backX = 590;
    // The editor takes the keyboard 0.2 s after it appears, a timer of the
    // app the test cannot drive: it gives it that long and a little more.
    const auto editorFocused = [] { std::this_thread::sleep_for(600ms); };

    XClient x;
    x.moveTo(756, 600);
    // Opens the panel with the pointer and gives it the keyboard: the first
    // click on the unfocused panel makes the window manager focus it, the
    // second reaches the field under the pointer.
    const auto openAndFocus = [&](LiveApp& app, int y) {
        x.moveTo(756, 6);
        ASSERT_TRUE(app.waitFor(QStringLiteral("mode=expanded inside=true")))
            << "the pointer opens the panel";
        x.moveTo(700, y); // inside the open panel, which stays open
        ASSERT_TRUE(app.waitFor(
            QStringLiteral("^MOUSE \\(700\\.0, %1\\.0\\) mode=expanded inside=true$").arg(982 - y)));
        // Without a compositor the window's shape grows with the drawn panel:
        // a press lands in it once the opening has drawn that far.
        ASSERT_TRUE(x.waitUntilTopTakesPressesAt(700, y))
            << "the open panel takes presses where the test clicks";
        ASSERT_TRUE(x.clickToFocus()) << "the panel takes the keyboard";
        x.click();
        // The second click moves the focus within the app; keys typed while
        // the toolkit takes that in are lost, so the test leaves it a moment.
        std::this_thread::sleep_for(500ms);
    };
    const auto clickAt = [&](LiveApp& app, int px, int py) {
        x.moveTo(px, py);
        ASSERT_TRUE(
            app.waitFor(QStringLiteral("^MOUSE \\(%1\\.0, %2\\.0\\) mode=expanded").arg(px).arg(982 - py)));
        ASSERT_TRUE(x.waitUntilTopTakesPressesAt(px, py)) << "the panel takes presses at " << px << "," << py;
        x.click();
    };
    {
        LiveApp app(dir, {});
        ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
        openAndFocus(app, captureY);
        // A line captured: a note at once, opened in the editor.
        ASSERT_TRUE(x.type("milk\n"));
        ASSERT_TRUE(eventually([&] { return holds("\"milk\""); }))
            << "Return in the capture field made the note: " << slurpFile(notes);
        // More typed in the editor, then the app quits within the pause.
        editorFocused();
        x.controlEnd();
        ASSERT_TRUE(x.type(" and eggs"));
        // Time for the app to take the keys in (its input arrives on a thread
        // of its own, and a quit would not wait for it), yet less than the
        // editor's half-second pause, which starts when the last key is taken in.
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(app.terminateAndWait());
        EXPECT_TRUE(holds("milk and eggs")) << "the quit saved what the editor held: " << slurpFile(notes);
    }
    x.moveTo(756, 600);
    {
        // After the restart the note is listed and opens with its text;
        // leaving it saves what was added.
        LiveApp app(dir, {});
        ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
        openAndFocus(app, firstRowY);
        editorFocused();
        x.controlEnd();
        ASSERT_TRUE(x.type(" today"));
        clickAt(app, backX, captureY);
        EXPECT_TRUE(eventually([&] { return holds("milk and eggs today"); }))
            << "the note came back and leaving it saved the edit: " << slurpFile(notes);
    }
}

namespace {

// A helper program of the test (a tray, a watcher), stopped with it.
using Helper = corvel::test::Child;

QProcessEnvironment helperEnvironment(const QString& bus = {})
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (!bus.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    return env;
}

// The box of the dark pixels of a picture of the screen, relative to its corner.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Reads the window tree and the screen as a tray's user would see them.
class ScreenReader {
public:
    ScreenReader() : m_c(xcb_connect(session->display().c_str(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~ScreenReader() { xcb_disconnect(m_c); }

    // A window of class `instance` somewhere inside a window of class `parentClass`,
    // with its place on the screen; nothing when there is none.
    std::optional<xcb_rectangle_t> findInside(const std::string& parentClass, const std::string& instance)
    {
        // The window manager may have framed the tray: search the whole tree.
        std::vector<std::pair<xcb_window_t, bool>> pending{{m_root, false}};
        while (!pending.empty()) {
            const auto [window, inside] = pending.back();
            pending.pop_back();
            if (inside && hasClass(window, instance))
                return placeOf(window);
            const bool tray = inside || hasClass(window, parentClass);
            for (const xcb_window_t child : children(window))
                pending.emplace_back(child, tray);
        }
        return std::nullopt;
    }

    // The dark (near black) pixels of `area` of the screen.
    Box darkPixels(const xcb_rectangle_t& area)
    {
        Box box{area.width, area.height, -1, -1};
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_c,
                                xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, area.x, area.y,
                                              area.width, area.height, ~0u),
                                nullptr),
            &std::free);
        if (!image || xcb_get_image_data_length(image.get()) < area.width * area.height * 4)
            return box;
        const uint8_t* pixels = xcb_get_image_data(image.get());
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const uint8_t* p = pixels + (y * area.width + x) * 4; // blue, green, red, unused
                if (p[0] < 60 && p[1] < 60 && p[2] < 60) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        return box;
    }

private:
    std::vector<xcb_window_t> children(xcb_window_t window)
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr), &std::free);
        if (!tree)
            return {};
        const xcb_window_t* list = xcb_query_tree_children(tree.get());
        return {list, list + xcb_query_tree_children_length(tree.get())};
    }
    // Whether `name` is the instance or the class part of the window's WM_CLASS.
    bool hasClass(xcb_window_t window, const std::string& name)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr),
            &std::free);
        if (!property || xcb_get_property_value_length(property.get()) <= 0)
            return false;
        const char* text = static_cast<const char*>(xcb_get_property_value(property.get()));
        const std::string both(text, std::size_t(xcb_get_property_value_length(property.get())));
        const std::size_t split = both.find('\0');
        return both.substr(0, split) == name ||
               (split != std::string::npos &&
                both.substr(split + 1, both.find('\0', split + 1) - split - 1) == name);
    }
    std::optional<xcb_rectangle_t> placeOf(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> corner(
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0),
                                            nullptr),
            &std::free);
        if (!geometry || !corner)
            return std::nullopt;
        return xcb_rectangle_t{corner->dst_x, corner->dst_y, geometry->width, geometry->height};
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
};

QString debianPython()
{
    return corvel::test::python();
}

} // namespace

TEST_F(PanelLive, TheStatusItemJoinsAStatusNotifierWatcherThatStartsLater)
{
    corvel::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no private session bus";
    LiveApp app(dir, {}, bus.address());
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));

    // The desktop's tray host comes up after the app, as a panel restarted after login does.
    Helper watcher(debianPython(), {QStringLiteral(CORVEL_SNI_WATCHER)}, helperEnvironment(bus.address()));
    ASSERT_TRUE(watcher.started());
    ASSERT_TRUE(eventually([&] { return watcher.output().contains(QStringLiteral("DONE")); }, patience))
        << "the status item never registered with the watcher: " << watcher.output().toStdString();

    // Every picture it offers is the mark drawn for that size: as wide as the
    // picture less a small margin, half as tall.
    const QRegularExpression pixmap(QStringLiteral("^PIXMAP (\\d+) (\\d+) (\\d+) (\\d+) (\\d+) (\\d+)$"),
                                    QRegularExpression::MultilineOption);
    int pictures = 0;
    for (auto it = pixmap.globalMatch(watcher.output()); it.hasNext(); ++pictures) {
        const QRegularExpressionMatch m = it.next();
        const int size = m.captured(1).toInt();
        const int width = m.captured(5).toInt() - m.captured(3).toInt() + 1;
        const int height = m.captured(6).toInt() - m.captured(4).toInt() + 1;
        SCOPED_TRACE(m.captured(0).toStdString());
        EXPECT_EQ(m.captured(2).toInt(), size);
        EXPECT_GE(width, size * 8 / 10);
        EXPECT_GE(height, size * 4 / 10);
        EXPECT_LE(height, size * 6 / 10);
    }
    EXPECT_GE(pictures, 2) << watcher.output().toStdString();
}

TEST_F(PanelLive, TheStatusItemShowsInAnX11TrayThatStartsLater)
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        GTEST_SKIP() << "no X11 tray program (Debian's trayer) installed";
    LiveApp app(dir, {});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));

    Helper tray(trayer,
                {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                 QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                 QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                 QStringLiteral("false")},
                helperEnvironment());
    ASSERT_TRUE(tray.started());
    ScreenReader screen;
    std::optional<xcb_rectangle_t> slot;
    ASSERT_TRUE(
        eventually([&] { return (slot = screen.findInside("trayer", "Quelby")).has_value(); }, patience))
        << "the status item never docked in the tray";

    // The mark fills the slot the tray gives it: most of its width, about half its height.
    const int side = std::min(slot->width, slot->height);
    Box dark;
    EXPECT_TRUE(eventually(
        [&] {
            slot = screen.findInside("trayer", "Quelby");
            dark = slot ? screen.darkPixels(*slot) : Box{};
            return dark.width() >= side * 8 / 10 && dark.height() >= side * 4 / 10;
        },
        patience))
        << "slot " << (slot ? slot->width : 0) << "x" << (slot ? slot->height : 0) << ", the mark "
        << dark.width() << "x" << dark.height();
    EXPECT_LE(dark.height(), side * 6 / 10 + 1);
}

TEST_F(PanelLive, ABlockedAppIsKeptAwayAndTheBannerSaysWhy)
{
    // A desktop entry in a folder of the test's own, and a list that applies
    // now (the block-now switch) naming it.
    std::filesystem::create_directories(dir / "share" / "applications");
    std::ofstream(dir / "share" / "applications" / "org.example.Chat.desktop")
        << "[Desktop Entry]\nType=Application\nName=Chat\nExec=true\nStartupWMClass=ChatApp\n";
    std::filesystem::create_directories(dir / "data" / "Corvel");
    std::ofstream(dir / "data" / "Corvel" / "shield.json") << R"({"version": 1, "payload": {
        "rules": [{"id": "6F9619FF-8B86-D011-B42D-00CF4FC964FF", "name": "Distractions",
                   "apps": ["org.example.Chat"]}],
        "prefs": {"deepRuleID": "6F9619FF-8B86-D011-B42D-00CF4FC964FF", "blockNow": true, "reviewed": true}}})";
    LiveApp app(dir, {}, {},
                {{QStringLiteral("XDG_DATA_DIRS"), QString::fromStdString((dir / "share").string()) +
                                                       QStringLiteral(":/usr/local/share:/usr/share")}});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL cx=")));

    QProcess chat;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
    chat.setProcessEnvironment(env);
    chat.start(QStringLiteral(CORVEL_X11_TEST_WINDOW),
               {QStringLiteral("--class"), QStringLiteral("ChatApp")});
    ASSERT_TRUE(chat.waitForReadyRead(corvel::test::patienceMs));
    const xcb_window_t window =
        QString::fromUtf8(chat.readLine()).trimmed().section(QLatin1Char(' '), 1).toUInt();
    ASSERT_NE(window, 0u);

    // The app reads the installed entries as it starts: until it knows the
    // window's, bringing it forward changes nothing, so it is brought forward
    // until it is kept away.
    XClient x;
    QByteArray said;
    const bool iconic = eventually(
        [&] {
            x.activate(window);
            chat.waitForReadyRead(300);
            said += chat.readAllStandardOutput();
            return said.contains("ICONIC");
        },
        patience);
    EXPECT_TRUE(iconic) << "the chat window ends iconic: " << said.toStdString() << " "
                        << chat.readAllStandardError().toStdString();
    EXPECT_TRUE(
        app.waitFor(QStringLiteral("^ALERT shield \\| Chat is blocked right now \\| Distractions is on\\.$")))
        << "the banner says why";
    chat.kill();
    chat.waitForFinished(3000);
}

// The morning ritual as a user goes through it in the running panel: the
// prompt's banner, "Plan my day", a task typed into the planning panel with
// the keyboard, and "Start the day" writing today's plan with that task.
TEST_F(PanelLive, TheMorningPromptLeadsToACommittedPlan)
{
    XClient x;
    x.moveTo(756, 700);
    LiveApp app(dir, {QStringLiteral("--plan-prompt")});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^ALERT planPrompt \\| Plan your day\\?")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL cx=756\\.0 ")));
    // The open panel's content is 376 points wide about the centre (x 568 to
    // 944); the banner's buttons and the planning panel's rows and buttons sit
    // at fixed heights below the 24-point notch band.
    const auto lime = [&](int px, int py) {
        const XClient::Rgb c = x.pixel(px, py);
        return c.green > 200 && c.red > 150 && c.blue < 140;
    };
    ASSERT_TRUE(eventually([&] { return lime(660, 81); })) << "the banner's Plan my day";
    // Each press follows the pointer's arrival, as a hand's does.
    x.moveTo(660, 81);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE \\(660\\.0, 901\\.0\\) .*inside=true")));
    ASSERT_TRUE(x.waitUntilTopTakesPressesAt(660, 81)) << "the banner takes presses on Plan my day";
    x.click();
    ASSERT_TRUE(eventually([&] { return lime(852, 221); })) << "the planning panel's Start the day";
    x.moveTo(756, 89);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE \\(756\\.0, 893\\.0\\) .*inside=true")));
    ASSERT_TRUE(x.waitUntilTopTakesPressesAt(756, 89)) << "the planning panel takes presses on its field";
    x.click();
    // The panel takes the keyboard for its field.
    ASSERT_TRUE(eventually([&] { return x.panelActiveAt(756, 89); })) << "the panel is the active window";
    x.typeLine("water the plants");
    // The first row's check circle, filled in lime once the typed task is made and picked.
    ASSERT_TRUE(eventually([&] { return lime(585, 123); })) << "the typed task is listed and picked";
    x.moveTo(852, 221);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE \\(852\\.0, 761\\.0\\) .*inside=true")));
    ASSERT_TRUE(x.waitUntilTopTakesPressesAt(852, 221))
        << "the planning panel takes presses on Start the day";
    x.click();

    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const auto read = [&](const char* name) {
        std::ifstream file(dir / "data" / "Corvel" / name);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(eventually([&] {
        return read("plans.json").find("\"" + today + "\" : {") != std::string::npos;
    })) << "today's plan is written: "
        << read("plans.json");
    const std::string planner = read("planner.json");
    const std::size_t title = planner.find("water the plants");
    ASSERT_NE(title, std::string::npos) << planner;
    // The planned task is the one typed.
    const std::size_t id = planner.rfind("\"id\" : \"", title);
    ASSERT_NE(id, std::string::npos);
    const std::string taskID = planner.substr(id + 9, 36);
    EXPECT_NE(read("plans.json").find(taskID), std::string::npos) << taskID << " in " << read("plans.json");
    EXPECT_TRUE(eventually([&] { return !lime(852, 221); })) << "the dashboard comes back";
}

// A first launch quit a few seconds in, with the user at the machine, as the
// end of a session quits it: the usage sample taken on the way out asks
// nothing, so the next launch that day brings the morning prompt.
namespace {

// What the X server tells of a process's shown windows, and of the frames the
// window manager put around them, over a span: how often their contents were
// drawn (Damage) and their shapes set (ShapeNotify).
struct WindowActivity {
    int windows = 0;
    int drawn = 0;
    int shaped = 0;
};

WindowActivity activityOf(qint64 pid, std::chrono::milliseconds span)
{
    WindowActivity activity;
    xcb_connection_t* c = xcb_connect(session->display().c_str(), nullptr);
    const auto disconnect = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>(c, &xcb_disconnect);
    if (xcb_connection_has_error(c))
        return activity;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!damage || !damage->present || !shape || !shape->present)
        return activity;
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    const xcb_atom_t pidAtom = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    const auto children = [c](xcb_window_t window) {
        std::vector<xcb_window_t> list;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
            const xcb_window_t* at = xcb_query_tree_children(tree);
            list.assign(at, at + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return list;
    };
    const auto ownedAndShown = [&](xcb_window_t window) {
        bool shown = false;
        if (auto* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
            shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
        }
        bool owned = false;
        if (auto* property = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr)) {
            owned = xcb_get_property_value_length(property) == 4 &&
                    *static_cast<const uint32_t*>(xcb_get_property_value(property)) == uint32_t(pid);
            std::free(property);
        }
        return shown && owned;
    };
    const auto watch = [&](xcb_window_t window) {
        xcb_damage_create(c, xcb_generate_id(c), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_shape_select_input(c, window, 1);
    };
    // Top-level windows, and the clients inside window manager frames.
    for (xcb_window_t top : children(root)) {
        if (ownedAndShown(top)) {
            watch(top);
            ++activity.windows;
            continue;
        }
        for (xcb_window_t client : children(top)) {
            if (ownedAndShown(client)) {
                watch(client);
                watch(top);
                ++activity.windows;
            }
        }
    }
    // A damage report starts with what the window holds already: after a
    // round trip those are in, and left out.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
        std::free(event);
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const int type = event->response_type & 0x7f;
            if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
                ++activity.drawn;
            } else if (type == shape->first_event + XCB_SHAPE_NOTIFY)
                ++activity.shaped;
            std::free(event);
        }
        std::this_thread::sleep_for(20ms);
    }
    return activity;
}

} // namespace

TEST_F(PanelLive, WithoutASessionBusTheRestingPanelDrawsNothingAndSetsNoShape)
{
    XClient x;
    x.moveTo(40, 500);
    // No bus at that address, and none started for the app either.
    const QString nowhere =
        QStringLiteral("unix:path=%1").arg(QString::fromStdString((dir / "no-bus").string()));
    // At night: the morning prompt is not asked before 04:00.
    const QList<QPair<QString, QString>> night{
        {QStringLiteral("TZ"), QString::fromStdString(corvel::test::zoneAtHour(1))}};
    {
        // The first launch of a home; the panel at rest is the next one's.
        LiveApp first(dir, {}, nowhere, night);
        ASSERT_TRUE(first.waitFor(QStringLiteral("^CORVEL ")));
        ASSERT_TRUE(first.terminateAndWait());
    }
    LiveApp app(dir, {}, nowhere, night);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
    // The launch's own show is over by then.
    std::this_thread::sleep_for(6s);
    const WindowActivity activity = activityOf(app.pid(), 10s);
    ASSERT_GE(activity.windows, 1) << "the panel is shown";
    EXPECT_EQ(activity.drawn, 0) << "the resting panel was drawn again";
    EXPECT_EQ(activity.shaped, 0) << "the resting panel's shape was set again";
}

TEST_F(PanelLive, AQuickQuitLeavesTheMorningPromptToTheNextLaunch)
{
    // The prompt is asked from 04:00 on: a zone where it is now about noon.
    const QList<QPair<QString, QString>> noon{
        {QStringLiteral("TZ"), QString::fromStdString(corvel::test::zoneAtNoon())}};
    XClient x;
    x.moveTo(40, 500);
    {
        const auto launched = std::chrono::steady_clock::now();
        LiveApp first(dir, {}, {}, noon);
        // Printed once every launch step has run, the usage tracker's among them.
        ASSERT_TRUE(first.waitFor(QStringLiteral("^CORVEL ")));
        std::this_thread::sleep_until(launched + 4500ms);
        // Fresh input just before the quit: the user counts as active.
        x.moveTo(60, 520);
        std::this_thread::sleep_until(launched + 5s);
        ASSERT_TRUE(first.terminateAndWait());
        EXPECT_EQ(first.count(QStringLiteral("^ALERT planPrompt ")), 0)
            << "nothing is posted as the app quits";
        std::ifstream usage(dir / "data" / "Corvel" / "usage.json");
        EXPECT_TRUE(usage) << "the last sample is still kept";
    }

    LiveApp second(dir, {}, {}, noon);
    EXPECT_TRUE(second.waitFor(QStringLiteral("^ALERT planPrompt \\| Plan your day\\?"), 20s + patience))
        << "the next launch asks: " << second.output().toStdString();
}

namespace {

// `senders` programs that each send `lines` hook lines a connection, each
// line an event of a session never seen before (by default a notification
// that asks for input), until told to stop; as a script calling the hook tool
// in a loop with fresh ids would, with the hook tool's own time limit per send.
class HookFlood {
public:
    // The event of the session `id`, and the origin its line carries.
    using Event = std::function<std::pair<nlohmann::json, std::optional<std::string>>(const std::string& id)>;

    static std::pair<nlohmann::json, std::optional<std::string>> asks(const std::string& id)
    {
        return {{{"hook_event_name", "Notification"},
                 {"session_id", id},
                 {"cwd", "/home/me/" + id},
                 {"notification_type", "permission_prompt"},
                 {"message", "Claude needs your permission to use Bash"}},
                std::nullopt};
    }

    HookFlood(std::string socket, int senders, int lines, Event event = asks) : m_socket(std::move(socket))
    {
        for (int s = 0; s < senders; ++s) {
            m_senders.emplace_back([this, s, lines, event] {
                for (int n = 0; !m_stop; ++n) {
                    std::string bytes;
                    for (int i = 0; i < lines; ++i) {
                        const auto [payload, origin] =
                            event("flood-" + std::to_string(s) + "-" + std::to_string(n * lines + i));
                        bytes += *corvel::HookEnvelope::encode("claude", payload, origin);
                    }
                    if (corvel::UnixSocketClient::send(bytes, m_socket, 0.4))
                        m_sent += lines;
                }
            });
        }
    }
    ~HookFlood() { stop(); }
    // Stops the senders; the lines they sent.
    long stop()
    {
        m_stop = true;
        for (std::thread& sender : m_senders)
            if (sender.joinable())
                sender.join();
        return m_sent;
    }

private:
    const std::string m_socket;
    std::atomic<bool> m_stop = false;
    std::atomic<long> m_sent = 0;
    std::vector<std::thread> m_senders;
};

// A running app that listens for hook events, with what a flood test watches:
// how late its GUI thread answers and its largest memory, probed 100 ms apart.
struct FloodWatch {
    FloodWatch(LiveApp& app, const corvel::test::TempDir& dir)
        : app(app), socket((dir / "run" / "Corvel" / "corvel.sock").string()), pid(app.pid()),
          lateness(session->display(), [&app](const QString& pattern, std::chrono::milliseconds limit,
                                              const std::function<void()>& act) {
              app.skipSeen();
              act();
              return app.waitFor(pattern, limit).has_value();
          })
    {}
    // The app listens and answers, and has settled: its memory at rest.
    bool ready()
    {
        if (!eventually([&] { return std::filesystem::exists(socket); }) || !lateness.probe(patience))
            return false;
        std::this_thread::sleep_for(3s);
        atRest = largest = corvel::test::residentBytes(pid);
        return atRest > 0;
    }
    void watch(std::chrono::seconds span)
    {
        lateness.watch(span, watched, [&] { largest = std::max(largest, corvel::test::residentBytes(pid)); });
    }
    // Every probe so far was answered, none more than 250 ms late.
    void expectOnTime(long sent, const char* what) const
    {
        EXPECT_EQ(watched.unanswered, 0);
        EXPECT_LE(watched.latest, 250ms)
            << "the event loop was late by " << watched.latest.count() << " ms after " << sent << " " << what;
    }
    // A real hook event through the hook tool, as a coding agent sends it.
    void hook(const QByteArray& event, const corvel::test::TempDir& dir)
    {
        app.skipSeen();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((dir / "run").string()));
        env.remove(QStringLiteral("CORVEL_SOCKET"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(CORVEL_HOOK_PATH), {QStringLiteral("claude")});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write(event);
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(corvel::test::patienceMs));
    }
    // SIGTERM in the middle of another flood, with everything full: how long the app took to end.
    std::chrono::milliseconds terminateDuring(HookFlood::Event event, int lines)
    {
        HookFlood again(socket, 4, lines, std::move(event));
        std::this_thread::sleep_for(2s);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(app.terminateAndWait());
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     asked);
    }

    LiveApp& app;
    const std::string socket;
    const qint64 pid;
    corvel::test::Lateness lateness;
    corvel::test::Lateness::Watched watched;
    std::size_t atRest = 0;
    std::size_t largest = 0;
};

void launchedBefore(const corvel::test::TempDir& dir)
{
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir / "config" / "Quelby");
    std::ofstream(dir / "config" / "Quelby" / "defaults.json") << R"({"main.launchedBefore": true})";
}

} // namespace

TEST_F(PanelLive, AFloodOfNewSessionsNeitherFreezesNorSwellsTheApp)
{
    launchedBefore(dir);
    LiveApp app(dir, {});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
    FloodWatch w(app, dir);
    ASSERT_TRUE(w.ready()) << "the app listens for hook events and reports the pointer";

    // 5 s of it from 4 senders, then 20 s after; from 10 s after, the GUI
    // thread's share of a core.
    HookFlood flood(w.socket, 4, 50);
    w.watch(5s);
    const long sent = flood.stop();
    w.watch(10s);
    const std::optional<double> cpuBefore = corvel::test::threadCpuSeconds(w.pid, w.pid);
    const auto quietFrom = std::chrono::steady_clock::now();
    w.watch(10s);
    const std::optional<double> cpuAfter = corvel::test::threadCpuSeconds(w.pid, w.pid);
    ASSERT_TRUE(cpuBefore && cpuAfter);
    const double share = (*cpuAfter - *cpuBefore) /
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - quietFrom).count();

    EXPECT_GT(sent, 10'000) << "the flood ran";
    w.expectOnTime(sent, "events");
    EXPECT_LT(share, 0.10) << "the GUI thread still works from 10 s after the flood";
    EXPECT_LE(w.largest, w.atRest + 150u * 1024 * 1024)
        << "at rest " << w.atRest / 1024 / 1024 << " MB, at most " << w.largest / 1024 / 1024 << " MB";
    const int banners = app.count(QStringLiteral("^ALERT agentInput "));
    EXPECT_GE(banners, 1);
    EXPECT_LE(banners, 8) << "asks close together share a banner";

    // A real hook event afterwards shows its own banner, as ever.
    w.hook(R"({"hook_event_name":"Notification","session_id":"real","cwd":"/home/me/shop",)"
           R"("notification_type":"permission_prompt","message":"Claude needs your permission to use Bash"})",
           dir);
    EXPECT_TRUE(
        app.waitFor(QStringLiteral("^ALERT agentInput \\| Claude Code needs you \\| shop \u00B7 Claude needs "
                                   "your permission to use Bash$")))
        << app.output().toStdString();

    // SIGTERM in the middle of another flood: the app ends at once, dropping what waits.
    const std::chrono::milliseconds took = w.terminateDuring(HookFlood::asks, 50);
    EXPECT_LE(took, 2s) << "it took " << took.count() << " ms to end";
}

// Made-up finished runs, as any program of the user's could send through the
// hook tool: the panel stays on time, their banners collapse, and the garden
// credits a handful of runs from a handful of apps.
TEST_F(PanelLive, AFloodOfFinishedRunsNeitherStallsTheAppNorFillsTheGarden)
{
    launchedBefore(dir);
    LiveApp app(dir, {});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
    FloodWatch w(app, dir);
    ASSERT_TRUE(w.ready()) << "the app listens for hook events and reports the pointer";
    const auto finishes = [](const std::string& id) {
        return std::pair<nlohmann::json, std::optional<std::string>>{
            {{"hook_event_name", "Stop"}, {"session_id", id}, {"cwd", "/home/me/" + id}},
            "app." + id + std::string(2000, 'x')};
    };

    HookFlood flood(w.socket, 4, 50, finishes);
    w.watch(5s);
    const long sent = flood.stop();
    w.watch(20s);

    EXPECT_GT(sent, 5'000) << "the flood ran";
    w.expectOnTime(sent, "finished runs");
    const int banners = app.count(QStringLiteral("^ALERT agentDone "));
    EXPECT_GE(banners, 1);
    EXPECT_LE(banners, 10) << "finished runs close together share a banner";

    const std::filesystem::path gardenFile = dir / "data" / "Corvel" / "garden.json";
    std::int64_t runs = 0;
    std::size_t apps = 0;
    ASSERT_TRUE(eventually([&] {
        std::ifstream in(gardenFile);
        const nlohmann::json garden = nlohmann::json::parse(in, nullptr, false);
        if (!garden.is_object() || !garden.contains("days"))
            return false;
        runs = 0;
        apps = 0;
        for (const auto& [key, day] : garden["days"].items()) {
            const nlohmann::json agentRuns = day.value("agentRuns", nlohmann::json::object());
            for (const auto& [kind, count] : agentRuns.items())
                runs += count.get<std::int64_t>();
            const nlohmann::json dayApps = day.value("apps", nlohmann::json::object());
            for (const auto& [app, count] : dayApps.items()) {
                ++apps;
                EXPECT_LE(app.size(), 255u);
            }
        }
        return runs > 0;
    })) << "the garden was saved";
    EXPECT_LE(runs, 100) << "made-up runs credited to the garden";
    EXPECT_LE(apps, 16u);
    EXPECT_LT(std::filesystem::file_size(gardenFile), 64u * 1024);

    // A real run finishing afterwards shows its own banner.
    w.hook(R"({"hook_event_name":"Stop","session_id":"real","cwd":"/home/me/shop",)"
           R"("last_assistant_message":"Added the cart."})",
           dir);
    EXPECT_TRUE(app.waitFor(
        QStringLiteral("^ALERT agentDone \\| Claude Code finished \\| shop \u00B7 Added the cart\\.$")))
        << app.output().toStdString();

    const std::chrono::milliseconds took = w.terminateDuring(finishes, 50);
    EXPECT_LE(took, 2s) << "it took " << took.count() << " ms to end";
}

// Hook events whose working folders are most of a megabyte long: what the app
// keeps of each is bounded, so 500 sessions of them cost a few megabytes.
TEST_F(PanelLive, LongWorkingFoldersInHookEventsNeitherSwellNorStallTheApp)
{
    launchedBefore(dir);
    LiveApp app(dir, {});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL ")));
    FloodWatch w(app, dir);
    ASSERT_TRUE(w.ready()) << "the app listens for hook events and reports the pointer";
    const auto farAway = [](const std::string& id) {
        auto [event, origin] = HookFlood::asks(id);
        event["cwd"] = "/home/me/" + std::string(900'000, 'd') + "/" + id;
        return std::pair{event, origin};
    };

    HookFlood flood(w.socket, 4, 1, farAway);
    w.watch(5s);
    const long sent = flood.stop();
    w.watch(20s);
    const std::size_t after = corvel::test::residentBytes(w.pid);

    EXPECT_GT(sent, 20) << "the flood ran";
    w.expectOnTime(sent, "long events");
    EXPECT_LE(after, w.atRest + 150u * 1024 * 1024)
        << "at rest " << w.atRest / 1024 / 1024 << " MB, 20 s after " << after / 1024 / 1024 << " MB";

    w.hook(R"({"hook_event_name":"Notification","session_id":"real","cwd":"/home/me/shop",)"
           R"("notification_type":"permission_prompt","message":"Claude needs your permission to use Bash"})",
           dir);
    EXPECT_TRUE(app.waitFor(QStringLiteral("^ALERT agentInput \\| Claude Code needs you \\| shop ")))
        << app.output().toStdString();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
