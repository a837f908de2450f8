#pragma once

#include "Platform/CaptureDevices.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <filesystem>
#include <sys/types.h>

class QProcess;
class QTimer;
template <typename T> class QFutureWatcher;

// Cameras: a scan of /proc/<pid>/fd of the user's processes for an open
// /dev/video* node, on a pool thread. Microphone: the sound server's capture
// sources as listed by `pactl -f json list sources` (PulseAudio or
// PipeWire's pulse server), run as a child process with a time limit; a
// capture source (not the monitor of an output) in the RUNNING state is
// recording for someone. Without pactl or a sound server the microphone reads
// as not in use.
class LinuxCaptureDevices : public CaptureDevices {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path procRoot = "/proc";
        QString pactl = QStringLiteral("pactl");
        std::chrono::milliseconds pactlTimeout{1500};
    };

    explicit LinuxCaptureDevices(QObject* parent = nullptr);
    LinuxCaptureDevices(Options options, QObject* parent = nullptr);
    ~LinuxCaptureDevices() override;

    void probe(bool microphone) override;
    bool isProbing() const override { return m_probing; }

    // True when a process of `uid` under `procRoot` holds a /dev/video* node open.
    static bool videoDeviceOpen(const std::filesystem::path& procRoot, uid_t uid);
    // True when the pactl JSON source list holds a running capture source.
    static bool captureSourceRunning(const QByteArray& pactlSourcesJson);

private:
    void startPactl();
    void finishPactl(bool recording);
    void finishIfDone();

    Options m_options;
    QFutureWatcher<bool>* m_cameraWatcher;
    QProcess* m_pactl = nullptr;
    QTimer* m_pactlTimer;
    bool m_probing = false;
    bool m_cameraDone = false;
    bool m_microphoneDone = false;
    CaptureUse m_use;
};
