// A small X client for window tests: one top-level window with the WM_CLASS,
// process id, window type and application id the options give. It reports on
// standard output, one line each: "WINDOW <id>" once mapped, "ICONIC" and
// "NORMAL" as its WM_STATE changes, and "DELETE" when the window manager asks
// it to close (WM_DELETE_WINDOW); with --close-on-delete it then exits 0,
// otherwise it refuses and stays.
//
//   x11-test-window [--class C] [--instance I] [--title T]
//                   [--type normal|dialog|dock] [--no-pid] [--gtk-id ID]
//                   [--close-on-delete]
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Looks up an atom by name and creates it if the server has none yet, since only_if_exists is 0.
// Each call blocks for one round trip, and a failed reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Flushes after every line so that a test reading the pipe sees each report at once, not when the
// buffer fills or the process ends.
void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string className = "TestWindow";
    std::string instance = "test-window";
    std::string title = "Test window";
    std::string type = "normal";
    std::string gtkID;
    bool pid = true;
    bool closeOnDelete = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as the option's value. An option given last with no value
        // gets an empty string, and unknown arguments are skipped.
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--class")
            className = next();
        else if (arg == "--instance")
            instance = next();
        else if (arg == "--title")
            title = next();
        else if (arg == "--type")
            type = next();
        else if (arg == "--gtk-id")
            gtkID = next();
        else if (arg == "--no-pid")
            pid = false;
        else if (arg == "--close-on-delete")
            closeOnDelete = true;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // A failed connection shows up as an error state on the returned object rather than as null.
    // Exit code 2 keeps this apart from the normal exit 0.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 2;
    }
    // Only the first screen is used, and the window is a direct child of its root.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
    // The values follow the order of the mask bits: background pixel, then event mask. Selecting
    // property changes is what brings the WM_STATE notifications read in the loop below.
    const uint32_t values[] = {screen->white_pixel,
                               XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 240, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);

    const xcb_atom_t wmProtocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t wmDelete = atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");

    // WM_CLASS holds two NUL-terminated strings, instance first and then class. With the defaults
    // it is "test-window\0TestWindow\0", and the final NUL is counted in the length.
    const std::string wmClass = instance + '\0' + className + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"), utf8, 8, uint32_t(title.size()),
                        title.data());
    // Listing WM_DELETE_WINDOW in WM_PROTOCOLS makes the window manager ask by client message when
    // closing, which the loop below answers.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wmProtocols, XCB_ATOM_ATOM, 32, 1, &wmDelete);
    if (pid) {
        const uint32_t self = uint32_t(::getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &self);
    }
    // Any --type other than "dock" or "dialog" falls back to NORMAL.
    const std::string typeName = "_NET_WM_WINDOW_TYPE_" + std::string(type == "dock"     ? "DOCK"
                                                                      : type == "dialog" ? "DIALOG"
                                                                                         : "NORMAL");
    const xcb_atom_t typeAtom = atom(c, typeName.c_str());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &typeAtom);
    if (!gtkID.empty())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_GTK_APPLICATION_ID"), utf8, 8,
                            uint32_t(gtkID.size()), gtkID.data());
    // Every property is set before the map request, so the window manager has them all when it
    // takes the window in.
    xcb_map_window(c, window);
    xcb_flush(c);
    // The id is printed only after the flush, so the map request has left for the server before a
    // test starts looking for the window.
    say("WINDOW " + std::to_string(window));

    uint32_t lastState = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events another client sent with SendEvent. Masking it lets the
        // WM_DELETE_WINDOW client message match XCB_CLIENT_MESSAGE.
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->atom == wmState) {
                xcb_get_property_reply_t* reply = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, window, wmState, wmState, 0, 2), nullptr);
                uint32_t state = 0;
                if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
                    state = *static_cast<uint32_t*>(xcb_get_property_value(reply));
                std::free(reply);
                // Only changes into normal or iconic are reported. Any other state, such as 0 when
                // WM_STATE is gone, still updates lastState, so a later return to normal prints
                // NORMAL again.
                if (state != lastState && (state == 1 || state == 3))
                    say(state == 3 ? "ICONIC" : "NORMAL");
                lastState = state;
            }
        } else if (kind == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // Reacts only to a WM_PROTOCOLS message whose first word is WM_DELETE_WINDOW.
            if (message->type == wmProtocols && message->data.data32[0] == wmDelete) {
                say("DELETE");
                // Without --close-on-delete the request is only reported, and the window stays
                // mapped.
                if (closeOnDelete) {
                    std::free(event);
                    xcb_disconnect(c);
                    return 0;
                }
            }
        }
        std::free(event);
    }
    // Reached when xcb_wait_for_event returns null because the connection has broken; the process
    // still exits 0.
    xcb_disconnect(c);
    return 0;
}
