/*
 * Keeps a window's _NET_WM_STATE_SKIP_TASKBAR hint in line with the listed flag under X11, by one
 * of two routes. apply(true), for a mapped window, sends a _NET_WM_STATE client message to the
 * root window for the window manager to act on. apply(false) rewrites the window's own
 * _NET_WM_STATE property and touches only the skip atom. The constructor and setListed pick the
 * route from the window's visibility once a native window exists, the event filter reruns the
 * property route on each new native surface, and skipsTaskbar reads the property back through
 * stateOf.
 */
#include "UI/Main/Window/TaskbarListing.h"

#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {


// The EWMH _NET_WM_STATE message's action word: 0 removes the state and 1 adds it; the last word's
// 1 marks the sender as a normal application.
constexpr std::uint32_t netWmStateRemove = 0;
constexpr std::uint32_t netWmStateAdd = 1;
constexpr std::uint32_t sourceApplication = 1;

// Reads up to 64 32-bit units (64 atoms) of the ATOM-typed property without deleting it; a missing
// reply or a format other than 32, as for an absent property, gives an empty list.
std::vector<xcb_atom_t> stateOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, so 12 bytes give 3 atoms.
        atoms.assign(data, data + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
    }
    // The reply is allocated by xcb and is released with free, which does nothing for a null
    // reply.
    std::free(reply);
    return atoms;
}

} // namespace

// Parented to the window, so it is deleted with it; m_window still turns null if the window goes
// first.
TaskbarListing::TaskbarListing(QWindow& window, bool listed)
    : QObject(&window), m_window(&window), m_listed(listed)
{
    window.installEventFilter(this);
    // Without a native window nothing is sent yet; the SurfaceCreated filter sets the hint once
    // one is made.
    if (window.handle())
        apply(window.isVisible());
}

void TaskbarListing::setListed(bool listed)
{
    // An unchanged value sends no X request.
    if (listed == m_listed)
        return;
    m_listed = listed;
    if (m_window && m_window->handle())
        apply(m_window->isVisible());
}

bool TaskbarListing::eventFilter(QObject* watched, QEvent* event)
{
    // A native window made again (after the window was closed) starts
    // without the hint: it is set before the window manager sees the window.
    if (watched == m_window && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated)
        apply(false);
    // False lets every event go on to the window.
    return false;
}

void TaskbarListing::apply(bool mapped)
{
    xcb_connection_t* connection = X11Display::gui();
    // Without an X connection, or once the window is deleted, nothing is sent.
    if (!connection || !m_window)
        return;
    const xcb_window_t window = static_cast<xcb_window_t>(m_window->winId());
    const xcb_atom_t state = X11Atoms::intern(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = X11Atoms::intern(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    // Either atom failing to intern leaves the window untouched.
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    if (mapped) {
        // A mapped window asks the window manager, which owns the property then.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = state;
        message.data.data32[0] = m_listed ? netWmStateRemove : netWmStateAdd;
        message.data.data32[1] = skip;
        // data32[2] stays 0, so the message names a single state.
        message.data.data32[3] = sourceApplication;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // Sent to the root window with the substructure masks, the only way the window manager
        // receives it.
        if (screen)
            xcb_send_event(connection, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&message));
    } else {
        // Before mapping the window's own property is read; Qt keeps the
        // states it does not manage when it writes its own.
        std::vector<xcb_atom_t> atoms = stateOf(connection, window, state);
        // Erasing first keeps the skip atom at most once: [ABOVE, SKIP] becomes [ABOVE] when
        // listed and [ABOVE, SKIP] when not.
        std::erase(atoms, skip);
        if (!m_listed)
            atoms.push_back(skip);
        // REPLACE writes the whole list; an empty list leaves the property with zero atoms.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            std::uint32_t(atoms.size()), atoms.data());
    }
    // Flushed so the request goes out now rather than at the next flush.
    xcb_flush(connection);
}

std::optional<bool> TaskbarListing::skipsTaskbar(const QWindow& window)
{
    xcb_connection_t* connection = X11Display::gui();
    if (!connection || !window.handle())
        return std::nullopt;
    const std::vector<xcb_atom_t> atoms = stateOf(connection, static_cast<xcb_window_t>(window.winId()),
                                                  X11Atoms::intern(connection, "_NET_WM_STATE"));
    const xcb_atom_t skip = X11Atoms::intern(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    // False when the atom is absent; nullopt only for a missing connection or native window.
    return std::find(atoms.begin(), atoms.end(), skip) != atoms.end();
}
