#include "Panel/GlowWindow.h"

#include "Panel/CorvelPanel.h"

#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QSurfaceFormat>

GlowWindow::GlowWindow(QWindow* parent) : QQuickWindow(parent)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
             Qt::WindowTransparentForInput);
    setColor(Qt::transparent);
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setTitle(QStringLiteral("Quelby glow"));
}

GlowWindow::~GlowWindow() = default;

void GlowWindow::cover(QScreen& screen)
{
    setScreen(&screen);
    setGeometry(screen.geometry());
    show();
    raise();
    // A window shown again was withdrawn meanwhile, and the window manager
    // may have dropped its workspace then: it is asked again each time.
    CorvelPanel::keepOnEveryWorkspace(*this, true);
}

bool GlowWindow::event(QEvent* event)
{
    // Hints written between the native window's creation and its first
    // mapping are read by the window manager as it takes the window in.
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated) {
        const bool handled = QQuickWindow::event(event);
        CorvelPanel::keepOnEveryWorkspace(*this, false);
        return handled;
    }
    return QQuickWindow::event(event);
}
