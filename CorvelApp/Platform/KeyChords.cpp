#include "Platform/KeyChords.h"

#include "Platform/XcbReply.h"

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
        xtest = extension && extension->present;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool alive() const { return c && !xcb_connection_has_error(c); }

    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr));
        if (!mapping)
            return 0;
        const int perCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.p);
        const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.p);
        for (int i = 0; perCode > 0 && i < total; ++i) {
            if (syms[i] == keysym)
                return xcb_keycode_t(setup->min_keycode + i / perCode);
        }
        return 0;
    }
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
        if (!code)
            return false;
        codes.push_back(code);
    }
    xcb_connection_t* c = m_x->c;
    const auto key = [c](uint8_t type, xcb_keycode_t code) {
        return xcb_test_fake_input_checked(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (const xcb_keycode_t code : codes)
        key(XCB_KEY_PRESS, code);
    xcb_void_cookie_t last{};
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        last = key(XCB_KEY_RELEASE, *it);
    if (xcb_generic_error_t* error = xcb_request_check(c, last)) {
        std::free(error);
        return false;
    }
    return true;
}
