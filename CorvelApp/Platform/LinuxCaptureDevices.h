#pragma once

#include "Platform/CaptureDevices.h"
#include "Platform/VideoDeviceWatch.h"

#include <QPointer>

#include <filesystem>

class PulseSoundOutput;

// Cameras: the open and close events of the /dev/video* nodes, counted (see
// VideoDeviceWatch). Microphone: the sound server's capture sources as the
// process's sound-server connection follows them (PulseAudio or PipeWire's
// pulse server): a capture source, not the monitor of an output, that some
// stream records from. A probe reads what these events keep current, so it
// costs next to nothing; only the very first waits for the scan of what was
// open before the watch began. Without a sound server the microphone reads as
// not in use, without the device folder the cameras do.
class LinuxCaptureDevices : public CaptureDevices {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path procRoot = "/proc";
        std::filesystem::path deviceFolder = "/dev";
        // The connection whose recordings count as the microphone; none: never recording.
        PulseSoundOutput* sound = nullptr;
    };

    explicit LinuxCaptureDevices(QObject* parent = nullptr);
    LinuxCaptureDevices(Options options, QObject* parent = nullptr);
    ~LinuxCaptureDevices() override;

    void probe(bool microphone) override;
    bool isProbing() const override { return m_probing; }

private:
    void answer();

    QPointer<PulseSoundOutput> m_sound;
    VideoDeviceWatch m_cameras;
    bool m_probing = false;
    bool m_withMicrophone = false;
};
