#pragma once

#include <QString>

#include <optional>
#include <string_view>

// A device that arrived or left: a USB device, a display, or a Bluetooth
// device that a caller describes to get its symbol.
struct DeviceEvent {
    enum class Kind { usb, bluetooth, display };

    Kind kind = Kind::usb;
    QString name; // as shown to the user
    bool connected = true;

    // The symbol for the device, chosen from words in its name, else by kind.
    QString symbol() const;
    // "usb", "bluetooth", "display".
    static std::string_view rawValue(Kind kind);
    // The computer's own USB functions (hubs, host controllers, sensors,
    // the built-in camera), which come and go around sleep and are never reported.
    static bool isInternal(const QString& name);

    bool operator==(const DeviceEvent&) const = default;
};
