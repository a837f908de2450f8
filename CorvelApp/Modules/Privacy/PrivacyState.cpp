#include "Modules/Privacy/PrivacyState.h"

#include "Platform/CaptureDevices.h"

#include <QTimer>

PrivacyState::PrivacyState(CaptureDevices& devices, QObject* parent) : QObject(parent), m_devices(devices)
{
    connect(&m_devices, &CaptureDevices::probed, this, [this](const CaptureUse& use) {
        apply(use);
        if (m_rerun) {
            m_rerun = false;
            refresh();
        }
    });
}

void PrivacyState::start()
{
    if (m_timer)
        return;
    QTimer::singleShot(0, this, &PrivacyState::refresh);
    m_timer = new QTimer(this);
    m_timer->setInterval(pollInterval);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &PrivacyState::tick);
    m_timer->start();
}

bool PrivacyState::isPolling() const
{
    return m_timer && m_timer->isActive();
}

void PrivacyState::tick()
{
    if (m_countTick)
        m_countTick();
    if (!m_awake || m_awake())
        refresh();
}

void PrivacyState::setOwnMic(bool own)
{
    m_ownMic = own;
    refresh();
}

void PrivacyState::refresh()
{
    // The app's own listening needs no probe to rule the microphone out.
    if (m_ownMic)
        setMicOn(false);
    // The probes run elsewhere; a check asked for meanwhile runs once the
    // current probe has answered, so its answer reflects the latest request.
    if (m_devices.isProbing()) {
        m_rerun = true;
        return;
    }
    m_devices.probe(!m_ownMic);
}

void PrivacyState::apply(const CaptureUse& use)
{
    setCameraOn(use.camera);
    if (m_ownMic)
        setMicOn(false);
    else if (use.microphone)
        setMicOn(*use.microphone);
}

void PrivacyState::setCameraOn(bool on)
{
    if (m_cameraOn == on)
        return;
    m_cameraOn = on;
    Q_EMIT cameraOnChanged();
}

void PrivacyState::setMicOn(bool on)
{
    if (m_micOn == on)
        return;
    m_micOn = on;
    Q_EMIT micOnChanged();
}
