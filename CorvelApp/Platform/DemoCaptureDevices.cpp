/*
 * Simulated probe: probe() marks a probe as running and, unless held, queues release() for the
 * next event-loop turn; release() then reports the values that were set.
 */
#include "Platform/DemoCaptureDevices.h"

#include <QTimer>

void DemoCaptureDevices::probe(bool microphone)
{
    if (m_probing)
        return;
    m_probing = true;
    m_withMicrophone = microphone;
    ++m_probeCount;
    // When release() is called by hand before the queued one, it bumps the generation, so the
    // queued release sees a stale number and does not emit a second time.
    const int generation = ++m_generation;
    if (!m_held) {
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                release();
        });
    }
}

bool DemoCaptureDevices::release()
{
    if (!m_probing)
        return false;
    m_probing = false;
    ++m_generation;
    CaptureUse use;
    use.camera = m_camera;
    if (m_withMicrophone)
        use.microphone = m_microphone;
    Q_EMIT probed(use);
    return true;
}
