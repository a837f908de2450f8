/*
 * Opens an X connection of its own and interns atoms for the platform services, separately from
 * the connection the GUI holds. open() turns the DISPLAY value into a connection plus the root
 * window of the screen it names, or a user-facing reason when there is none. gui() hands back Qt's
 * own xcb connection instead, only on the xcb platform.
 */
#include "Platform/X11Display.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

xcb_connection_t* X11Display::gui()
{
    // Qt's connection exists only when the application runs on the xcb platform plugin; elsewhere
    // there is nothing to return.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

X11Display X11Display::open(const QByteArray& display)
{
    X11Display result;
    if (display.isEmpty()) {
        result.reason = QStringLiteral("There is no X server (DISPLAY is not set).");
        return result;
    }
    // Connected without naming the screen, which xcb would refuse on a server
    // that has none (a display-power reader needs no screen).
    char* host = nullptr;
    int displayNumber = 0;
    int screenNumber = 0;
    // The screen number is taken from the display name. If the name cannot be parsed, the first
    // screen is used.
    if (xcb_parse_display(display.constData(), &host, &displayNumber, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    // A null screen pointer connects without asking xcb to check the screen.
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        result.reason =
            QStringLiteral("The X server %1 cannot be reached.").arg(QString::fromLocal8Bit(display));
        xcb_disconnect(connection);
        return result;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The walk stops on the last screen the server has. For ":1.2" on a two-screen server, the
    // first step moves to screen 1 and then rem is 1, so screen 1's root is used.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i) {
        xcb_screen_next(&screens);
        ++result.screen;
    }
    if (screens.rem > 0)
        result.root = screens.data->root;
    result.connection = connection;
    return result;
}

xcb_atom_t X11Atoms::intern(xcb_connection_t* connection, const char* name)
{
    // Passing 0 as only_if_exists makes the server create the atom when it does not exist yet.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
