// The panel window on a real X server: a private Xvfb with openbox, started
// before the application object so that Qt connects to it.
#include "Panel/CorvelPanel.h"
#include "Panel/NotchGeometry.h"
#include "XvfbSession.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// Runs the event loop until `condition` holds or five seconds pass.
template <typename Condition> bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, 10000);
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

    void requireWindowManager()
    {
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
    }
};

} // namespace

TEST_F(CorvelPanelWindow, HangsFromTheTopCentreOnEveryWorkspace)
{
    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 15000));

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
    requireWindowManager();
    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 15000));

    NormalWindow normal;
    normal.show();
    normal.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&normal, 15000));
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
    requireWindowManager();
    const std::vector<uint32_t> desktops = property(root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
    if (desktops.empty() || desktops.front() < 2)
        GTEST_SKIP() << "the window manager offers one workspace";

    NormalWindow normal;
    normal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&normal, 15000));
    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 15000));

    const auto mapState = [](xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            connection(), xcb_get_window_attributes(connection(), window), nullptr);
        const int state = reply ? reply->map_state : -1;
        std::free(reply);
        return state;
    };
    const auto switchTo = [](uint32_t desktop) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root();
        message.type = atom("_NET_CURRENT_DESKTOP");
        message.data.data32[0] = desktop;
        xcb_send_event(connection(), 0, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection());
    };

    switchTo(1);
    ASSERT_TRUE(eventually([&] { return property(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{1}; }));
    // The manager hides the other workspace's windows (unmapped or inside an unmapped frame).
    EXPECT_TRUE(eventually([&] { return mapState(id(normal)) != XCB_MAP_STATE_VIEWABLE; }));
    EXPECT_EQ(mapState(id(panel)), int(XCB_MAP_STATE_VIEWABLE));
    switchTo(0);
    EXPECT_TRUE(eventually([&] { return mapState(id(normal)) == XCB_MAP_STATE_VIEWABLE; }));
}

TEST_F(CorvelPanelWindow, TakesTheKeyboardOnlyWhenAllowed)
{
    requireWindowManager();
    NormalWindow normal;
    normal.show();
    normal.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&normal, 15000));

    CorvelPanel panel;
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 15000));
    panel.setAllowsKey(true);
    panel.makeKeyAndOrderFront();
    EXPECT_TRUE(eventually([&] { return panel.isKeyWindow(); }));

    panel.setAllowsKey(false);
    normal.requestActivate();
    EXPECT_TRUE(eventually([&] { return normal.isActive(); }));
    EXPECT_FALSE(panel.isKeyWindow());
}

TEST_F(CorvelPanelWindow, ShapeAndClickThrough)
{
    CorvelPanel panel;
    EXPECT_TRUE(panel.ignoresMouseEvents());
    EXPECT_TRUE(panel.flags() & Qt::WindowTransparentForInput);
    panel.setIgnoresMouseEvents(false);
    EXPECT_FALSE(panel.flags() & Qt::WindowTransparentForInput);
    const QRegion pill(QRect(147, 0, 306, 32), QRegion::Rectangle);
    panel.setShape(pill);
    panel.orderFrontRegardless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 15000));
    EXPECT_EQ(panel.mask(), pill);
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
