#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Looks at a shaped, transparent window on an X screen without a compositor
// as a user would see it, one frame at a time: every pixel shown black where
// the window draws nothing (fully transparent there, or outside its own shape
// so that its window manager's frame shows) is a fault, since such pixels
// would show what lies below with a compositor. The root window should have
// a colour of its own (not black) for the count to mean anything.
class OutlineSampler {
public:
    struct Frame {
        bool shown = false; // the window was viewable and read whole
        // On the screen: black pixels where the window draws nothing.
        int blackOutside = 0;
        // In the server's state, which the screen shows once the server has
        // copied it there: pixels inside the window's shape that it leaves
        // fully transparent, and pixels where its window manager's frame
        // reaches beyond the window's shape (the frame's own background).
        int transparentShown = 0;
        int frameShown = 0;
        int faint = 0; // black pixels on the screen where it draws less than half opaque (edges)
        int drawn = 0; // pixels the window draws (any opacity)
        int faults() const { return transparentShown + frameShown; }
        // The box of the faulty pixels (either kind), relative to the window.
        int left = 0, top = 0, right = -1, bottom = -1;
        // The screen's pixels under the window (0xAARRGGBB, opaque), row by row.
        std::vector<std::uint32_t> screen;
        int width = 0, height = 0;
    };

    explicit OutlineSampler(const std::string& display);
    ~OutlineSampler();
    OutlineSampler(const OutlineSampler&) = delete;
    OutlineSampler& operator=(const OutlineSampler&) = delete;

    bool connected() const { return m_ok; }
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // The top-level window named `title` (its _NET_WM_NAME or WM_NAME) that is
    // `width` x `height`; none when there is none.
    std::optional<xcb_window_t> find(const std::string& title, int width, int height);

    // One consistent look at `window` and the screen under it (the server is
    // grabbed while both are read). `keepScreen` keeps the screen's pixels.
    Frame sample(xcb_window_t window, bool keepScreen = false);

private:
    bool named(xcb_window_t window, const std::string& title);

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};
