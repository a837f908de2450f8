#include "Panel/CorvelPanel.h"

#include "Platform/X11Display.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {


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

// Follows the frame the window manager gives the panel (reparenting) and the
// panel's place in it. Qt hands a window only some of its events, so this
// looks at every event of the connection. Synthetic configure notices carry
// screen coordinates (ICCCM) and are left out.
class CorvelPanel::FrameWatch : public QAbstractNativeEventFilter {
public:
    explicit FrameWatch(CorvelPanel& panel) : m_panel(panel) { qGuiApp->installNativeEventFilter(this); }
    ~FrameWatch() override { qGuiApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !m_panel.handle())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const xcb_window_t self = static_cast<xcb_window_t>(m_panel.winId());
        if (event->response_type == XCB_REPARENT_NOTIFY) {
            const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
            if (reparent->window == self) {
                xcb_connection_t* connection = X11Display::gui();
                const bool toRoot = connection && reparent->parent == rootOf(connection);
                m_panel.m_frame = toRoot ? xcb_window_t(XCB_WINDOW_NONE) : reparent->parent;
                m_panel.m_inFrame = QPoint(reparent->x, reparent->y);
                m_panel.applyShapes();
            }
        } else if (event->response_type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
            if (configure->window == self && m_panel.m_frame != XCB_WINDOW_NONE)
                m_panel.m_inFrame = QPoint(configure->x, configure->y);
        }
        return false;
    }

private:
    CorvelPanel& m_panel;
};

CorvelPanel::CorvelPanel(QWindow* parent) : QQuickWindow(parent)
{
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    // On X the input shape lets clicks through (applyShapes); elsewhere
    // only the flag can.
    if (!X11Display::gui())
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
    if (X11Display::gui()) {
        m_frameWatch = std::make_unique<FrameWatch>(*this);
        connect(this, &QQuickWindow::afterRendering, this, &CorvelPanel::pictureDrawn, Qt::DirectConnection);
    }
    if (const std::optional<NotchGeometry> geometry = NotchScreens::preferred())
        placeAt(*geometry);
}

CorvelPanel::~CorvelPanel() = default;

bool CorvelPanel::canShowOnScreen()
{
    return X11Display::gui() != nullptr;
}

bool CorvelPanel::compositing()
{
    xcb_connection_t* connection = X11Display::gui();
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
    if (xcb_connection_t* connection = X11Display::gui()) {
        applyShapes();
        // X keeps no order between clients: a press another client sends
        // right after this could still meet the old input shape. Once the
        // server has answered a request sent after the shapes, it has set
        // them, and every press it takes from then on meets the panel.
        if (!ignores && handle())
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    } else {
        setFlag(Qt::WindowTransparentForInput, ignores);
    }
    Q_EMIT ignoresMouseEventsChanged();
}

void CorvelPanel::setShape(const QRegion& shape, bool sendNow)
{
    m_shape = shape;
    // Qt's own record, and the shape where there is no X; on X the window's
    // shapes follow below.
    setMask(shape);
    applyShapes(sendNow);
}

namespace {

// One of the window's shapes on X: `region` (in logical pixels, the window's
// shape in device pixels), the whole window when it is empty.
void sendShape(xcb_connection_t* connection, xcb_window_t window, xcb_shape_kind_t kind,
               const QRegion& region, qreal ratio)
{
    if (region.isEmpty()) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_PIXMAP_NONE);
        return;
    }
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        const QRect scaled =
            QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
        rectangles.push_back({static_cast<std::int16_t>(scaled.x()), static_cast<std::int16_t>(scaled.y()),
                              static_cast<std::uint16_t>(scaled.width()),
                              static_cast<std::uint16_t>(scaled.height())});
    }
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
}

// Nothing of the window: it shows nothing, or takes no clicks.
void sendNothing(xcb_connection_t* connection, xcb_window_t window, xcb_shape_kind_t kind)
{
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                         nullptr);
}

} // namespace

void CorvelPanel::applyShapes(bool sendNow)
{
    xcb_connection_t* connection = X11Display::gui();
    // Before the native window exists the shapes are applied when it is made.
    if (!connection || !handle())
        return;
    const xcb_query_extension_reply_t* shapes = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shapes || !shapes->present)
        return;
    const xcb_window_t window = static_cast<xcb_window_t>(winId());
    const qreal ratio = devicePixelRatio();
    // Until its first picture is sent the window's pixels are undefined (black
    // without a compositor): it shows nothing until then.
    if (m_pictured)
        sendShape(connection, window, XCB_SHAPE_SK_BOUNDING, m_shape, ratio);
    else
        sendNothing(connection, window, XCB_SHAPE_SK_BOUNDING);
    if (m_ignoresMouse)
        sendNothing(connection, window, XCB_SHAPE_SK_INPUT);
    else
        sendShape(connection, window, XCB_SHAPE_SK_INPUT, m_shape, ratio);
    // The window manager's frame takes both shapes in the same breath: it
    // would copy them once it hears of the change, and until then its own
    // black background shows where the window has just shrunk, and a press
    // where the window has just begun to take them goes to the window beneath.
    if (m_frame != XCB_WINDOW_NONE) {
        for (const xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
            xcb_shape_combine(connection, XCB_SHAPE_SO_SET, kind, kind, m_frame,
                              static_cast<std::int16_t>(m_inFrame.x()),
                              static_cast<std::int16_t>(m_inFrame.y()), window);
    }
    if (sendNow)
        xcb_flush(connection);
}

void CorvelPanel::pictureDrawn()
{
    // A render loop of its own thread draws while the GUI thread runs on:
    // the window is changed on the GUI thread, after the picture.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &CorvelPanel::pictureDrawn, Qt::QueuedConnection);
        return;
    }
    if (m_pictured)
        return;
    m_pictured = true;
    // The picture is sent right after this: both reach the server together.
    applyShapes(false);
}

void CorvelPanel::orderFrontRegardless()
{
    if (!isVisible())
        show();
    raise();
    keepOnEveryWorkspace(*this, true);
}

void CorvelPanel::makeKeyAndOrderFront()
{
    if (!m_allowsKey)
        return;
    if (xcb_connection_t* connection = X11Display::gui(); connection && !isActive()) {
        const xcb_window_t active = activeWindow(connection);
        if (active != static_cast<xcb_window_t>(winId()))
            m_previousActive = active;
    }
    orderFrontRegardless();
    requestActivate();
}

void CorvelPanel::resignKey()
{
    xcb_connection_t* connection = X11Display::gui();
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
        keepOnEveryWorkspace(*this, false);
        m_pictured = false;
        applyShapes();
        return handled;
    }
    if (event->type() == QEvent::Expose) {
        const bool handled = QQuickWindow::event(event);
        // A window manager that copies the input shape onto its frame learns
        // of it from the shape's change notices, which it selects only once it
        // takes the window in: the shape set before mapping is set again. A
        // window shown again has no picture until it draws one.
        if (isExposed() != m_exposed) {
            if (!isExposed())
                m_pictured = false;
            applyShapes();
        }
        m_exposed = isExposed();
        return handled;
    }
    return QQuickWindow::event(event);
}

void CorvelPanel::keepOnEveryWorkspace(QWindow& qwindow, bool mapped)
{
    xcb_connection_t* connection = X11Display::gui();
    if (!connection)
        return;
    const xcb_window_t window = static_cast<xcb_window_t>(qwindow.winId());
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
