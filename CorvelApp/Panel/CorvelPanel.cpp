#include "Panel/CorvelPanel.h"

#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data[i];
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

// The window the window manager reports as active; none when it reports none.
xcb_window_t activeWindow(xcb_connection_t* connection)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, rootOf(connection),
                         X11Atoms::intern(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    xcb_window_t result = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) == sizeof(xcb_window_t))
        result = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return result;
}

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
constexpr std::uint32_t netWmStateAdd = 1;
constexpr std::uint32_t sourceApplication = 1;

} // namespace

CorvelPanel::CorvelPanel(QWindow* parent) : QQuickWindow(parent)
{
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    // On X the input shape lets clicks through (applyInputShape); elsewhere
    // only the flag can.
    if (!x11Connection())
        flags |= Qt::WindowTransparentForInput;
    setFlags(flags);
    setColor(Qt::transparent);
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    resize(panelWidth, panelHeight);
    setMinimumSize(QSize(panelWidth, panelHeight));
    setMaximumSize(QSize(panelWidth, panelHeight));
    setTitle(QStringLiteral("Quelby"));
    if (const std::optional<NotchGeometry> geometry = NotchScreens::preferred())
        placeAt(*geometry);
}

bool CorvelPanel::canShowOnScreen()
{
    return x11Connection() != nullptr;
}

bool CorvelPanel::compositing()
{
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return false;
    // A compositing manager owns the _NET_WM_CM_S<screen> selection (EWMH).
    const xcb_atom_t selection = X11Atoms::intern(connection, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

QString CorvelPanel::unavailableReason()
{
    if (canShowOnScreen())
        return {};
    return QStringLiteral("The panel needs an X server (the display platform is \"%1\").")
        .arg(QGuiApplication::platformName());
}

QRectF CorvelPanel::frameFor(const NotchGeometry& geometry)
{
    return QRectF(geometry.centerX - panelWidth / 2.0, geometry.topY - panelHeight, panelWidth, panelHeight);
}

void CorvelPanel::setFrame(const QRectF& platformFrame, const ScreenSpace& space)
{
    setGeometry(space.toQt(platformFrame).toRect());
}

void CorvelPanel::placeAt(const NotchGeometry& geometry)
{
    setFrame(frameFor(geometry), ScreenSpace::of(QGuiApplication::primaryScreen()));
}

void CorvelPanel::setAllowsKey(bool allows)
{
    if (m_allowsKey == allows)
        return;
    m_allowsKey = allows;
    setFlag(Qt::WindowDoesNotAcceptFocus, !allows);
    Q_EMIT allowsKeyChanged();
}

void CorvelPanel::setIgnoresMouseEvents(bool ignores)
{
    if (m_ignoresMouse == ignores)
        return;
    m_ignoresMouse = ignores;
    // Changing the flags of a shown window on X makes the window manager
    // restyle it, and it flickers; its input shape changes nothing else.
    if (x11Connection())
        applyInputShape();
    else
        setFlag(Qt::WindowTransparentForInput, ignores);
    Q_EMIT ignoresMouseEventsChanged();
}

void CorvelPanel::setShape(const QRegion& shape)
{
    m_shape = shape;
    setMask(shape);
    applyInputShape();
}

void CorvelPanel::applyInputShape()
{
    xcb_connection_t* connection = x11Connection();
    // Before the native window exists the shape is applied when it is made.
    if (!connection || !handle())
        return;
    const xcb_query_extension_reply_t* shapes = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shapes || !shapes->present)
        return;
    const xcb_window_t window = static_cast<xcb_window_t>(winId());
    if (m_ignoresMouse) {
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             window, 0, 0, 0, nullptr);
    } else if (m_shape.isEmpty()) {
        // Back to the default: the whole window.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_PIXMAP_NONE);
    } else {
        // The region is in logical pixels, the window's shape in device pixels.
        const qreal ratio = devicePixelRatio();
        std::vector<xcb_rectangle_t> rectangles;
        for (const QRect& rect : m_shape) {
            const QRect scaled =
                QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
            rectangles.push_back(
                {static_cast<std::int16_t>(scaled.x()), static_cast<std::int16_t>(scaled.y()),
                 static_cast<std::uint16_t>(scaled.width()), static_cast<std::uint16_t>(scaled.height())});
        }
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             window, 0, 0, static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    }
    xcb_flush(connection);
}

void CorvelPanel::orderFrontRegardless()
{
    if (!isVisible())
        show();
    raise();
    applyDesktopHints(true);
}

void CorvelPanel::makeKeyAndOrderFront()
{
    if (!m_allowsKey)
        return;
    if (xcb_connection_t* connection = x11Connection(); connection && !isActive()) {
        const xcb_window_t active = activeWindow(connection);
        if (active != static_cast<xcb_window_t>(winId()))
            m_previousActive = active;
    }
    orderFrontRegardless();
    requestActivate();
}

void CorvelPanel::resignKey()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isActive())
        return;
    if (m_previousActive != XCB_WINDOW_NONE) {
        sendToRoot(connection, m_previousActive, X11Atoms::intern(connection, "_NET_ACTIVE_WINDOW"),
                   {sourceApplication, XCB_CURRENT_TIME, static_cast<std::uint32_t>(winId()), 0, 0});
    } else {
        // Nobody had the keyboard: it follows the pointer again.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
    }
    m_previousActive = XCB_WINDOW_NONE;
    xcb_flush(connection);
}

bool CorvelPanel::event(QEvent* event)
{
    // Hints set between the native window's creation and its mapping are read
    // by the window manager when it first manages the window.
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated) {
        const bool handled = QQuickWindow::event(event);
        applyDesktopHints(false);
        applyInputShape();
        return handled;
    }
    if (event->type() == QEvent::Expose) {
        const bool handled = QQuickWindow::event(event);
        // A window manager that copies the input shape onto its frame learns
        // of it from the shape's change notices, which it selects only once it
        // takes the window in: the shape set before mapping is set again.
        if (isExposed() && !m_exposed)
            applyInputShape();
        m_exposed = isExposed();
        return handled;
    }
    return QQuickWindow::event(event);
}

void CorvelPanel::applyDesktopHints(bool mapped)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t window = static_cast<xcb_window_t>(winId());
    const xcb_atom_t desktop = X11Atoms::intern(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = X11Atoms::intern(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 3> states{X11Atoms::intern(connection, "_NET_WM_STATE_STICKY"),
                                           X11Atoms::intern(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                           X11Atoms::intern(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (!mapped) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
    } else {
        // A mapped window asks the window manager instead.
        sendToRoot(connection, window, desktop, {allDesktops, sourceApplication, 0, 0, 0});
        sendToRoot(connection, window, state, {netWmStateAdd, states[0], states[1], sourceApplication, 0});
        sendToRoot(connection, window, state, {netWmStateAdd, states[2], 0, sourceApplication, 0});
    }
    xcb_flush(connection);
}
