/*
 * Lists and raises desktop windows on an X server through xcb and the window manager's EWMH root
 * properties. Each call opens its own connection with open() and closes it on return, so nothing
 * but the display name is kept between calls. windows() reads the root's client list and each
 * window's process id. activate() asks the window manager to raise one window, and activeWindow()
 * reads which one is active. makeWindowActivation() picks the X11 kind only when DISPLAY is set.
 */
#include "Platform/WindowActivation.h"

#include "Platform/X11Display.h"
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lets a Connection close itself on every return path; xcb wants xcb_disconnect even on a
// connection that failed.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb hands out replies and errors in memory from malloc, which the receiver releases with free.
struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// A connection and its first screen's root; no connection when the server cannot be reached.
struct Session {
    Connection connection;
    xcb_window_t root = 0;
};

Session open(const QByteArray& display)
{
    Session session;
    if (display.isEmpty())
        return session;
    Connection connection(xcb_connect(display.constData(), nullptr));
    // xcb_connect returns an object even when connecting fails and keeps the failure inside it, so
    // both checks are needed.
    if (!connection || xcb_connection_has_error(connection.get()))
        return session;
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0)
        return session;
    // This is always the first screen, whatever screen the display name asks for, since no
    // preferred screen is requested.
    session.root = screens.data->root;
    session.connection = std::move(connection);
    return session;
}

std::vector<quint32> windowList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // Up to 4096 windows: far more than a desktop has.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    // A missing property gives no 32-bit values, and so an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: three windows give 12 bytes and a count of 3.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<quint32>(values, values + count);
}

} // namespace

X11WindowActivation::X11WindowActivation(QByteArray display) : m_display(std::move(display)) {}

QString X11WindowActivation::unavailableReason() const
{
    if (m_display.isEmpty())
        return QStringLiteral("There is no X server (DISPLAY is not set).");
    // Opens a connection and drops it at once, only to learn whether the server answers.
    if (!open(m_display).connection)
        return QStringLiteral("The X server %1 cannot be reached.").arg(QString::fromLocal8Bit(m_display));
    return {};
}

std::vector<WindowActivation::Window> X11WindowActivation::windows() const
{
    const Session session = open(m_display);
    if (!session.connection)
        return {};
    xcb_connection_t* c = session.connection.get();
    const xcb_atom_t clients = X11Atoms::intern(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = X11Atoms::intern(c, "_NET_WM_PID");
    const std::vector<quint32> ids = windowList(c, session.root, clients);

    // Every question first, then the answers: one round trip for all windows.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(ids.size());
    for (quint32 id : ids)
        cookies.push_back(xcb_get_property(c, 0, id, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    std::vector<Window> windows;
    windows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Window window{ids[i], 0};
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookies[i], nullptr));
        // A window without _NET_WM_PID keeps pid 0.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
            window.pid = *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        windows.push_back(window);
    }
    return windows;
}

bool X11WindowActivation::activate(quint32 window)
{
    const Session session = open(m_display);
    if (!session.connection)
        return false;
    xcb_connection_t* c = session.connection.get();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = X11Atoms::intern(c, "_NET_ACTIVE_WINDOW");
    // Source 2: a pager acting for the user, whom window managers obey
    // without their focus-stealing rules.
    event.data.data32[0] = 2;
    // Field 1 is the request's timestamp. Field 2 is the window the requester has active, none
    // here.
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = 0;
    // The event goes to the root with the substructure masks, where the window manager takes such
    // requests.
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        c, 0, session.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    const Reply<xcb_generic_error_t> error(xcb_request_check(c, sent));
    // True once the server accepts the event; whether the window manager raised the window is not
    // known here.
    return !error;
}

quint32 X11WindowActivation::activeWindow() const
{
    const Session session = open(m_display);
    if (!session.connection)
        return 0;
    const std::vector<quint32> active =
        windowList(session.connection.get(), session.root,
                   X11Atoms::intern(session.connection.get(), "_NET_ACTIVE_WINDOW"));
    // 0 when there is no active window or the property cannot be read.
    return active.empty() ? 0 : active.front();
}

QString NoWindowActivation::unavailableReason() const
{
    return QStringLiteral("There is no X server (DISPLAY is not set).");
}

std::unique_ptr<WindowActivation> makeWindowActivation()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return std::make_unique<NoWindowActivation>();
    return std::make_unique<X11WindowActivation>(display);
}
