#pragma once

#include "XvfbSession.h"

#include <QByteArray>

#include <string>
#include <vector>

// The private X server the X11 tests of this folder share (Xvfb with openbox,
// started by their main before the application object), and the private
// session bus their process uses.
namespace X11TestServer {

// Null when Xvfb could not start.
const XvfbSession* session();
// The display name (":N") of the shared server; empty without one.
QByteArray display();
// The address of the private session bus; empty when dbus-daemon could not start.
QByteArray busAddress();

// A display an X11 layer cannot use, and words its reason must hold.
struct UnusableDisplay {
    std::string name;
    QByteArray display;
    const char* reason;
};
// What every X11 layer meets through its shared connection: no DISPLAY at
// all, and a display where no server answers. A layer's test adds its own.
inline std::vector<UnusableDisplay> unusableDisplays()
{
    return {
        {"no display", QByteArray(), "DISPLAY is not set"},
        {"no server there", QByteArrayLiteral(":4093"), "cannot be reached"},
    };
}

} // namespace X11TestServer
