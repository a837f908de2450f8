/*
 * Drives a two-tap stop. A tap on a session that needs confirmation arms the button and schedules
 * a disarm after `window` seconds through Delays. A tap while armed cancels that task and stops.
 */
#include "Modules/Focus/StopConfirm.h"

#include "Modules/Focus/FocusSession.h"

StopConfirm::StopConfirm(Delays& delays, double window, QObject* parent)
    : QObject(parent), m_delays(delays), m_window(window)
{}

StopConfirm::~StopConfirm() = default;

void StopConfirm::setArmed(bool armed)
{
    if (m_armed == armed)
        return;
    m_armed = armed;
    Q_EMIT armedChanged();
}

void StopConfirm::disarm()
{
    // Resetting the pending task drops the scheduled disarm.
    m_task.reset();
    setArmed(false);
}

void StopConfirm::tap(FocusSession& session)
{
    if (m_armed) {
        disarm();
        session.stop();
        return;
    }
    if (session.stopNeedsConfirm()) {
        setArmed(true);
        // Dropped with this object, so a pending disarm never reaches a view that is gone.
        m_task = m_delays.after(m_window, [this] { setArmed(false); });
        return;
    }
    session.stop();
}
