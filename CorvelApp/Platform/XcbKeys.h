#pragma once

#include <xcb/xcb.h>

// The key code that types `keysym` in the X server's keyboard map as it is
// now; 0 when no key does.
xcb_keycode_t xcbKeycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym);
