#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

// The pointer, its buttons and the scroll wheel anywhere on the desktop, seen
// without grabbing anything, so every application still gets its events: what
// the panel needs to react to a pointer over the notch while it lets clicks
// through. Positions are global Qt coordinates (logical pixels, origin at the
// top-left of the virtual desktop). GUI thread only.
class GlobalInput : public QObject {
    Q_OBJECT
public:
    // The phase of a two-finger scroll. Touchpads on this desktop report no
    // phases; the layer derives them from the pauses between scroll steps.
    enum class Phase { none, began, changed, ended, cancelled };
    Q_ENUM(Phase)

    struct Scroll {
        bool precise = false;  // a touchpad's smooth scrolling, not the steps of a wheel
        bool momentum = false; // coasting after the fingers lifted
        Phase phase = Phase::none;
        double dx = 0; // points; positive when the fingers move right
        double dy = 0; // points; positive when the fingers move up
    };

    using QObject::QObject;

    // Whether events arrive at all (an X server with the input extension).
    virtual bool available() const = 0;
    // Why not, for diagnostics; empty when available.
    virtual QString unavailableReason() const = 0;

    // The pointer's last known position.
    virtual QPointF pointer() const = 0;
    // The buttons held now.
    virtual Qt::MouseButtons buttons() const = 0;
    // How many times a drag-and-drop began since the layer started (each new
    // drag takes the drag selection).
    virtual int dragChangeCount() const = 0;
    // Whether the drag under way offers files.
    virtual bool dragHasFiles() const = 0;

Q_SIGNALS:
    // The pointer moved (with or without a button held).
    void pointerMoved(QPointF global);
    void leftPressed();
    void leftReleased();
    void rightPressed();
    void scrolled(const GlobalInput::Scroll& scroll);
};

// Input set by hand: the demonstration backend (nothing moves by itself) and
// the driver of tests. Each setter emits what a real layer would.
class ManualGlobalInput : public GlobalInput {
    Q_OBJECT
public:
    using GlobalInput::GlobalInput;

    bool available() const override { return m_available; }
    QString unavailableReason() const override { return m_reason; }
    QPointF pointer() const override { return m_pointer; }
    Qt::MouseButtons buttons() const override { return m_buttons; }
    int dragChangeCount() const override { return m_dragCount; }
    bool dragHasFiles() const override { return m_dragFiles; }

    // Reports the layer as missing with `reason` (a run without an X server).
    void setUnavailable(const QString& reason);
    void moveTo(QPointF global);
    void pressLeft();
    void releaseLeft();
    void pressRight();
    void scroll(const Scroll& scroll);
    // Another application starts a drag, offering files or not.
    void beginDrag(bool files);

private:
    bool m_available = true;
    QString m_reason;
    QPointF m_pointer;
    Qt::MouseButtons m_buttons;
    int m_dragCount = 0;
    bool m_dragFiles = false;
};
