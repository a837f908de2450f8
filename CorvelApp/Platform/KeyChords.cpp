/*
 * Sends key chords through XTest on a private XCB connection opened from $DISPLAY at construction.
 * Each keysym is looked up as a keycode of the current keyboard, then all keys are pressed in
 * order and released in reverse. Only the last release is checked for an error.
 */
#include "Platform/KeyChords.h"

#include "Platform/XcbKeys.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

struct X11KeyChords::Connection {
    xcb_connection_t* c = nullptr;
    bool xtest = false;

    Connection()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        c = connection;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
        // Records whether the server offers XTest; without it, available() is false and send()
        // sends nothing.
        xtest = extension && extension->present;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool alive() const { return c && !xcb_connection_has_error(c); }

    xcb_keycode_t keycode(xcb_keysym_t keysym) { return xcbKeycodeOf(c, keysym); }
};

X11KeyChords::X11KeyChords(QObject* parent) : KeyChords(parent), m_x(std::make_unique<Connection>()) {}

X11KeyChords::~X11KeyChords() = default;

bool X11KeyChords::available() const
{
    return m_x->alive() && m_x->xtest;
}

bool X11KeyChords::send(const QList<quint32>& keysyms)
{
    if (!available() || keysyms.isEmpty())
        return false;
    QList<xcb_keycode_t> codes;
    for (const quint32 keysym : keysyms) {
        const xcb_keycode_t code = m_x->keycode(keysym);
        // A keysym the layout lacks stops the call before any key goes out, so no chord is ever
        // pressed halfway.
        if (!code)
            return false;
        codes.push_back(code);
    }
    xcb_connection_t* c = m_x->c;
    const auto key = [c](uint8_t type, xcb_keycode_t code) {
        // Every press and release is sent as a checked request, but only the cookie of the final
        // release is waited on below.
        return xcb_test_fake_input_checked(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (const xcb_keycode_t code : codes)
        key(XCB_KEY_PRESS, code);
    xcb_void_cookie_t last{};
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        last = key(XCB_KEY_RELEASE, *it);
    // xcb_request_check flushes the queue and waits for the server to handle that release; the
    // returned error belongs to the caller and is freed here.
    if (xcb_generic_error_t* error = xcb_request_check(c, last)) {
        std::free(error);
        return false;
    }
    return true;
}
