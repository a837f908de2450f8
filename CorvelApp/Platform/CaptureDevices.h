#pragma once

#include <QMetaType>
#include <QObject>

#include <optional>

// What one probe of the capture hardware found.
struct CaptureUse {
    bool camera = false;            // some camera is open in some process
    std::optional<bool> microphone; // a microphone is recording; nothing when it was not probed
};
Q_DECLARE_METATYPE(CaptureUse)

// Whether cameras and the microphone are in use on this machine. A probe never
// blocks the GUI thread; every failure reads as "not in use".
class CaptureDevices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts one probe of the cameras, and of the microphone when asked;
    // probed() follows once, on this object's thread, never from inside this
    // call. Asking again while a probe runs does nothing.
    virtual void probe(bool microphone) = 0;
    virtual bool isProbing() const = 0;

Q_SIGNALS:
    void probed(const CaptureUse& use);
};
