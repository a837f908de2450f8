/*
 * Tracks whether a window can be seen and emits seenChanged when that flips. reconsider combines
 * Qt's visible, exposed and minimised state with a covered flag. It runs on visibility and state
 * changes, on expose and platform-surface events caught by a filter on the window, and, under X11,
 * on server visibility notices caught by an application-wide native filter. watchCover asks for
 * those notices on the current native window, again for each new one. of keeps a single instance
 * per window, as its direct child.
 */
#include "UI/Kit/Widgets/WindowSight.h"

#include "Platform/X11Display.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>

#include <xcb/xcb.h>

#include <cstdlib>

WindowSight::WindowSight(QWindow& window) : QObject(&window), m_window(&window)
{
    window.installEventFilter(this);
    connect(&window, &QWindow::visibleChanged, this, &WindowSight::reconsider);
    connect(&window, &QWindow::windowStateChanged, this, &WindowSight::reconsider);
    // The native filter goes in only with an X11 connection. An existing native window is watched
    // now; a later one is watched on SurfaceCreated.
    if (X11Display::gui()) {
        m_x11 = true;
        qGuiApp->installNativeEventFilter(this);
        if (window.handle())
            watchCover();
    }
    reconsider();
}

WindowSight::~WindowSight()
{
    // Removed only if it was installed and an application object still exists.
    if (m_x11 && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

WindowSight* WindowSight::of(QWindow* window)
{
    if (!window)
        return nullptr;
    // Direct children only, so a sight made for a child window is not taken for this one.
    if (auto* sight = window->findChild<WindowSight*>(QString(), Qt::FindDirectChildrenOnly))
        return sight;
    return new WindowSight(*window);
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Expose:
        // Qt stores whether the window is exposed before it sends the event.
        reconsider();
        break;
    case QEvent::PlatformSurface: {
        // A native window made again starts without the visibility notices.
        const auto kind = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        // Reset on creation and destruction alike, so the old native window's covered state never
        // carries over.
        m_covered = false;
        if (kind == QPlatformSurfaceEvent::SurfaceCreated)
            watchCover();
        reconsider();
        break;
    }
    default:
        break;
    }
    // Always false, so the window still gets every event.
    return false;
}

bool WindowSight::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->handle())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; masking it handles those notices the same
    // way.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    // Notices for the app's other native windows pass through unhandled.
    if (visibility->window != static_cast<xcb_window_t>(m_window->winId()))
        return false;
    // Only full obscuring counts as covered; partly covered windows stay seen.
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (covered != m_covered) {
        m_covered = covered;
        reconsider();
    }
    return false;
}

void WindowSight::watchCover()
{
    xcb_connection_t* connection = X11Display::gui();
    if (!connection || !m_window || !m_window->handle())
        return;
    const auto window = static_cast<xcb_window_t>(m_window->winId());
    // The mask is per client: Qt's own events stay selected beside ours.
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!reply)
        return;
    // ORs the visibility bit into the mask this client already holds, rather than setting it
    // alone.
    const std::uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    // The reply was allocated by xcb and is released with free.
    std::free(reply);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    // Flushed so the request reaches the server now rather than waiting in the output buffer.
    xcb_flush(connection);
}

void WindowSight::reconsider()
{
    const bool seen = m_window && m_window->isVisible() && m_window->isExposed() &&
                      !(m_window->windowStates() & Qt::WindowMinimized) && !m_covered;
    if (seen == m_seen)
        return;
    m_seen = seen;
    Q_EMIT seenChanged();
}
