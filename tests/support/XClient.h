#pragma once

#include <QPoint>
#include <QRect>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvel::test {

// A plain X client of the test on an X server's display: the pointer moved
// and clicked through XTest as a user's hand would, what the window manager
// shows, and a window of its own that records clicks.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    void moveTo(int x, int y);
    void click();
    // The primary button held down and let go, apart: a drag's two ends.
    void press();
    void release();
    // Turns the wheel by `clicks` notches, down (towards the end of a page) when positive.
    void wheel(int clicks);
    // Presses and releases the key that gives `keysym`, with Shift held when
    // the keyboard has it on the shifted level; false when no key gives it.
    bool key(xcb_keysym_t keysym);
    // Types ASCII text key by key, a line break as Return; false at the first
    // character no key gives.
    bool type(const std::string& text);
    // Lower-case letters and spaces, then Return.
    void typeLine(const std::string& text);
    // Control+End: the caret to the end of a text area.
    void controlEnd();
    // The window that has the keyboard; 0 when none (or the root, or the pointer's).
    xcb_window_t focusWindow();
    // A click that hands the keyboard to the window under the pointer (keys
    // typed before the window manager has moved the focus would go elsewhere);
    // whether the focus moved.
    bool clickToFocus();
    // Moves there, lets the move land, then clicks.
    void clickAt(const QPoint& at);
    void clickAt(int x, int y);

    // An override-redirect window covering the top of the screen, under the panel.
    void coverTop(int width);
    xcb_window_t cover() const { return m_window; }
    // Button presses the cover window has received so far.
    int clicksReceived();

    // Asks the window manager to activate `window`, as a pager does.
    void activate(xcb_window_t window);
    // What the window manager's close button does: WM_DELETE_WINDOW.
    void close(xcb_window_t window);
    // Asks the window manager to move and resize the window, as a user's drag would.
    void place(xcb_window_t window, const QRect& rect);

    bool viewable(xcb_window_t window);
    // The window manager's active window holds (x, y) and starts at the top of the screen (the panel).
    bool panelActiveAt(int x, int y);
    // The window's inside on the screen.
    std::optional<QRect> placeOf(xcb_window_t window);
    // The window manager has taken the window in: it sits in a frame, not on
    // the root. Before that its place is where the app asked, not where it shows.
    bool managed(xcb_window_t window);

    // A top-level window whose box holds a point, and whether a press there
    // would go to it.
    struct Layer {
        xcb_window_t window;
        bool takesInput;
    };
    // The top-level windows at (x, y), the highest first. A press goes to the
    // first whose shape and input shape hold the point; a window manager's
    // frame counts with the shapes it has copied from its client so far.
    std::vector<Layer> layersAt(int x, int y);
    // Waits until a press at (x, y) would go to the highest window there
    // and, when the window manager framed it, into the client inside: the
    // panel, which stays above the rest, takes presses at that point with
    // the shapes the X server has for it and its frame. Whether it came to
    // that within the patience.
    bool waitUntilTopTakesPressesAt(int x, int y);

    struct Rgb {
        int red = 0;
        int green = 0;
        int blue = 0;
    };
    // The colour on screen at (x, y).
    Rgb pixel(int x, int y);

    // The screen's colours in `area`, read in one request: a scan pixel by
    // pixel takes one round trip each, too slow on a loaded machine.
    struct Picture {
        QRect area;
        std::vector<Rgb> colours; // row by row; empty when unreadable
        Rgb at(int x, int y) const
        {
            return colours.empty() ? Rgb{} : colours[std::size_t((y - area.y()) * area.width() + (x - area.x()))];
        }
    };
    Picture picture(const QRect& area);

    // The middle of the first white capsule in `area` of the screen: the
    // first row with a run of at least `run` white pixels, 20 pixels down.
    std::optional<QPoint> whiteCapsule(const QRect& area, int run);

private:
    // The keycode that gives `keysym`, and whether on the shifted level; 0 when none.
    std::pair<uint8_t, bool> keycodeOf(xcb_keysym_t keysym);
    bool shapeHolds(xcb_window_t window, xcb_shape_sk_t kind, int x, int y);
    xcb_atom_t atom(const char* name);

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    int m_clicks = 0;
};

} // namespace corvel::test
