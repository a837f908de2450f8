#pragma once

#include "XvfbSession.h"

#include <QByteArray>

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

} // namespace X11TestServer
