/*
 * Answers a probe of camera and microphone use from what the camera watch and sound connection
 * keep current. probe marks one probe under way, ignoring others until it ends, and starts or
 * rescans the watch; answer clears the flag and emits probed, triggered either by the watch's
 * settled signal or queued when the watch has already settled.
 */
#include "Platform/LinuxCaptureDevices.h"

#include "Platform/SoundOutput.h"

LinuxCaptureDevices::LinuxCaptureDevices(QObject* parent) : LinuxCaptureDevices(Options{}, parent) {}

LinuxCaptureDevices::LinuxCaptureDevices(Options options, QObject* parent)
    : CaptureDevices(parent), m_sound(options.sound),
      m_cameras(VideoDeviceWatch::Options{options.deviceFolder, options.procRoot})
{
    connect(&m_cameras, &VideoDeviceWatch::settled, this, [this] {
        if (m_probing)
            answer();
    });
}

LinuxCaptureDevices::~LinuxCaptureDevices() = default;

void LinuxCaptureDevices::probe(bool microphone)
{
    if (m_probing)
        return;
    m_probing = true;
    m_withMicrophone = microphone;
    // The watch begins with the first probe; until its scan has answered
    // the cameras are not known.
    if (!m_cameras.isStarted())
        m_cameras.start();
    else
        m_cameras.retryUnwatched();
    // Queued, so probed is never emitted from inside probe itself.
    if (m_cameras.isSettled())
        QMetaObject::invokeMethod(this, &LinuxCaptureDevices::answer, Qt::QueuedConnection);
}

void LinuxCaptureDevices::answer()
{
    if (!m_probing)
        return;
    m_probing = false;
    CaptureUse use;
    use.camera = m_cameras.inUse();
    if (m_withMicrophone)
        use.microphone = m_sound && m_sound->isRecording();
    Q_EMIT probed(use);
}
