#pragma once

#include "Platform/Workspace.h"

#include <QByteArray>
#include <QHash>

#include <xcb/xcb.h>

#include <array>
#include <memory>

class QSocketNotifier;

// Workspace on an X server through the window manager's EWMH properties, on
// a connection of its own: _NET_CLIENT_LIST for the windows, with each new
// window's _NET_WM_PID, WM_CLASS, _NET_WM_NAME (else WM_NAME),
// _NET_WM_WINDOW_TYPE, _NET_WM_STATE, _GTK_APPLICATION_ID and
// _KDE_NET_WM_DESKTOP_FILE read once; _NET_CLIENT_LIST_STACKING for the
// stacking order; _NET_ACTIVE_WINDOW for the active one. The root properties
// are followed through PropertyNotify on the root window; activating and
// closing are the EWMH client messages to the root window, iconifying the
// ICCCM WM_CHANGE_STATE message.
// Reading a changed list asks the server for the new windows' properties in
// one batch and waits for the answers, as the window manager's own pagers do.
class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    // Connects to `display` (":1"); an empty name reports no X server.
    explicit X11Workspace(const QByteArray& display, QObject* parent = nullptr);
    ~X11Workspace() override;

    bool available() const override { return m_connection != nullptr; }
    QString unavailableReason() const override { return m_reason; }
    QList<Window> windows() const override { return m_windows; }
    std::optional<quint32> activeWindow() const override { return m_active; }
    void activate(quint32 window) override;
    QList<quint32> stacking() const override { return m_stacking; }
    void iconify(quint32 window) override;
    void close(quint32 window) override;

private:
    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data);
    void readStacking();
    void drain();
    bool readClientList();
    void readActive();
    Window readWindow(xcb_window_t window);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_reason;
    struct Atoms {
        xcb_atom_t clientList, activeWindow, pid, name, utf8, type, typeNormal, typeDialog, state,
            skipTaskbar, stacking, gtkAppID, kdeDesktopFile, changeState, closeWindow;
    } m_atoms{};
    QList<Window> m_windows;
    QList<quint32> m_stacking;
    QHash<quint32, Window> m_known;
    std::optional<quint32> m_active;
};

// X11Workspace on the app's display under the xcb platform, else a
// ManualWorkspace that says there is no X server.
std::unique_ptr<Workspace> makeWorkspace();
