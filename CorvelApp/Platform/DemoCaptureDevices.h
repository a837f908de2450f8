#pragma once

#include "Platform/CaptureDevices.h"

// Capture devices that are whatever they are told to be (demonstrations and tests).
// Answers on the next turn of the event loop, or only when released while held.
class DemoCaptureDevices : public CaptureDevices {
    Q_OBJECT
public:
    using CaptureDevices::CaptureDevices;

    void setCameraRunning(bool running) { m_camera = running; }
    void setMicrophoneRunning(bool running) { m_microphone = running; }

    // While held, a probe waits for release().
    void setHeld(bool held) { m_held = held; }
    // Answers a waiting probe now with the current values; false when none waits.
    bool release();

    void probe(bool microphone) override;
    bool isProbing() const override { return m_probing; }

    int probeCount() const { return m_probeCount; }
    // Whether the last probe asked for the microphone.
    bool lastProbeIncludedMicrophone() const { return m_withMicrophone; }

private:
    bool m_camera = false;
    bool m_microphone = false;
    bool m_held = false;
    bool m_probing = false;
    bool m_withMicrophone = false;
    int m_probeCount = 0;
    int m_generation = 0;
};
