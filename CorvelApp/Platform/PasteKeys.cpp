#include "Platform/PasteKeys.h"
#include "Platform/XcbKeys.h"
#include "Platform/XcbReply.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr xcb_keysym_t keysymV = 0x0076;
constexpr xcb_keysym_t keysymControlL = 0xffe3;
constexpr xcb_keysym_t keysymShiftL = 0xffe1;

template <typename T> using Reply = XcbReply<T>;

} // namespace

struct X11PasteKeys::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    bool xtest = false;

    Connection()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            return;
        }
        c = connection;
        root = screens.data->root;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
        xtest = extension && extension->present;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    bool alive() const { return c && !xcb_connection_has_error(c); }

    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    xcb_window_t front()
    {
        if (const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW"); active != XCB_NONE) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr));
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply.p) >= 4) {
                const xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply.p));
                if (window != XCB_NONE)
                    return window;
            }
        }
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        // 0 is None and 1 PointerRoot: no window of its own.
        if (focus && focus->focus > 1)
            return focus->focus;
        return XCB_NONE;
    }

    // WM_CLASS of the window or of the nearest ancestor that has one.
    std::pair<QString, QString> windowClass(xcb_window_t window)
    {
        for (int depth = 0; window != XCB_NONE && window != root && depth < 16; ++depth) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
            if (reply && reply->format == 8) {
                const int length = xcb_get_property_value_length(reply.p);
                const char* bytes = static_cast<const char*>(xcb_get_property_value(reply.p));
                if (length > 0) {
                    const QByteArray all(bytes, length);
                    const QList<QByteArray> parts = all.split('\0');
                    const QString instance =
                        parts.size() > 0 ? QString::fromLocal8Bit(parts.at(0)) : QString();
                    const QString cls = parts.size() > 1 ? QString::fromLocal8Bit(parts.at(1)) : QString();
                    return {instance, cls};
                }
            }
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree)
                break;
            window = tree->parent;
        }
        return {};
    }

    xcb_keycode_t keycode(xcb_keysym_t keysym) { return xcbKeycodeOf(c, keysym); }
};

X11PasteKeys::X11PasteKeys(QObject* parent) : PasteKeys(parent), m_x(std::make_unique<Connection>()) {}

X11PasteKeys::~X11PasteKeys() = default;

bool X11PasteKeys::available() const
{
    return m_x->alive() && m_x->xtest;
}

std::pair<QString, QString> X11PasteKeys::frontClass()
{
    if (!m_x->alive())
        return {};
    return m_x->windowClass(m_x->front());
}

std::optional<QString> X11PasteKeys::frontApplication()
{
    const auto [instance, cls] = frontClass();
    const QString name = PasteKeyRules::applicationName(instance, cls);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool X11PasteKeys::paste()
{
    if (!available())
        return false;
    const auto [instance, cls] = frontClass();
    const bool terminal = PasteKeyRules::isTerminal(instance, cls);
    const xcb_keycode_t control = m_x->keycode(keysymControlL);
    const xcb_keycode_t shift = m_x->keycode(keysymShiftL);
    const xcb_keycode_t v = m_x->keycode(keysymV);
    if (!control || !v || (terminal && !shift))
        return false;
    xcb_connection_t* c = m_x->c;
    const auto key = [c](uint8_t type, xcb_keycode_t code) {
        return xcb_test_fake_input_checked(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    xcb_void_cookie_t last = key(XCB_KEY_PRESS, control);
    if (terminal)
        last = key(XCB_KEY_PRESS, shift);
    key(XCB_KEY_PRESS, v);
    key(XCB_KEY_RELEASE, v);
    if (terminal)
        key(XCB_KEY_RELEASE, shift);
    last = key(XCB_KEY_RELEASE, control);
    xcb_generic_error_t* error = xcb_request_check(c, last);
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

bool PasteKeyRules::isTerminal(const QString& instance, const QString& windowClass)
{
    static const QStringList terminals{
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("st-256color"),
        QStringLiteral("foot"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("ptyxis"),
        QStringLiteral("blackbox"),
    };
    for (const QString& name : {instance.toLower(), windowClass.toLower()}) {
        if (!name.isEmpty() && terminals.contains(name))
            return true;
    }
    return false;
}

QString PasteKeyRules::applicationName(const QString& instance, const QString& windowClass)
{
    return windowClass.isEmpty() ? instance : windowClass;
}
