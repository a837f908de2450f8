#pragma once

#include <QByteArray>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

class QSocketNotifier;

// Whether an X11 system tray runs: the selection "_NET_SYSTEM_TRAY_S<n>" of
// the display's screen has an owner. Followed through XFixes as trays start
// and stop. Without an X server (or XFixes) there never is one.
class X11TraySelection final : public QObject {
    Q_OBJECT
public:
    explicit X11TraySelection(const QByteArray& display, QObject* parent = nullptr);
    ~X11TraySelection() override;

    bool present() const { return m_present; }

Q_SIGNALS:
    void presentChanged(bool present);

private:
    void drain();

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    std::uint8_t m_fixesEvent = 0;
    bool m_present = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
