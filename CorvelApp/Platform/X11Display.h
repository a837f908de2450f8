#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

// A connection of a service's own to an X server: the connection and the
// root window of the screen it names. Without a server `connection` is none
// and `reason` says why, in a sentence for the user.
struct X11Display {
    xcb_connection_t* connection = nullptr; // the caller disconnects it
    xcb_window_t root = 0; // 0 on a server without screens
    int screen = 0;        // the number of the screen whose root this is
    QString reason;

    static X11Display open(const QByteArray& display);
    // The GUI's own connection to the X server; none on another platform.
    static xcb_connection_t* gui();
};

namespace X11Atoms {

// The atom of `name`, made when missing; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t intern(xcb_connection_t* connection, const char* name);

} // namespace X11Atoms
