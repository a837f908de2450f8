// The panel window on a real X server: a private Xvfb with openbox, started
// before the application object so that Qt connects to it.
#include "Panel/CorvelPanel.h"
#include "Panel/GlowWindow.h"
#include "Panel/NotchGeometry.h"
#include "Patience.h"
#include "XvfbSession.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

XvfbSession* session = nullptr;

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::vector<uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), type, 0, 1024), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Where the window really is on the root window, whatever the manager's frame.
QRect onScreen(xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, root(), 0, 0), nullptr);
    QRect rect;
    if (geometry && origin)
        rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return rect;
}

xcb_window_t activeWindow()
{
    const std::vector<uint32_t> active = property(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? xcb_window_t(XCB_WINDOW_NONE) : active.front();
}

// The top-level X window the manager stacks for a client window (its frame, or itself).
xcb_window_t frameOf(xcb_window_t window)
{
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr);
        if (!tree)
            return window;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root() || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
}

// Position in the root's stacking order, bottom first; -1 when not found.
int stackingIndex(xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), root()), nullptr);
    int index = -1;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const xcb_window_t frame = frameOf(window);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (children[i] == frame)
                index = i;
    }
    std::free(tree);
    return index;
}

// What X says of a window that did not show: mapped or not, and its frame.
std::string mapState(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr);
    const int state = a ? a->map_state : -1;
    std::free(a);
    return "map state " + std::to_string(state) + ", frame " + std::to_string(frameOf(window)) + " of " +
           std::to_string(window);
}

// Asks the window manager for another workspace (EWMH).
void switchToWorkspace(uint32_t desktop)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = root();
    message.type = atom("_NET_CURRENT_DESKTOP");
    message.data.data32[0] = desktop;
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
}

int viewState(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr);
    const int state = reply ? reply->map_state : -1;
    std::free(reply);
    return state;
}

// Runs the event loop until `condition` holds or the patience runs out.
template <typename Condition> bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, corvel::test::patienceMs);
}

class NormalWindow : public QRasterWindow {
public:
    NormalWindow() { setGeometry(300, 0, 800, 600); }
};

class CorvelPanelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server for the window: " << (session ? session->problem() : "not started");
        ASSERT_TRUE(CorvelPanel::canShowOnScreen());
    }

    static xcb_window_t id(const QWindow& window) { return static_cast<xcb_window_t>(window.winId()); }

    static bool windowManager() { return session->windowManagerRunning(); }
};

} // namespace

TEST_F(CorvelPanelWindow, HangsFromTheTopCentreOnEveryWorkspace)
{
    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, corvel::test::patienceMs))
        << mapState(id(panel)) << (session->windowManagerAlive() ? ", manager alive" : ", manager gone");

    // A 1512 × 982 screen without a notch: the virtual notch is centred at 756.
    const NotchGeometry notch = *NotchScreens::preferred();
    EXPECT_FALSE(notch.hasNotch);
    EXPECT_EQ(notch.centerX, 756);
    EXPECT_TRUE(eventually([&] { return onScreen(id(panel)) == QRect(456, 0, 600, 520); }))
        << "at " << onScreen(id(panel)).x() << "," << onScreen(id(panel)).y();

    EXPECT_EQ(property(id(panel), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFF});
    // The states the window manager knows of are kept (a manager rewrites the
    // list with what it supports; openbox has no sticky state of its own).
    const std::vector<uint32_t> states = property(id(panel), "_NET_WM_STATE", XCB_ATOM_ATOM);
    const std::vector<uint32_t> supported = property(root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
    for (const char* state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}) {
        SCOPED_TRACE(state);
        if (!supported.empty() && std::find(supported.begin(), supported.end(), atom(state)) == supported.end())
            continue;
        EXPECT_NE(std::find(states.begin(), states.end(), atom(state)), states.end());
    }
    // ICCCM WM_HINTS: the input hint is set and says "do not give me the keyboard".
    const std::vector<uint32_t> hints = property(id(panel), "WM_HINTS", XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE(hints[0] & 1u);
    EXPECT_EQ(hints[1], 0u);
}

TEST_F(CorvelPanelWindow, StaysAboveANormalWindowWithoutTakingFocus)
{
    if (!windowManager())
        GTEST_SKIP() << "no window manager: " << session->problem();
    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, corvel::test::patienceMs));

    NormalWindow normal;
    normal.show();
    normal.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&normal, corvel::test::patienceMs));
    ASSERT_TRUE(eventually([&] { return activeWindow() == id(normal); }));
    EXPECT_TRUE(eventually([&] { return stackingIndex(id(panel)) > stackingIndex(id(normal)); }));

    panel.orderFrontRegardless();
    panel.makeKeyAndOrderFront(); // not allowed: nothing happens
    QTest::qWait(200); // give the window manager a chance to (wrongly) move the focus
    EXPECT_EQ(activeWindow(), id(normal));
    EXPECT_FALSE(panel.isKeyWindow());
    EXPECT_TRUE(normal.isActive());

    normal.raise();
    QTest::qWait(100);
    EXPECT_GT(stackingIndex(id(panel)), stackingIndex(id(normal))) << "raising the other window keeps the panel above";
}

TEST_F(CorvelPanelWindow, StaysVisibleWhenTheWorkspaceChanges)
{
    if (!windowManager())
        GTEST_SKIP() << "no window manager: " << session->problem();
    const std::vector<uint32_t> desktops = property(root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
    if (desktops.empty() || desktops.front() < 2)
        GTEST_SKIP() << "the window manager offers one workspace";

    NormalWindow normal;
    normal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&normal, corvel::test::patienceMs));
    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, corvel::test::patienceMs));

    switchToWorkspace(1);
    ASSERT_TRUE(eventually([&] { return property(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{1}; }));
    // The manager hides the other workspace's windows (unmapped or inside an unmapped frame).
    EXPECT_TRUE(eventually([&] { return viewState(id(normal)) != XCB_MAP_STATE_VIEWABLE; }));
    EXPECT_EQ(viewState(id(panel)), int(XCB_MAP_STATE_VIEWABLE));
    switchToWorkspace(0);
    EXPECT_TRUE(eventually([&] { return viewState(id(normal)) == XCB_MAP_STATE_VIEWABLE; }));
}

// The glow belongs to whichever workspace is in front, as the panel does,
// also when it is shown again after it faded out (the window manager forgets
// a withdrawn window's workspace).
TEST_F(CorvelPanelWindow, TheGlowShowsOnEveryWorkspace)
{
    if (!windowManager())
        GTEST_SKIP() << "no window manager: " << session->problem();
    const std::vector<uint32_t> desktops = property(root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
    const bool several = !desktops.empty() && desktops.front() >= 2;
    const std::vector<uint32_t> supported = property(root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
    NormalWindow normal;
    normal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&normal, corvel::test::patienceMs));

    GlowWindow glow;
    for (const char* round : {"first show", "shown again"}) {
        SCOPED_TRACE(round);
        glow.cover(*QGuiApplication::primaryScreen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&glow, corvel::test::patienceMs)) << mapState(id(glow));
        const auto desktop = [&] { return property(id(glow), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL); };
        EXPECT_TRUE(eventually([&] { return desktop() == std::vector<uint32_t>{0xFFFFFFFF}; }))
            << (desktop().empty() ? std::string("no desktop") : "desktop " + std::to_string(desktop().front()));
        // The window manager takes the states in as it handles the requests.
        for (const char* state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            SCOPED_TRACE(state);
            if (!supported.empty() && std::find(supported.begin(), supported.end(), atom(state)) == supported.end())
                continue;
            EXPECT_TRUE(eventually([&] {
                const std::vector<uint32_t> states = property(id(glow), "_NET_WM_STATE", XCB_ATOM_ATOM);
                return std::find(states.begin(), states.end(), atom(state)) != states.end();
            }));
        }
        if (several) {
            switchToWorkspace(1);
            ASSERT_TRUE(eventually([&] { return property(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{1}; }));
            EXPECT_TRUE(eventually([&] { return viewState(id(normal)) != XCB_MAP_STATE_VIEWABLE; }));
            EXPECT_EQ(viewState(id(glow)), int(XCB_MAP_STATE_VIEWABLE)) << "the glow follows to the workspace in front";
            switchToWorkspace(0);
            ASSERT_TRUE(eventually([&] { return viewState(id(normal)) == XCB_MAP_STATE_VIEWABLE; }));
        }
        glow.hide();
        ASSERT_TRUE(eventually([&] { return viewState(id(glow)) != XCB_MAP_STATE_VIEWABLE; }));
    }
}

TEST_F(CorvelPanelWindow, TakesTheKeyboardOnlyWhenAllowed)
{
    if (!windowManager())
        GTEST_SKIP() << "no window manager: " << session->problem();
    NormalWindow normal;
    normal.show();
    normal.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&normal, corvel::test::patienceMs));

    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, corvel::test::patienceMs));
    panel.setAllowsKey(true);
    panel.makeKeyAndOrderFront();
    EXPECT_TRUE(eventually([&] { return panel.isKeyWindow(); }));

    panel.setAllowsKey(false);
    normal.requestActivate();
    EXPECT_TRUE(eventually([&] { return normal.isActive(); }));
    EXPECT_FALSE(panel.isKeyWindow());
}

namespace {

// The window's input shape as the server has it, in window coordinates, as
// `client` asks for it (by default the connection the windows of the test use).
QRegion inputShape(xcb_window_t window, xcb_connection_t* client = connection())
{
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
        client, xcb_shape_get_rectangles(client, window, XCB_SHAPE_SK_INPUT), nullptr);
    QRegion region;
    if (reply) {
        const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            region += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    }
    std::free(reply);
    return region;
}

} // namespace

TEST_F(CorvelPanelWindow, ShapeAndClickThrough)
{
    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, corvel::test::patienceMs));
    const Qt::WindowFlags flags = panel.flags();
    const QRegion whole(0, 0, CorvelPanel::panelWidth, CorvelPanel::panelHeight);
    const QRegion pill(QRect(147, 0, 306, 32), QRegion::Rectangle);
    const QRegion bubble = pill + QRegion(QRect(460, 4, 40, 40), QRegion::Ellipse);

    struct Step {
        const char* name;
        std::function<void(CorvelPanel&)> act;
        QRegion input; // where clicks land
        QRegion mask;  // what is drawn
    } const steps[] = {
        {"ignoring from the start", [](CorvelPanel&) {}, QRegion(), QRegion()},
        {"a shape while ignoring is drawn but takes no clicks", [&](CorvelPanel& p) { p.setShape(pill); },
         QRegion(), pill},
        {"taking clicks: the drawn shape", [](CorvelPanel& p) { p.setIgnoresMouseEvents(false); }, pill, pill},
        {"a new shape moves the clicks along", [&](CorvelPanel& p) { p.setShape(bubble); }, bubble, bubble},
        {"no shape: the whole window", [](CorvelPanel& p) { p.setShape(QRegion()); }, whole, QRegion()},
        {"ignoring again", [](CorvelPanel& p) { p.setIgnoresMouseEvents(true); }, QRegion(), QRegion()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(panel);
        EXPECT_TRUE(eventually([&] { return inputShape(id(panel)) == step.input; }));
        EXPECT_EQ(panel.mask(), step.mask);
        EXPECT_EQ(panel.flags(), flags) << "the flags stay as they were";
        EXPECT_FALSE(panel.flags() & Qt::WindowTransparentForInput);
    }
}

namespace {

// Counts the presses that reach a window.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;


        return false;
    }
};

} // namespace

TEST_F(CorvelPanelWindow, ClicksPassThroughWithoutTheWindowBeingRemapped)
{
    // A skip inside a helper would not end the test.
    if (!session->windowManagerRunning())
        GTEST_SKIP() << "no window manager: " << session->problem();
    NormalWindow normal; // under the panel: x 300 to 1100
    PressCounter belowPresses;
    normal.installEventFilter(&belowPresses);
    normal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&normal, corvel::test::patienceMs));
    CorvelPanel panel; // x 456 to 1056, y 0 to 520
    PressCounter panelPresses;
    panel.installEventFilter(&panelPresses);
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, corvel::test::patienceMs));
    ASSERT_TRUE(eventually([&] { return stackingIndex(id(panel)) > stackingIndex(id(normal)); }));

    // Where the window manager put the window below (its title bar takes no
    // clicks for it) under the panel.
    const QRect overlap = onScreen(id(normal)) & onScreen(id(panel));
    ASSERT_FALSE(overlap.isEmpty());
    const QPoint target = overlap.center();

    // A second client watches the panel's window and its frame for being
    // unmapped, mapped or reparented.
    xcb_connection_t* watcher = xcb_connect(session->display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(watcher));
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (const xcb_window_t window : {id(panel), frameOf(id(panel))})
        xcb_change_window_attributes(watcher, window, XCB_CW_EVENT_MASK, &structure);
    xcb_flush(watcher);

    const auto click = [](int x, int y) {
        xcb_test_fake_input(connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(connection(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root(), 0, 0, 0);
        xcb_test_fake_input(connection(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root(), 0, 0, 0);
        xcb_flush(connection());
    };
    struct Step {
        const char* name;
        bool ignores;
        bool reachesPanel;
    } const steps[] = {
        {"ignoring: the window below gets the click", true, false},
        {"taking clicks: the panel gets it", false, true},
        {"ignoring again", true, false},
        {"and taking them again", false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        panel.setIgnoresMouseEvents(step.ignores);
        // The input shape has reached the server once it reads back, and the
        // window manager has copied it onto its frame, which is what the
        // pointer meets first.
        ASSERT_TRUE(eventually([&] {
            return inputShape(id(panel)).isEmpty() == step.ignores &&
                   inputShape(frameOf(id(panel))).isEmpty() == step.ignores;
        }));
        const int below = belowPresses.presses;
        const int above = panelPresses.presses;
        click(target.x(), target.y());
        ASSERT_TRUE(eventually([&] { return belowPresses.presses + panelPresses.presses > below + above; }));
        EXPECT_EQ(panelPresses.presses - above, step.reachesPanel ? 1 : 0);
        EXPECT_EQ(belowPresses.presses - below, step.reachesPanel ? 0 : 1);
    }

    std::vector<int> seen;
    while (xcb_generic_event_t* event = xcb_poll_for_event(watcher)) {
        seen.push_back(event->response_type & 0x7f);
        std::free(event);
    }
    for (const int kind : {XCB_UNMAP_NOTIFY, XCB_MAP_NOTIFY, XCB_REPARENT_NOTIFY}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), kind), 0);
    }
    xcb_disconnect(watcher);
    EXPECT_TRUE(panel.isVisible());
}

// A press that another client sends right after the panel has begun to take
// them lands on it. The window manager's frame, which the pointer meets
// first, has the panel's input shape by then, though the manager, which
// would copy it there, has not run since (it is stopped meanwhile).
TEST_F(CorvelPanelWindow, TakesAPressSentTheMomentItBeginsToTakeThem)
{
    if (!windowManager())
        GTEST_SKIP() << "no window manager: " << session->problem();
    NormalWindow normal; // under the panel: x 300 to 1100
    PressCounter belowPresses;
    normal.installEventFilter(&belowPresses);
    normal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&normal, corvel::test::patienceMs));
    CorvelPanel panel;
    PressCounter panelPresses;
    panel.installEventFilter(&panelPresses);
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, corvel::test::patienceMs));
    ASSERT_TRUE(eventually([&] { return stackingIndex(id(panel)) > stackingIndex(id(normal)); }));
    const QRegion shape(QRect(100, 40, 400, 200));
    panel.setShape(shape);
    const xcb_window_t frame = frameOf(id(panel));
    ASSERT_NE(frame, id(panel)) << "the window manager framed the panel";
    ASSERT_TRUE(eventually([&] { return inputShape(frame).isEmpty(); })) << "the frame lets presses through";
    const QPoint inFrame = onScreen(id(panel)).topLeft() - onScreen(frame).topLeft();
    const QPoint target = onScreen(id(panel)).topLeft() + shape.boundingRect().center();
    ASSERT_TRUE(onScreen(id(normal)).contains(target)) << "the window below lies under the shape";

    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> client(
        xcb_connect(session->display().c_str(), nullptr), &xcb_disconnect);
    xcb_connection_t* other = client.get();
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t otherRoot = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    struct Step {
        const char* name;
        bool ignores;
    } const steps[] = {{"taking presses", false}, {"ignoring them", true}, {"taking them again", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int below = belowPresses.presses;
        const int above = panelPresses.presses;
        {
            const XvfbSession::ManagerPause pause = session->pauseWindowManager();
            panel.setIgnoresMouseEvents(step.ignores);
            const QRegion expected = step.ignores ? QRegion() : shape.translated(inFrame);
            // The panel waits for the server only as it begins to take presses.
            if (step.ignores)
                EXPECT_TRUE(eventually([&] { return inputShape(frame, other) == expected; }));
            else
                EXPECT_EQ(inputShape(frame, other), expected);
            xcb_test_fake_input(other, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, otherRoot, int16_t(target.x()),
                                int16_t(target.y()), 0);
            xcb_test_fake_input(other, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, otherRoot, 0, 0, 0);
            xcb_test_fake_input(other, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, otherRoot, 0, 0, 0);
            // The server has taken the press once it answers what follows.
            std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        }
        ASSERT_TRUE(eventually([&] { return belowPresses.presses + panelPresses.presses > below + above; }));
        EXPECT_EQ(panelPresses.presses - above, step.ignores ? 0 : 1);
        EXPECT_EQ(belowPresses.presses - below, step.ignores ? 1 : 0);
    }
}

int main(int argc, char** argv)
{
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    if (xvfb.serverRunning()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
