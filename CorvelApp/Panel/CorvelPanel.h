#pragma once

#include <cstdint>
#include <memory>

#include "Panel/NotchGeometry.h"
#include "Panel/ScreenSpace.h"

#include <QQuickWindow>
#include <QRegion>
#include <QString>

// The window that carries the panel around the notch: frameless, transparent,
// above other windows, on every workspace, out of the task bar. It takes the
// keyboard only while the controller allows it, and lets clicks through
// outside the drawn shape (and everywhere while mouse events are ignored).
// Without an X server it still works as an object; canShowOnScreen() says so.
class CorvelPanel : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool allowsKey READ allowsKey WRITE setAllowsKey NOTIFY allowsKeyChanged FINAL)
    Q_PROPERTY(bool ignoresMouseEvents READ ignoresMouseEvents WRITE setIgnoresMouseEvents NOTIFY
                   ignoresMouseEventsChanged FINAL)
public:
    static constexpr int panelWidth = 600;
    static constexpr int panelHeight = 520;

    explicit CorvelPanel(QWindow* parent = nullptr);
    ~CorvelPanel() override;

    // Whether windows reach a real screen on this platform (an X server).
    static bool canShowOnScreen();
    // Whether a compositing manager draws the screen, so transparent pixels
    // show what lies below; without one they show black.
    static bool compositing();
    // Why the panel cannot show, for diagnostics; empty when it can.
    static QString unavailableReason();
    // Keeps `window` on every workspace, out of the task bar and the pager
    // (X11, EWMH): written into the window's properties before it is mapped
    // (`mapped` false), asked of the window manager once it is. Nothing
    // without an X server. The panel's own hints; the glow shares them.
    static void keepOnEveryWorkspace(QWindow& window, bool mapped);

    // The 600 × 520 frame hanging from the screen's top edge, centred on the
    // notch, in platform coordinates.
    static QRectF frameFor(const NotchGeometry& geometry);
    // Places the window at a frame in platform coordinates, as it is: never
    // pushed below a top bar.
    void setFrame(const QRectF& platformFrame, const ScreenSpace& space);
    // setFrame(frameFor(geometry)) in the primary screen's space.
    void placeAt(const NotchGeometry& geometry);

    // Whether the window may take the keyboard (a text field of the panel needs it).
    bool allowsKey() const { return m_allowsKey; }
    void setAllowsKey(bool allows);

    // Clicks pass through the whole window while true; it starts true. On X
    // this sets the window's input shape (empty, or the drawn shape) and
    // leaves its flags alone; elsewhere it sets Qt::WindowTransparentForInput.
    // On X, once a change to false has returned, the server has the new
    // input shape: a press that any client sends after it meets the panel.
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    void setIgnoresMouseEvents(bool ignores);

    // Only `shape` is drawn and takes clicks (while mouse events are not
    // ignored); an empty region clears the mask: all of the window is drawn.
    // `sendNow` false leaves the change in the connection's queue for the
    // frame being drawn, whose picture follows it: the server then takes the
    // shape and the picture together, so no pixel shows between the two.
    void setShape(const QRegion& shape, bool sendNow = true);

    // Shows the window in front without taking the keyboard.
    void orderFrontRegardless();
    // Shows it in front and takes the keyboard; only while allowsKey.
    void makeKeyAndOrderFront();
    // Gives the keyboard back to the window that had it before the panel took it.
    void resignKey();
    bool isKeyWindow() const { return isActive(); }

Q_SIGNALS:
    void allowsKeyChanged();
    void ignoresMouseEventsChanged();

protected:
    bool event(QEvent* event) override;

private:
    // The window's shapes on X, and the window manager's frame's with them:
    // what shows (the shape, nothing before the first picture) and where
    // clicks land (nowhere while ignoring, else the shape). `sendNow` as in
    // setShape.
    void applyShapes(bool sendNow = true);
    // Each drawn frame, before its picture is sent: the first one after the
    // window was mapped lets the shape show.
    void pictureDrawn();

    bool m_allowsKey = false;
    std::uint32_t m_previousActive = 0; // the X window that was active before the panel
    bool m_ignoresMouse = true;
    QRegion m_shape;
    bool m_exposed = false;
    bool m_pictured = false;
    // The window the window manager put this one in, and where in it; none
    // while the window is a child of the root.
    std::uint32_t m_frame = 0;
    QPoint m_inFrame;
    class FrameWatch;
    std::unique_ptr<FrameWatch> m_frameWatch;
};
