#pragma once

#include "Modules/System/DeviceEvent.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QScreen;
class UsbDevices;

// Notices USB devices arriving and leaving and displays being connected and
// disconnected, and reports each to one listener as a DeviceEvent. The
// computer's own USB functions (hubs, controllers, sensors) are never
// reported, nor are the devices and displays present at start. GUI thread only.
class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    // A display by its identity, so that the one that came or went is named.
    struct Display {
        QString connector; // "HDMI-1"
        QString manufacturer;
        QString model;
        bool operator==(const Display&) const = default;
    };

    // A watcher that watches this machine's USB devices through udev.
    explicit DeviceWatcher(QObject* parent = nullptr);
    // A watcher on the given USB source (tests, demonstrations); it outlives the watcher.
    explicit DeviceWatcher(UsbDevices& usb, QObject* parent = nullptr);
    ~DeviceWatcher() override;

    // Called on the GUI thread once per reported change.
    std::function<void(const DeviceEvent&)> onEvent;

    // Starts watching USB devices and the application's screens; a second call does nothing.
    void start();
    bool started() const { return m_started; }

    // What the screen signals run; reachable so that a display can be reported by hand.
    void displayAdded(const Display& display);
    void displayRemoved(const Display& display);

    // The name a user knows the display by: manufacturer and model, else the
    // model, else the connector, else "Display".
    static QString displayName(const Display& display);
    static Display identity(const QScreen& screen);

private:
    void usbChanged(const QString& name, bool connected);
    void report(const DeviceEvent& event);

    std::unique_ptr<UsbDevices> m_ownUsb;
    UsbDevices* m_usb;
    bool m_started = false;
};
