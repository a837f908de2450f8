#pragma once

#include <QString>

// A device that came or went, and the glyph its name suggests. The media
// page builds one of kind bluetooth from the sound output's name.
struct DeviceEvent {
    enum class Kind { usb, bluetooth, display };
    Kind kind = Kind::usb;
    QString name;
    bool connected = true;

    // The system glyph name for the event.
    QString symbol() const;
};
