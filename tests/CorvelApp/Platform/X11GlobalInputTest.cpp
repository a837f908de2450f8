// The X11 input layer on a private X server, driven through XTest from a
// connection of the test's own, as a user's devices would drive it.
#include "Platform/X11GlobalInput.h"
#include "Patience.h"
#include "X11TestServer.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs the event loop until `condition` holds or the patience runs out.
template <typename Condition> bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, corvel::test::patienceMs);
}

// A client of the test server: fakes input with XTest and owns selections.
class Client {
public:
    // xcb_connect hands back a connection object even when it fails, so the error state is tested
    // rather than the pointer; on failure m_root stays 0 and connected() reports false. This
    // connection is separate from the layer's, so what it sends reaches the layer only through the
    // server, like a real device.
    explicit Client(const QByteArray& display) : m_c(xcb_connect(display.constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    // Closing the connection lets the server destroy every window this client created and drop the
    // selections those windows own. Copying is deleted because two copies would disconnect the
    // same connection twice.
    ~Client() { xcb_disconnect(m_c); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return !xcb_connection_has_error(m_c); }

    // With detail 0 the XTest motion is absolute, so the pointer lands exactly on x,y of the root
    // window; button events carry the button number as detail, and the coordinates go unused.
    void moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    void press(int button) { fake(XCB_BUTTON_PRESS, button); }
    void release(int button) { fake(XCB_BUTTON_RELEASE, button); }

    // Interns the name, creating the atom if the server lacks it; a failed reply gives
    // XCB_ATOM_NONE. Each call is a full round trip, and the reply is malloc'd, hence std::free.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // A new window that takes the drag selection, listing `typeList` on itself
    // when given, as a drag source does.
    xcb_window_t startDrag(const std::optional<std::vector<std::string>>& typeList)
    {
        // A 1x1 InputOnly window that is never mapped: it only has to exist, as owner of
        // XdndSelection and as the holder of XdndTypeList.
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (typeList) {
            const std::vector<xcb_atom_t> types = atoms(*typeList);
            // Written before the ownership change, and one connection's requests run in order, so
            // the list is already on the window when the new owner becomes visible.
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(types.size()), types.data());
        }
        // Every call takes the selection with a fresh window, so each drag is a new owner even
        // when the type list repeats; the drag test relies on that to see the count rise by one
        // each time.
        xcb_set_selection_owner(m_c, window, atom("XdndSelection"), XCB_CURRENT_TIME);
        xcb_flush(m_c);
        return window;
    }

    // Answers requests for the selection's TARGETS with `targets`; leaves them
    // unanswered without.
    void serveTargets(const std::optional<std::vector<std::string>>& targets)
    {
        // Drains whatever has queued without blocking. It is called from inside eventually()'s
        // condition because the layer's SelectionRequest may arrive only after several turns of
        // the loop.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            // Masking off the high bit also matches events delivered through SendEvent. With no
            // targets, requests are read and dropped, and the requester never gets a
            // SelectionNotify: the source that never answers.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST && targets) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                // A property of NONE in the notify refuses the conversion, which is the answer for
                // every target except TARGETS.
                notify.property = XCB_ATOM_NONE;
                if (request->target == atom("TARGETS")) {
                    const std::vector<xcb_atom_t> types = atoms(*targets);
                    // The atom list goes on the property the requester named, and that property
                    // goes back in the notify so the requester knows where to read.
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(types.size()), types.data());
                    notify.property = request->property;
                }
                // An empty event mask sends the notify to the client that created the requester's
                // window, which is how selection replies are delivered.
                xcb_send_event(m_c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(m_c);
            }
            // xcb allocates every polled event, so each is freed whether it was a request or not.
            std::free(event);
        }
    }

private:
    void fake(uint8_t type, int detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(m_c, type, static_cast<uint8_t>(detail), XCB_CURRENT_TIME, m_root,
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        xcb_flush(m_c);
    }

    // One interned atom per name, kept in the given order.
    std::vector<xcb_atom_t> atoms(const std::vector<std::string>& names)
    {
        std::vector<xcb_atom_t> result;
        for (const std::string& name : names)
            result.push_back(atom(name.c_str()));
        return result;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
};

class X11GlobalInputTest : public ::testing::Test {
protected:
    // Skips before anything connects when there is no shared X session; a layer that cannot start
    // fails with its own reason.
    void SetUp() override
    {
        if (!X11TestServer::session())
            GTEST_SKIP() << "no X server for the input layer";
        client.emplace(X11TestServer::display());
        ASSERT_TRUE(client->connected());
        input.emplace(X11TestServer::display());
        ASSERT_TRUE(input->available()) << input->unavailableReason().toStdString();
    }

    // Everything the server sent before this point has been handled: a motion
    // to a place not visited yet comes back as the pointer's position after all
    // the events before it.
    bool settle()
    {
        // Steps right 37 pixels along y=900 and wraps to x=20 once x reaches 1400, for example
        // 1389 goes to 1426 and the next step wraps to 20. Each target therefore differs from the
        // previous one, so reaching it proves the layer has handled everything sent before.
        marker = marker.x() >= 1400 ? QPoint(20, 900) : marker + QPoint(37, 0);
        client->moveTo(marker.x(), marker.y());
        return eventually([&] { return input->pointer() == QPointF(marker); });
    }

    // These are optionals so SetUp can skip before building them; members are destroyed in
    // reverse, input before client.
    std::optional<Client> client;
    std::optional<X11GlobalInput> input;
    QPoint marker{20, 900};
};

} // namespace

TEST_F(X11GlobalInputTest, FollowsThePointer)
{
    QSignalSpy moved(&*input, &GlobalInput::pointerMoved);
    const QPoint places[] = {{100, 200}, {1511, 0}, {0, 981}, {756, 16}};
    for (const QPoint& place : places) {
        SCOPED_TRACE(std::to_string(place.x()) + "," + std::to_string(place.y()));
        client->moveTo(place.x(), place.y());
        // Waits on each point itself rather than settle(): the position is what is under test.
        ASSERT_TRUE(eventually([&] { return input->pointer() == QPointF(place); }))
            << "at " << input->pointer().x() << "," << input->pointer().y();
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_EQ(moved.last().at(0).toPointF(), QPointF(place)) << "the last report is where the pointer is";
    }

    // A burst of motion is not a question per event, yet it ends where the pointer stopped.
    moved.clear();
    // Sends 100 moves, x = 300, 304, …, 696, since 700 is excluded. Only the final report is
    // checked, not how many signals the burst produced.
    for (int x = 300; x < 700; x += 4)
        client->moveTo(x, 300);
    ASSERT_TRUE(eventually([&] { return input->pointer() == QPointF(696, 300); }));
    EXPECT_EQ(moved.last().at(0).toPointF(), QPointF(696, 300));
}

TEST_F(X11GlobalInputTest, ReportsTheLeftAndRightButtons)
{
    struct Step {
        const char* name;
        // X numbers the buttons 1 left, 2 middle and 3 right.
        std::vector<std::pair<int, bool>> buttons; // button, pressed
        int leftPressed, leftReleased, rightPressed;
        Qt::MouseButtons held;
    } const steps[] = {
        {"left down", {{1, true}}, 1, 0, 0, Qt::LeftButton},
        {"left up", {{1, false}}, 0, 1, 0, Qt::NoButton},
        {"right down", {{3, true}}, 0, 0, 1, Qt::RightButton},
        {"right up: no signal, no longer held", {{3, false}}, 0, 0, 0, Qt::NoButton},
        {"both held", {{1, true}, {3, true}}, 1, 0, 1, Qt::LeftButton | Qt::RightButton},
        {"left let go of first", {{1, false}}, 0, 1, 0, Qt::RightButton},
        {"then right", {{3, false}}, 0, 0, 0, Qt::NoButton},
        {"the middle button is none of them", {{2, true}, {2, false}}, 0, 0, 0, Qt::NoButton},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Fresh spies each step, so every count covers that step alone.
        QSignalSpy leftPressed(&*input, &GlobalInput::leftPressed);
        QSignalSpy leftReleased(&*input, &GlobalInput::leftReleased);
        QSignalSpy rightPressed(&*input, &GlobalInput::rightPressed);
        QSignalSpy scrolled(&*input, &GlobalInput::scrolled);
        for (const auto& [button, pressed] : step.buttons)
            pressed ? client->press(button) : client->release(button);
        // Settling first means a missing signal was never sent, not just not yet delivered.
        ASSERT_TRUE(settle());
        EXPECT_EQ(leftPressed.count(), step.leftPressed);
        EXPECT_EQ(leftReleased.count(), step.leftReleased);
        EXPECT_EQ(rightPressed.count(), step.rightPressed);
        EXPECT_EQ(scrolled.count(), 0);
        EXPECT_EQ(input->buttons(), step.held);
    }
}

TEST_F(X11GlobalInputTest, WheelButtonsScrollInCoarseSteps)
{
    // Scroll has to be a registered metatype for QSignalSpy to store it in a QVariant.
    qRegisterMetaType<GlobalInput::Scroll>();
    struct Case {
        int button;
        double dx, dy;
    } const cases[] = {{4, 0, 15}, {5, 0, -15}, {6, -15, 0}, {7, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QSignalSpy scrolled(&*input, &GlobalInput::scrolled);
        client->press(c.button);
        client->release(c.button);
        ASSERT_TRUE(settle());
        // The server also moves its core pointer's scroll valuators for these
        // buttons; that device is no touchpad, so they count once.
        ASSERT_EQ(scrolled.count(), 1);
        const auto scroll = scrolled.first().at(0).value<GlobalInput::Scroll>();
        EXPECT_FALSE(scroll.precise);
        EXPECT_FALSE(scroll.momentum);
        EXPECT_EQ(scroll.phase, GlobalInput::Phase::none);
        EXPECT_EQ(scroll.dx, c.dx);
        EXPECT_EQ(scroll.dy, c.dy);
    }
}

TEST_F(X11GlobalInputTest, CountsDragsAndTellsWhetherTheyOfferFiles)
{
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<Names> typeList; // on the source's window
        std::optional<Names> targets;  // the selection's answer to TARGETS
        bool files;
    } const cases[] = {
        // Each case changes the answer of the one before.
        {"a file list among the listed types", Names{"text/plain", "text/uri-list", "UTF8_STRING", "STRING"}, {},
         true},
        {"text only", Names{"text/plain", "UTF8_STRING", "STRING", "TEXT"}, {}, false},
        {"files the way GNOME copies them", Names{"x-special/gnome-copied-files", "text/plain"}, {}, true},
        {"no list: the selection's targets, text only", {}, Names{"TARGETS", "UTF8_STRING"}, false},
        {"no list: the selection's targets with files", {}, Names{"TARGETS", "text/uri-list"}, true},
        {"a source that never answers offers no files", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A source that answers gets all the time the test's thread and the
        // server may take on a loaded machine; the one that never answers is
        // given up on at once, without waiting for a timer.
        const bool answers = c.typeList || c.targets;
        input->setDragTypesTimeout(answers ? corvel::test::patience : 0ms);
        const int before = input->dragChangeCount();
        client->startDrag(c.typeList);
        // The test must answer TARGETS while it waits, because nothing else reads the client's
        // events and the request would sit unanswered.
        ASSERT_TRUE(eventually([&] {
            client->serveTargets(c.targets);
            return input->dragChangeCount() != before;
        }));
        EXPECT_EQ(input->dragChangeCount(), before + 1);
        EXPECT_EQ(input->dragHasFiles(), c.files);
    }
}

TEST(X11GlobalInputSetup, SaysWhyItCannotWork)
{
    using Case = X11TestServer::UnusableDisplay;
    std::vector<Case> cases = X11TestServer::unusableDisplays();
    // A second server with XFixes disabled; its case is added only if that server actually
    // started, and it lives until the test ends.
    XvfbSession noFixes(640, 480, false, {"-extension", "XFIXES"});
    if (noFixes.serverRunning())
        cases.push_back({"a server without XFixes", QByteArray::fromStdString(noFixes.display()), "no XFixes"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11GlobalInput input(c.display);
        EXPECT_FALSE(input.available());
        EXPECT_TRUE(input.unavailableReason().contains(QLatin1String(c.reason)))
            << input.unavailableReason().toStdString();
        // An unusable layer still answers: no drags counted and no buttons held.
        EXPECT_EQ(input.dragChangeCount(), 0);
        EXPECT_EQ(input.buttons(), Qt::NoButton);
    }
}

TEST(X11GlobalInputSetup, ALostServerMakesItUnavailable)
{
    // Held in an optional so reset() can stop the server while the layer is still connected to it.
    std::optional<XvfbSession> server(std::in_place, 640, 480, false);
    if (!server->serverRunning())
        GTEST_SKIP() << server->problem();
    X11GlobalInput input(QByteArray::fromStdString(server->display()));
    ASSERT_TRUE(input.available()) << input.unavailableReason().toStdString();
    server.reset();
    EXPECT_TRUE(eventually([&] { return !input.available(); }));
    EXPECT_TRUE(input.unavailableReason().contains(QLatin1String("lost"))) << input.unavailableReason().toStdString();
}

TEST(X11GlobalInputSetup, TheFactoryGivesTheX11LayerOnTheXcbPlatform)
{
    if (!X11TestServer::session())
        GTEST_SKIP() << "no X server";
    // Checked first so a wrong platform shows up as such, not as a factory fault; the dynamic_cast
    // then checks the concrete type.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::unique_ptr<GlobalInput> input = makeGlobalInput();
    EXPECT_NE(dynamic_cast<X11GlobalInput*>(input.get()), nullptr);
    EXPECT_TRUE(input->available()) << input->unavailableReason().toStdString();
}
