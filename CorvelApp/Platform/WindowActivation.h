#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The desktop's top-level windows with the processes that own them, and
// bringing one of them to the front. Every call may run on any thread.
class WindowActivation {
public:
    struct Window {
        quint32 id = 0;
        qint64 pid = 0; // 0 when the window does not say

        friend bool operator==(const Window&, const Window&) = default;
    };

    virtual ~WindowActivation() = default;

    // Why no window can be listed or raised here; empty when they can.
    virtual QString unavailableReason() const = 0;
    // The managed windows, oldest first.
    virtual std::vector<Window> windows() const = 0;
    // Asks the window manager to show and focus the window; false when the
    // request could not be made.
    virtual bool activate(quint32 window) = 0;
};

// Through EWMH on an X server (_NET_CLIENT_LIST, _NET_WM_PID,
// _NET_ACTIVE_WINDOW): each call opens a connection of its own, so it is safe
// on any thread and never touches Qt's.
class X11WindowActivation final : public WindowActivation {
public:
    // `display` names the server (":1"); empty means none.
    explicit X11WindowActivation(QByteArray display);

    QString unavailableReason() const override;
    std::vector<Window> windows() const override;
    bool activate(quint32 window) override;

    // The window the window manager reports as active (0 for none), for tests and diagnostics.
    quint32 activeWindow() const;

private:
    QByteArray m_display;
};

// No X server: nothing is listed and nothing raised.
class NoWindowActivation final : public WindowActivation {
public:
    QString unavailableReason() const override;
    std::vector<Window> windows() const override { return {}; }
    bool activate(quint32) override { return false; }
};

// The X11 layer for the session's DISPLAY, or none without one.
std::unique_ptr<WindowActivation> makeWindowActivation();
