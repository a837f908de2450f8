/*
 * Drives an X display for tests over the one connection made in the constructor. It fakes pointer,
 * wheel and keyboard input through XTest, sends window manager requests as client messages, and
 * reads back focus, geometry, stacking order, shapes and screen pixels. Requests that need a reply
 * block until it arrives. Input and configuration requests are flushed at once, so they reach the
 * server before the test checks anything. Waiting methods poll with short sleeps until the shared
 * patience has passed. clicksReceived counts the button presses that the coverTop window has
 * selected.
 */
#include "XClient.h"

#include "Patience.h"

#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace corvel::test {

using namespace std::chrono_literals;

// Holds an xcb reply and releases it with std::free on every return path, since xcb allocates
// replies with malloc.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

XClient::XClient(const std::string& display) : m_c(xcb_connect(display.c_str(), nullptr))
{
    // The first screen's root is the target of every pointer motion, image read, root tree query
    // and root message below.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

XClient::~XClient()
{
    xcb_disconnect(m_c);
}

void XClient::moveTo(int x, int y)
{
    // Motion with detail 0 is absolute, to (x, y) on the root; the coordinates are cut to 16 bits.
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
    xcb_flush(m_c);
}

void XClient::click()
{
    // With no window and zero coordinates, the button events land wherever the pointer already is.
    // Press and release go out in one flush with no pause between them.
    xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void XClient::press()
{
    xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void XClient::release()
{
    xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void XClient::wheel(int clicks)
{
    // X gives the wheel as buttons 4 (up) and 5 (down).
    const uint8_t button = clicks > 0 ? 5 : 4;
    // Each notch is its own press and release pair. Zero clicks sends nothing but still flushes.
    for (int i = 0; i < std::abs(clicks); ++i) {
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(m_c);
}

// Reads the whole keyboard map once, then searches every keycode's level 0 before any level 1. A
// key that gives the keysym without Shift therefore wins over one that needs Shift.
std::pair<uint8_t, bool> XClient::keycodeOf(xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    // The map has one row per keycode. For example, keycodes 8 to 255 give 248 rows of
    // keysyms_per_keycode symbols each.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Owned<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)),
                                       nullptr),
        &std::free);
    if (!map || map->keysyms_per_keycode < 1)
        return {0, false};
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int level = 0; level < 2; ++level) {
        for (int i = 0; i < count; ++i) {
            const xcb_keysym_t plain = syms[i * perCode];
            xcb_keysym_t sym = level < perCode ? syms[i * perCode + level] : XCB_NO_SYMBOL;
            // A letter whose shifted level is empty gives its capital there, as X defines it.
            if (level == 1 && sym == XCB_NO_SYMBOL && plain >= 'a' && plain <= 'z')
                sym = plain - 'a' + 'A';
            // Row i belongs to keycode min_keycode + i, so the offset is added back.
            if (sym == keysym)
                return {uint8_t(setup->min_keycode + i), level == 1};
        }
    }
    return {0, false};
}

bool XClient::key(xcb_keysym_t keysym)
{
    const auto [code, shifted] = keycodeOf(keysym);
    // Code 0 means no key gives the keysym, and nothing is sent.
    if (code == 0)
        return false;
    const uint8_t shift = shifted ? keycodeOf(0xffe1).first : 0; // Shift_L
    // Shift goes down before the key and comes up after it, so the server sees the key on its
    // shifted level.
    if (shifted)
        xcb_test_fake_input(m_c, XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (shifted)
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
    // A typing hand's pace, so that no key overtakes the one before.
    std::this_thread::sleep_for(15ms);
    return true;
}

bool XClient::type(const std::string& text)
{
    // Printable ASCII codes equal their keysyms, so each byte maps straight across, and '\n'
    // becomes Return. Characters before the first one that no key gives have already been typed.
    for (const char c : text)
        if (!key(c == '\n' ? 0xff0d : xcb_keysym_t(static_cast<unsigned char>(c))))
            return false;
    return true;
}

void XClient::typeLine(const std::string& text)
{
    // Unlike type, a character with no key is skipped silently, and '\n' is not turned into
    // Return.
    for (const char c : text)
        key(xcb_keysym_t(static_cast<unsigned char>(c)));
    key(0xff0d); // Return
}

void XClient::controlEnd()
{
    // Control is held across key(), which flushes and sleeps itself, so End reaches the server
    // while Control is down.
    const uint8_t control = keycodeOf(0xffe3).first; // Control_L
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    key(0xff57); // End
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

xcb_window_t XClient::focusWindow()
{
    Owned<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr), &std::free);
    // Gives 0 for no reply, for the root, and for the special values None and PointerRoot, which
    // are not above XCB_INPUT_FOCUS_POINTER_ROOT.
    if (!focus || focus->focus == m_root || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return focus->focus;
}

bool XClient::clickToFocus()
{
    // Only a move to a different real window counts. If the focus was already on the window under
    // the pointer, this returns false.
    const xcb_window_t before = focusWindow();
    click();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool moved = false;
    while (!moved) {
        const xcb_window_t now = focusWindow();
        moved = now != 0 && now != before;
        if (moved || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(20ms);
    }
    // The toolkit sends keys only to the window it has seen focused, which
    // it learns from the server a moment after the move; nothing tells the
    // test when, so it leaves the app that moment.
    std::this_thread::sleep_for(500ms);
    return moved;
}

void XClient::clickAt(int x, int y)
{
    clickAt(QPoint(x, y));
}

void XClient::clickAt(const QPoint& at)
{
    moveTo(at.x(), at.y());
    // The pause lets the motion be handled before the click, so the button lands at the new
    // position.
    std::this_thread::sleep_for(100ms);
    click();
}

void XClient::coverTop(int width)
{
    m_window = xcb_generate_id(m_c);
    // The values follow the mask bit order: override-redirect true, then the event mask.
    // Override-redirect keeps the window manager from framing or moving the window, and selecting
    // button presses feeds clicksReceived.
    const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, uint16_t(width), 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(m_c, m_window);
    // Below every other window, so the panel stays above it.
    const uint32_t below = XCB_STACK_MODE_BELOW;
    // The restack comes after the map. With no sibling given, BELOW puts the window at the bottom
    // of the root's stack.
    xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(m_c);
}

int XClient::clicksReceived()
{
    // Drains every queued event without blocking and throws away all but button presses. The count
    // keeps adding up across calls in m_clicks.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
            ++m_clicks;
        std::free(event);
    }
    return m_clicks;
}

void XClient::activate(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    // Source indication 2 marks a pager's request. The message goes to the root with the
    // substructure masks so that the window manager receives it.
    message.data.data32[0] = 2;
    xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_c);
}

void XClient::close(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask delivers the event to the client that created the destination window,
    // just as a window manager's close does.
    xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_c);
}

void XClient::place(xcb_window_t window, const QRect& rect)
{
    // The values follow the mask bit order x, y, width, height. A window manager may change or
    // refuse the request.
    const uint32_t values[] = {uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                               uint32_t(rect.height())};
    xcb_configure_window(m_c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(m_c);
}

bool XClient::viewable(xcb_window_t window)
{
    Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr), &std::free);
    // VIEWABLE needs the window and all its ancestors mapped, not just the window itself.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XClient::panelActiveAt(int x, int y)
{
    Owned<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    // The root's _NET_ACTIVE_WINDOW is one 32-bit window id; fewer than 4 bytes means it is unset.
    if (!property || xcb_get_property_value_length(property.get()) < 4)
        return false;
    const xcb_window_t active = *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
    const std::optional<QRect> place = placeOf(active);
    // The top edge above 10 is what marks the active window as the panel.
    return place && place->y() < 10 && place->contains(x, y);
}

XClient::Rgb XClient::pixel(int x, int y)
{
    Owned<xcb_get_image_reply_t> image(
        xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y), 1, 1, ~0u),
            nullptr),
        &std::free);
    // Reads one pixel of the root as a Z pixmap, taking the first three bytes as blue, green, red.
    // A failed read gives black.
    if (!image || xcb_get_image_data_length(image.get()) < 3)
        return {};
    const uint8_t* bgr = xcb_get_image_data(image.get());
    return {bgr[2], bgr[1], bgr[0]};
}

std::optional<QRect> XClient::placeOf(xcb_window_t window)
{
    Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr), &std::free);
    Owned<xcb_translate_coordinates_reply_t> corner(
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr),
        &std::free);
    if (!geometry || !corner)
        return std::nullopt;
    // The geometry gives the inner size, border excluded. Translating the window's origin to the
    // root gives its screen position, which for a framed window differs from geometry's
    // parent-relative x and y.
    return QRect(corner->dst_x, corner->dst_y, geometry->width, geometry->height);
}

bool XClient::managed(xcb_window_t window)
{
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr), &std::free);
    // A window directly on the root is unmanaged, and so is the root itself, which has no parent.
    return tree && tree->parent != m_root && tree->parent != XCB_NONE;
}

std::vector<XClient::Layer> XClient::layersAt(int x, int y)
{
    std::vector<Layer> layers;
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr),
                                       &std::free);
    if (!tree)
        return layers;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // The tree lists the children bottom first.
    for (int i = xcb_query_tree_children_length(tree.get()); i-- > 0;) {
        const xcb_window_t window = children[i];
        Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr),
            &std::free);
        Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr), &std::free);
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // The box includes the border on both sides. For example, x 10, width 100 and border 2
        // cover columns 10 to 113.
        const int outer = 2 * geometry->border_width;
        if (x < geometry->x || y < geometry->y || x >= geometry->x + geometry->width + outer ||
            y >= geometry->y + geometry->height + outer)
            continue;
        // Shapes are given from the window's origin, inside its border.
        const int px = x - geometry->x - geometry->border_width;
        const int py = y - geometry->y - geometry->border_width;
        // A press goes to the window only where both its bounding shape and its input shape hold
        // the point.
        layers.push_back({window, shapeHolds(window, XCB_SHAPE_SK_BOUNDING, px, py) &&
                                      shapeHolds(window, XCB_SHAPE_SK_INPUT, px, py)});
    }
    return layers;
}

bool XClient::waitUntilTopTakesPressesAt(int x, int y)
{
    const auto takes = [&] {
        const std::vector<Layer> layers = layersAt(x, y);
        // The highest window at the point must take input. If it is a frame, its viewable child
        // under the point must take input too.
        if (layers.empty() || !layers.front().takesInput)
            return false;
        // A frame's input shape is a copy of its client's; the press goes
        // into the client only where the client's own holds the point too.
        Owned<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, layers.front().window), nullptr), &std::free);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()); i-- > 0;) {
            // The children are also walked highest first, and the first child containing the point
            // decides.
            const std::optional<QRect> place = placeOf(children[i]);
            if (!place || !place->contains(x, y) || !viewable(children[i]))
                continue;
            return shapeHolds(children[i], XCB_SHAPE_SK_BOUNDING, x - place->x(), y - place->y()) &&
                   shapeHolds(children[i], XCB_SHAPE_SK_INPUT, x - place->x(), y - place->y());
        }
        // A highest window with no children counts as taking the press. One whose children all
        // miss the point does not.
        return xcb_query_tree_children_length(tree.get()) == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Checks every 20 ms and gives up once the patience is spent.
    while (!takes()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

XClient::Picture XClient::picture(const QRect& area)
{
    Picture picture{area, {}};
    Owned<xcb_get_image_reply_t> image(
        xcb_get_image_reply(m_c,
                            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()),
                                          ~0u),
                            nullptr),
        &std::free);
    // Expects 4 bytes per pixel. For example, a 100×20 area needs 8000 bytes; a shorter reply
    // leaves colours empty.
    if (!image || xcb_get_image_data_length(image.get()) < area.width() * area.height() * 4)
        return picture;
    const uint8_t* pixels = xcb_get_image_data(image.get());
    picture.colours.reserve(std::size_t(area.width() * area.height()));
    for (int i = 0; i < area.width() * area.height(); ++i)
        picture.colours.push_back({pixels[i * 4 + 2], pixels[i * 4 + 1], pixels[i * 4]});
    return picture;
}

std::optional<QPoint> XClient::whiteCapsule(const QRect& area, int run)
{
    const Picture shot = picture(area);
    if (shot.colours.empty())
        return std::nullopt;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int length = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const Rgb c = shot.at(x, y);
            // Rows are scanned top down and left to right. The run starts over at any pixel that
            // is not above 245 in all three channels.
            length = c.red > 245 && c.green > 245 && c.blue > 245 ? length + 1 : 0;
            if (length >= run)
                return QPoint(x - run / 2, y + 20);
        }
    }
    return std::nullopt;
}

// An unshaped window answers with its whole box, border included.
bool XClient::shapeHolds(xcb_window_t window, xcb_shape_sk_t kind, int x, int y)
{
    Owned<xcb_shape_get_rectangles_reply_t> shape(
        xcb_shape_get_rectangles_reply(m_c, xcb_shape_get_rectangles(m_c, window, kind), nullptr),
        &std::free);
    // No reply, such as when the shape extension is absent, counts as the point not being held.
    if (!shape)
        return false;
    const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(shape.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(shape.get()); ++i) {
        const xcb_rectangle_t& r = rectangles[i];
        // The rectangles are relative to the window's origin; a point inside any one of them is
        // held.
        if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height)
            return true;
    }
    return false;
}

xcb_atom_t XClient::atom(const char* name)
{
    // The same lookup as the standalone window's, made on this client's connection; unknown names
    // are created.
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace corvel::test
