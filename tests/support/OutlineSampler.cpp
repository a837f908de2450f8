/*
 * Measures how a window looks on an X screen with no compositor, over one xcb connection opened at
 * construction. find() walks the window tree from the root for a window with a given title and
 * exact size. sample() grabs the server and reads the window's own pixels (for its alpha), the
 * root's pixels over the window's place, and the bounding shapes of the window and of its frame.
 * It then ungrabs and sorts every pixel into the counts of a Frame: drawn, transparent, frame
 * only, or near black. It also keeps a box around those that should not show as window content.
 */
#include "OutlineSampler.h"

#include <xcb/shape.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// xcb replies are allocated with malloc and must be released with free, so each one is freed on
// every return path.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

// Near black: what a transparent pixel shows without a compositor.
bool black(std::uint32_t bgrx)
{
    // The packed pixel has blue in its low byte, then green, then red. A limit of 24 per channel
    // allows slight tints: 0x00101010 counts as black, 0x00202a20 does not.
    const std::uint32_t b = bgrx & 0xff, g = (bgrx >> 8) & 0xff, r = (bgrx >> 16) & 0xff;
    return r <= 24 && g <= 24 && b <= 24;
}

std::uint32_t pixelAt(const std::uint8_t* data, int width, int x, int y)
{
    std::uint32_t value = 0;
    // Rows are taken as width * 4 bytes apart, and sample() checks the reply's length before
    // calling this.
    std::memcpy(&value, data + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4, 4);
    return value;
}

} // namespace

OutlineSampler::OutlineSampler(const std::string& display) : m_c(xcb_connect(display.c_str(), nullptr))
{
    // When the connection fails, m_ok stays false and find() returns nothing, while the destructor
    // still disconnects the object xcb_connect returned.
    m_ok = !xcb_connection_has_error(m_c);
    if (m_ok)
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

OutlineSampler::~OutlineSampler()
{
    xcb_disconnect(m_c);
}

bool OutlineSampler::named(xcb_window_t window, const std::string& title)
{
    const char utf8[] = "UTF8_STRING";
    const char netName[] = "_NET_WM_NAME";
    // With only_if_exists set, an atom that no client has made comes back as NONE, and that
    // property is skipped below.
    const auto utf8Atom =
        reply(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 1, sizeof utf8 - 1, utf8), nullptr));
    const auto nameAtom =
        reply(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 1, sizeof netName - 1, netName), nullptr));
    // _NET_WM_NAME as UTF8_STRING is tried first, then WM_NAME of any type, and an exact match of
    // either is enough.
    const std::pair<xcb_atom_t, xcb_atom_t> properties[] = {
        {nameAtom ? nameAtom->atom : xcb_atom_t(XCB_ATOM_NONE),
         utf8Atom ? utf8Atom->atom : xcb_atom_t(XCB_ATOM_NONE)},
        {XCB_ATOM_WM_NAME, XCB_ATOM_ANY}};
    for (const auto& [property, type] : properties) {
        if (property == XCB_ATOM_NONE)
            continue;
        // Reads at most 256 units of 4 bytes (1024 bytes), so a longer title is compared cut
        // short.
        const auto value = reply(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, property, type, 0, 256), nullptr));
        if (value && xcb_get_property_value_length(value.get()) > 0 &&
            std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
                        std::size_t(xcb_get_property_value_length(value.get()))) == title)
            return true;
    }
    return false;
}

std::optional<xcb_window_t> OutlineSampler::find(const std::string& title, int width, int height)
{
    if (!m_ok)
        return std::nullopt;
    // A depth-first walk with an explicit stack. The root is never matched, and a named window of
    // the wrong size is passed over while its children are still searched.
    std::vector<xcb_window_t> pending{m_root};
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        if (window != m_root && named(window, title)) {
            const auto geometry = reply(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
            if (geometry && geometry->width == width && geometry->height == height)
                return window;
        }
        const auto tree = reply(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    return std::nullopt;
}

namespace {

// A window's bounding shape as a mask of `w` x `h` (without one, all of it),
// each rectangle moved by (dx, dy).
std::vector<char> shapeMask(xcb_connection_t* c, xcb_shape_get_rectangles_cookie_t cookie, int w, int h,
                            int dx, int dy)
{
    const auto shape = reply(xcb_shape_get_rectangles_reply(c, cookie, nullptr));
    // Without a shape reply every pixel counts as inside; otherwise only the rectangles, clipped
    // to w x h, are set.
    std::vector<char> mask(std::size_t(w) * std::size_t(h), shape ? 0 : 1);
    if (!shape)
        return mask;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(shape.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(shape.get()); ++i) {
        // E.g. a frame rectangle at (0,0) with the window at (10,20) in the frame starts at
        // (-10,-20), clipped to 0.
        const int left = rects[i].x + dx, top = rects[i].y + dy;
        for (int y = std::max(0, top); y < std::min(h, top + rects[i].height); ++y)
            for (int x = std::max(0, left); x < std::min(w, left + rects[i].width); ++x)
                mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
    }
    return mask;
}

} // namespace

OutlineSampler::Frame OutlineSampler::sample(xcb_window_t window, bool keepScreen)
{
    Frame frame;
    // The grab keeps other clients from drawing or moving windows while the geometry, images and
    // shapes are read, so all of them describe one moment.
    xcb_grab_server(m_c);
    // Round trips under the grab with a pause between: the server, idle,
    // puts on the screen what other clients drew before the grab (windows
    // with an alpha channel are drawn off screen and copied when it is idle).
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    const auto attributes =
        reply(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
    const auto geometry = reply(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
    const auto corner = reply(
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr));
    const auto tree = reply(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    // An unmapped window, a missing reply, or a window reaching past the screen's edges returns an
    // empty Frame with shown false.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !corner || !tree ||
        corner->dst_x < 0 || corner->dst_y < 0 || corner->dst_x + geometry->width > screen->width_in_pixels ||
        corner->dst_y + geometry->height > screen->height_in_pixels) {
        // Every return must ungrab first, or the server stays frozen for every other client.
        xcb_ungrab_server(m_c);
        xcb_flush(m_c);
        return frame;
    }
    const int w = geometry->width, h = geometry->height;
    // A window manager's frame around the window, if there is one.
    const xcb_window_t parent = tree->parent;
    const bool framed = parent != m_root && parent != XCB_WINDOW_NONE;
    // All four requests are sent before any reply is awaited, so they are answered together while
    // the grab holds.
    const auto own =
        xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(w), std::uint16_t(h), ~0u);
    const auto shown = xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, corner->dst_x, corner->dst_y,
                                     std::uint16_t(w), std::uint16_t(h), ~0u);
    const auto ownShape = xcb_shape_get_rectangles(m_c, window, XCB_SHAPE_SK_BOUNDING);
    // Without a frame the window's own shape is read again; it is unused, because frameOnly needs
    // framed.
    const auto frameShape = xcb_shape_get_rectangles(m_c, framed ? parent : window, XCB_SHAPE_SK_BOUNDING);
    const auto ownImage = reply(xcb_get_image_reply(m_c, own, nullptr));
    const auto shownImage = reply(xcb_get_image_reply(m_c, shown, nullptr));
    const std::vector<char> inShape = shapeMask(m_c, ownShape, w, h, 0, 0);
    // The frame's shape is in its own coordinates; the window sits at (x, y) in it.
    const std::vector<char> inFrame = shapeMask(m_c, frameShape, w, h, -geometry->x, -geometry->y);
    xcb_ungrab_server(m_c);
    xcb_flush(m_c);

    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    // A reply shorter than w * h * 4 bytes, e.g. from pixels narrower than 4 bytes, gives an empty
    // Frame.
    if (!ownImage || !shownImage || std::size_t(xcb_get_image_data_length(ownImage.get())) < bytes ||
        std::size_t(xcb_get_image_data_length(shownImage.get())) < bytes)
        return frame;

    // Only a 32-bit-deep window has alpha; any other window counts as fully opaque (255).
    const bool hasAlpha = geometry->depth == 32;
    const std::uint8_t* ownData = xcb_get_image_data(ownImage.get());
    const std::uint8_t* shownData = xcb_get_image_data(shownImage.get());
    frame.shown = true;
    frame.width = w;
    frame.height = h;
    // left and top start at the far edge, so the first pixel that qualifies pulls them in.
    frame.left = w;
    frame.top = h;
    if (keepScreen)
        frame.screen.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
            const std::uint32_t onScreen = pixelAt(shownData, w, x, y);
            if (keepScreen)
                frame.screen[at] = 0xff000000u | onScreen;
            const int alpha = hasAlpha ? int(pixelAt(ownData, w, x, y) >> 24) : 255;
            const bool inside = inShape[at] != 0;
            // Outside the window's own shape but inside its frame's: decoration pixels.
            const bool frameOnly = framed && !inside && inFrame[at] != 0;
            const bool transparent = inside && alpha == 0;
            if (inside && alpha > 0)
                ++frame.drawn;
            frame.transparentShown += transparent;
            frame.frameShown += frameOnly;
            const bool blackHere = black(onScreen);
            // Black outside the shape or where fully transparent counts as blackOutside. Black
            // where alpha is 1 to 127 counts as faint, e.g. alpha 60 over a black background.
            if (blackHere && (!inside || alpha == 0))
                ++frame.blackOutside;
            else if (blackHere && alpha < 128)
                ++frame.faint;
            // The box covers every pixel that should not show as window content: transparent
            // pixels, frame pixels, or black where nothing is drawn.
            if (transparent || frameOnly || (blackHere && (!inside || alpha == 0))) {
                frame.left = std::min(frame.left, x);
                frame.top = std::min(frame.top, y);
                frame.right = std::max(frame.right, x);
                frame.bottom = std::max(frame.bottom, y);
            }
        }
    }
    return frame;
}
