/*
 * Finds the key code whose keysyms in the server's current keyboard map include the given keysym,
 * asking for the whole keycode range in one request; 0 means no key or no reply.
 */
#include "Platform/XcbKeys.h"

#include "Platform/XcbReply.h"

xcb_keycode_t xcbKeycodeOf(xcb_connection_t* c, xcb_keysym_t keysym)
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
    // The reply lists keysyms_per_keycode entries per key code, so entry i belongs to min_keycode
    // + i / perCode: with min_keycode 8 and 4 per code, a match at i = 10 gives key code 10.
    for (int i = 0; perCode > 0 && i < total; ++i) {
        if (syms[i] == keysym)
            return xcb_keycode_t(setup->min_keycode + i / perCode);
    }
    return 0;
}
