/*
 * Answers whether the left pointer button is down by asking the X server directly over XCB. A
 * Connection, opened lazily on first use, holds the XCB connection and the root window of the
 * display's chosen screen. leftHeld opens it if needed and then sends one QueryPointer request per
 * call.
 */
#include "Platform/PointerButtons.h"

#include <xcb/xcb.h>

#include <cstdlib>

struct PointerButtons::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    bool tried = false;

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool open()
    {
        // A connection is attempted only once; after a failure, every later call returns false at
        // once without retrying.
        if (tried)
            return c != nullptr;
        tried = true;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        int screen = 0;
        xcb_connection_t* connection = xcb_connect(display, &screen);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Step to the screen number that xcb_connect picked from $DISPLAY (":0.1" gives screen 1);
        // if the server has fewer screens, rem reaches zero and the connection is dropped.
        for (int i = 0; i < screen && roots.rem; ++i)
            xcb_screen_next(&roots);
        if (!roots.rem) {
            xcb_disconnect(connection);
            return false;
        }
        c = connection;
        root = roots.data->root;
        return true;
    }
};

PointerButtons::PointerButtons() : m_x(std::make_unique<Connection>()) {}

PointerButtons::~PointerButtons() = default;

std::optional<bool> PointerButtons::leftHeld()
{
    if (!m_x->open())
        return std::nullopt;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(m_x->c, xcb_query_pointer(m_x->c, m_x->root), nullptr);
    if (!reply)
        return std::nullopt;
    // Button 1 is the left button; the mask holds the buttons that were down when the server
    // answered.
    const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return held;
}
